/*
 * Supplies the default behaviour of the patch-classifier interface. Operations with no sensible
 * default end in unavailable, which throws. The working defaults rest on other virtual methods:
 * scanStep reads specs(), and the decide and opinion overloads all lead to the two-argument
 * opinion that a derived class must provide.
 */
#include "v_LocalFeature/Feature.h"

#include <cmath>
#include <cstdint>

#include "v_LocalFeature/Specs.h"

// ---------------------------------------------------------------- vlf_Feature

void vlf_Feature::unavailable( const char* formatA, const char* signatureA ) const
{
    // Each format needs two %s, the signature first and the class name second. This never returns,
    // so callers with a result type need no return statement.
    throw ert_Error( formatA, signatureA, classId().name() );
}

int32 vlf_Feature::scanStep() const
{
    // Doubling is exact; the floor is converted only within the int32 range.
    const double stepL = std::floor( 2.0 * double( specs().transDevE ) );
    // NaN needs its own test because it fails every comparison, and converting it or an
    // out-of-range double to int32 is undefined.
    if( std::isnan( stepL ) || stepL <= double( INT32_MIN ) ) return INT32_MIN;
    if( stepL >= double( INT32_MAX ) ) return INT32_MAX;
    // A trans dev of 1.75 gives floor( 3.5 ) = 3, and 0.25 gives 0.
    return int32( stepL );
}

int32 vlf_Feature::atoms() const
{
    unavailable( "%s:\nfunction is not available in %s", "int32 vlf_Feature::atoms() const" );
}

int32 vlf_Feature::stages() const
{
    unavailable( "%s:\nfunction is not available in %s", "int32 vlf_Feature::stages() const" );
}

int32 vlf_Feature::activeStages() const
{
    unavailable( "%s:\nfunction is not available in %s", "int32 vlf_Feature::activeStages() const" );
}

float vlf_Feature::fpr( int32 ) const
{
    unavailable( "%s:\nfunction is not available in %s", "float vlf_Feature::fpr( int32 stagesA ) const" );
}

const vlf_Specs& vlf_Feature::specs() const
{
    unavailable( "%s:\nfunction is not available in %s", "const vlf_Specs& vlf_Feature::specs() const" );
}

int32 vlf_Feature::patchWidth() const
{
    unavailable( "%s:\nFunction is not available in %s", "virtual int32 vlf_Feature::patchWidth() const" );
}

int32 vlf_Feature::patchHeight() const
{
    unavailable( "%s:\nFunction is not available in %s", "virtual int32 vlf_Feature::patchHeight() const" );
}

void vlf_Feature::specs( const vlf_Specs& )
{
    unavailable( "%s:\ncannot set specs in %s", "void vlf_Feature::specs( const vlf_Specs& specsA ) const" );
}

void vlf_Feature::activeStages( int32 )
{
    unavailable( "%s:\nFunction is not available in %s", "void vlf_Feature::activeStages( int32 stagesA )" );
}

void vlf_Feature::resetActiveStages()
{
    unavailable( "%s:\nFunction is not available in %s", "void vlf_Feature::resetActiveStages()" );
}

void vlf_Feature::checkIntegrity() const
{
    unavailable( "%s:\nFunction is not available in %s", "void vlf_Feature::checkIntegrity() const" );
}

int32 vlf_Feature::decide( const vlf_Patch& patchA ) const
{
    vlf_Opinion opinionL;
    return opinion( patchA, opinionL );
}

int32 vlf_Feature::decide( const vlf_Patch& patchA, int32 ) const
{
    // The call is virtual, so a derived class that overrides the one-argument decide changes this
    // form too.
    return decide( patchA );
}

int32 vlf_Feature::opinion( const vlf_Patch& patchA, int32, vlf_Opinion& opinionA ) const
{
    // The status and the additions to opinionA both come from the derived class's two-argument
    // opinion.
    return opinion( patchA, opinionA );
}
