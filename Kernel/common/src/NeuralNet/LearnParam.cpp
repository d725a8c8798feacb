/*
 * Turns training settings into stored records, as text or binary, reads them back and compares
 * them. A write puts out the class header, then a version, then the fields in a fixed order, and
 * the matching read takes the same sequence, so the two must be changed together. Reads with
 * fields fill a local object and hand it over at the end, so that an exception part way leaves the
 * target's own fields as they were. The last two functions deal with activator names of older
 * records, which are checked and then dropped.
 */
#include "NeuralNet/LearnParam.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Version.h"
#include "NeuralNet/Fields.h"

namespace
{

// Each number is both what write stores and what read passes as the newest version it knows. A new
// field needs a raised number here and a branch on the stored version in read, as enn_TrainParam
// has for 101.
constexpr int32 learnParamVersion = 100;
constexpr int32 mlpLearnParamVersion = 100;
constexpr int32 adaBoostParamVersion = 100;
constexpr int32 trainParamVersion = 101;
constexpr int32 activitySchemeVersion = 100;

// "<name> version = ", the version record (its text ends in a blank) and a
// line feed; binary the int32.
void writeNamedVersion( esm_OutStream& outA, const char* labelA, int32 versionA )
{
    if( outA.ascii() ) outA.write( labelA );
    ebs_Version( versionA ).write( outA );
    if( outA.ascii() ) outA.write( "\n" );
}

} // namespace

// ================================================================ enn_LearnParam

void enn_LearnParam::writeBody( esm_OutStream& outA ) const
{
    writeNamedVersion( outA, "enn_LearnParam version = ", learnParamVersion );
}

void enn_LearnParam::readBody( esm_InStream& inA )
{
    // The check names enn_LearnParam even when an enn_MlpLearnParam is being read, since this part
    // of the record carries the version of the base.
    ebs_version( inA, enn_LearnParam::staticClassId(), learnParamVersion, false );
}

esm_OutStream& enn_LearnParam::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeBody( outA );
    return outA;
}

esm_InStream& enn_LearnParam::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readBody( inA );
    return inA;
}

// ================================================================ enn_MlpLearnParam

bool enn_MlpLearnParam::operator==( const ebs_Object& objectA ) const
{
    // Comparing the class ids first makes the cast below valid. The factors are compared exactly,
    // without a tolerance, so a NaN factor makes an object unequal even to itself.
    if( objectA.classId() != classId() ) return false;
    const enn_MlpLearnParam& otherL = static_cast< const enn_MlpLearnParam& >( objectA );
    return learnFactorE == otherL.learnFactorE && decayFactorE == otherL.decayFactorE &&
           momentumFactorE == otherL.momentumFactorE;
}

esm_OutStream& enn_MlpLearnParam::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // The base part has to stay ahead of the class's own version, because read calls readBody
    // before it looks for that version.
    writeBody( outA );
    writeNamedVersion( outA, "enn_MlpLearnParam version = ", mlpLearnParamVersion );
    enn_writeField( outA, "learn factor =     ", learnFactorE );
    enn_writeField( outA, "decay factor =    ", decayFactorE );
    enn_writeField( outA, "momentum factor = ", momentumFactorE );
    return outA;
}

esm_InStream& enn_MlpLearnParam::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readBody( inA );
    ebs_version( inA, staticClassId(), mlpLearnParamVersion, false );
    // Collects the factors until the last one is read; if a field throws, this object keeps its
    // old ones.
    enn_MlpLearnParam readL;
    enn_readField( inA, "learn factor =     ", readL.learnFactorE );
    enn_readField( inA, "decay factor =    ", readL.decayFactorE );
    enn_readField( inA, "momentum factor = ", readL.momentumFactorE );
    *this = readL;
    return inA;
}

// ================================================================ enn_AdaBoostParam

bool enn_AdaBoostParam::operator==( const ebs_Object& objectA ) const
{
    // Two settings with 10 and 50 max classifiers count as equal here, so a changed setting can
    // only be found by comparing the fields themselves.
    return objectA.isA( staticClassId() );
}

esm_OutStream& enn_AdaBoostParam::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // No writeBody call precedes this, although the class derives from enn_LearnParam; adding one
    // would shift all that read expects after the header.
    ebs_writeVersion( outA, staticClassId(), adaBoostParamVersion, false );
    enn_writeField( outA, "max classifiers =  ", maxClassifiersE );
    enn_writeField( outA, "min weight =       ", minWeightE );
    // The references write themselves, so the label and the line feed are put around them by hand,
    // and only in text.
    if( outA.ascii() ) outA.write( "seed network =     " );
    seedNetworkE.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
    if( outA.ascii() ) outA.write( "seed learn param = " );
    seedLearnParamE.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& enn_AdaBoostParam::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, staticClassId(), adaBoostParamVersion, false );
    enn_AdaBoostParam readL;
    enn_readField( inA, "max classifiers =  ", readL.maxClassifiersE );
    enn_readField( inA, "min weight =       ", readL.minWeightE );
    enn_expectLabel( inA, "seed network =     " );
    readL.seedNetworkE.read( inA );
    enn_expectLabel( inA, "seed learn param = " );
    readL.seedLearnParamE.read( inA );
    // Field by field instead of as a whole: the move hands over the seed objects just read, where
    // an assignment of the record would clone them.
    maxClassifiersE = readL.maxClassifiersE;
    minWeightE = readL.minWeightE;
    seedNetworkE = std::move( readL.seedNetworkE );
    seedLearnParamE = std::move( readL.seedLearnParamE );
    return inA;
}

