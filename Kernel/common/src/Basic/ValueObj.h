#ifndef EBS_VALUE_OBJ_H
#define EBS_VALUE_OBJ_H

#include "Basic/Object.h"
#include "Basic/String.h"

// Value objects: one number, flag or text as an object, so that it can live
// in an object collection and be read from a model file. Each writes its
// class header and then its value, without a version record. Equality needs
// exactly the same class and an equal value (== on numbers, so NaN is
// unequal to itself). Assignment from any object accepts the own class and
// the classes derived from it and raises "cannot convert class" otherwise,
// keeping the value.

class ebs_BoolObj : public ebs_Object
{
public:
    ebs_BoolObj() = default;
    explicit ebs_BoolObj( bool valueA ) : valueE( valueA ) {}

    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    // Text: the stream's boolean word; binary one byte.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    static const ebs_ClassId& staticClassId();

    bool value() const { return valueE; }
    void setValue( bool valueA ) { valueE = valueA; }

private:
    bool valueE = false;
};

class ebs_IntObj : public ebs_Object
{
public:
    ebs_IntObj() = default;
    explicit ebs_IntObj( int32 valueA ) : valueE( valueA ) {}

    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    // Text: the number and a blank; binary 4 bytes.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    static const ebs_ClassId& staticClassId();

    int32 value() const { return valueE; }
    void setValue( int32 valueA ) { valueE = valueA; }

private:
    int32 valueE = 0;
};

class ebs_Int64Obj : public ebs_Object
{
public:
    ebs_Int64Obj() = default;
    explicit ebs_Int64Obj( int64 valueA ) : valueE( valueA ) {}

    // Also takes an ebs_IntObj (sign-extended) and an ebs_FloatObj (truncated
    // toward zero, saturated at the int64 range, NaN as 0).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    // Text: the number and a blank; binary 8 bytes.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    static const ebs_ClassId& staticClassId();

    int64 value() const { return valueE; }
    void setValue( int64 valueA ) { valueE = valueA; }

private:
    int64 valueE = 0;
};

class ebs_FloatObj : public ebs_Object
{
public:
    ebs_FloatObj() = default;
    explicit ebs_FloatObj( float valueA ) : valueE( valueA ) {}

    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    // Text: the number and a blank; binary 4 bytes.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    static const ebs_ClassId& staticClassId();

    float value() const { return valueE; }
    void setValue( float valueA ) { valueE = valueA; }

private:
    float valueE = 0;
};

class ebs_DoubleObj : public ebs_Object
{
public:
    ebs_DoubleObj() = default;
    explicit ebs_DoubleObj( double valueA ) : valueE( valueA ) {}

    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    // Text: the number and a blank; binary 8 bytes.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    static const ebs_ClassId& staticClassId();

    double value() const { return valueE; }
    void setValue( double valueA ) { valueE = valueA; }

private:
    double valueE = 0;
};

class ebs_StringObj : public ebs_Object
{
public:
    ebs_StringObj() = default;
    explicit ebs_StringObj( const char* valueA ) : valueE( valueA ) {}

    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    // The string's quoted form: text in double quotes, binary the
    // characters and a NUL.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // The text becomes empty.
    void free() override;

    static const ebs_ClassId& staticClassId();

    const ebs_String& value() const { return valueE; }
    void setValue( const char* valueA ) { valueE = valueA; }

private:
    ebs_String valueE;
};

#endif
