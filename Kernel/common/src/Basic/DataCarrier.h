#ifndef EBS_DATA_CARRIER_H
#define EBS_DATA_CARRIER_H

#include "Basic/ClassRegistry.h"
#include "Basic/Object.h"
#include "Basic/String.h"
#include "Basic/ValueTypes.h"

// The base of the data carriers that travel through the processing modules:
// one status word. Bit 0x80000000 marks the carrier as approved.
class ebs_DataCarrier : public ebs_Class< ebs_DataCarrier, ebs_ID_DATA_CARRIER >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_DataCarrier::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    static constexpr uint32 APPROVED = 0x80000000u;
    // Reported by status() exactly when the carrier is not approved.
    static constexpr uint32 NOT_APPROVED = 0x40000000u;

    ebs_DataCarrier() = default;
    // Text "status = ", the word and a line break; binary the word. No version.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Copies the status word.
    virtual ebs_DataCarrier& operator=( const ebs_DataCarrier& carrierA );
    // Bit 0x80000000 of the stored word.
    virtual bool approved() const;

    // The stored word with bit 0x40000000 set exactly when the carrier is not
    // approved.
    ebs_BitField status() const;
    // The stored word as it is.
    ebs_BitField& storedStatus() { return statusE; }
    const ebs_BitField& storedStatus() const { return statusE; }

private:
    ebs_BitField statusE;
};

// A stored code version record: four numbers and a tag.
class ebs_CodeVersion : public ebs_Class< ebs_CodeVersion, ebs_ID_CODE_VERSION >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_CodeVersion::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    ebs_CodeVersion() = default;
    ebs_CodeVersion( int32 majorA, int32 minorA, int32 updateA, int32 buildA, const char* tagA );
    // The same numbers and the same tag.
    EBS_DECLARE_EQUALITY( ebs_CodeVersion )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties the tag; the numbers stay.
    void free() override;

    virtual ebs_CodeVersion& operator=( const ebs_CodeVersion& versionA );

    int32 majorE = 0;
    int32 minorE = 0;
    int32 updateE = 0;
    int32 buildE = 0;
    ebs_String tagE;
};

#endif