// ================================================================ enn_TrainParam

bool enn_TrainParam::operator==( const ebs_Object& objectA ) const
{
    // An exact class match, so an object of a derived class is unequal even when the five fields
    // agree.
    if( objectA.classId() != classId() ) return false;
    const enn_TrainParam& otherL = static_cast< const enn_TrainParam& >( objectA );
    return noImproveEpochsE == otherL.noImproveEpochsE && maxEpochsE == otherL.maxEpochsE &&
           minErrorE == otherL.minErrorE && testFractionE == otherL.testFractionE && shuffleE == otherL.shuffleE;
}

esm_OutStream& enn_TrainParam::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, staticClassId(), trainParamVersion, false );
    enn_writeField( outA, "no improve epochs = ", noImproveEpochsE );
    enn_writeField( outA, "max epochs =        ", maxEpochsE );
    enn_writeField( outA, "min error =         ", minErrorE );
    enn_writeField( outA, "test fraction =     ", testFractionE );
    enn_writeField( outA, "shuffle =           ", shuffleE );
    return outA;
}

esm_InStream& enn_TrainParam::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, staticClassId(), trainParamVersion, false );
    enn_TrainParam readL;
    enn_readField( inA, "no improve epochs = ", readL.noImproveEpochsE );
    enn_readField( inA, "max epochs =        ", readL.maxEpochsE );
    enn_readField( inA, "min error =         ", readL.minErrorE );
    // A record of version 100 ends after min error. The two other fields then come from the fresh
    // readL, 0.25 and true, and not from this object: one that had shuffleE false holds true after
    // reading such a record.
    if( versionL >= 101 )
    {
        enn_readField( inA, "test fraction =     ", readL.testFractionE );
        enn_readField( inA, "shuffle =           ", readL.shuffleE );
    }
    *this = readL;
    return inA;
}

// ================================================================ enn_ActivityScheme

bool enn_ActivityScheme::operator==( const ebs_Object& objectA ) const
{
    // Objects of derived classes are admitted, which the cast allows as well; fields that such a
    // class adds play no part in the result.
    if( !objectA.isA( staticClassId() ) ) return false;
    const enn_ActivityScheme& otherL = static_cast< const enn_ActivityScheme& >( objectA );
    return posDistanceE == otherL.posDistanceE && negDistanceE == otherL.negDistanceE &&
           patternTypeE == otherL.patternTypeE && positionsE == otherL.positionsE &&
           borderDistanceE == otherL.borderDistanceE;
}

esm_OutStream& enn_ActivityScheme::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, staticClassId(), activitySchemeVersion, false );
    // Binary data hold no labels, so the order of these lines is the format. Swapping two of the
    // floats here but not in read would exchange their values without an error.
    enn_writeField( outA, "pos distance =    ", posDistanceE );
    enn_writeField( outA, "neg distance =    ", negDistanceE );
    enn_writeField( outA, "pattern type =    ", patternTypeE );
    enn_writeField( outA, "positions =        ", positionsE );
    enn_writeField( outA, "border distance = ", borderDistanceE );
    return outA;
}

esm_InStream& enn_ActivityScheme::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, staticClassId(), activitySchemeVersion, false );
    enn_ActivityScheme readL;
    enn_readField( inA, "pos distance =    ", readL.posDistanceE );
    enn_readField( inA, "neg distance =    ", readL.negDistanceE );
    enn_readField( inA, "pattern type =    ", readL.patternTypeE );
    enn_readField( inA, "positions =        ", readL.positionsE );
    enn_readField( inA, "border distance = ", readL.borderDistanceE );
    *this = readL;
    return inA;
}

// ================================================================ activator types

int32 enn_activatorType( ebs_String stringA )
{
    if( stringA == "enn_S_ACTIVATOR" ) return 1;
    if( stringA == "enn_Z_ACTIVATOR" ) return 2;
    throw ert_Error( "enn_activatorType( ebs_String stringA ): invalid string '%s'", stringA.cStr() );
}

void enn_skipActivatorType( esm_InStream& inA )
{
    if( inA.ascii() )
    {
        inA.expect( "activator type =" );
        ebs_String nameL;
        nameL.readWord( inA );
        // Called for its check alone: the number is dropped, but an unknown name throws.
        enn_activatorType( nameL );
        return;
    }
    // The binary value is not checked; it is read so that the stream stands at the next field.
    int32 typeL = 0;
    inA.read( typeL );
}
