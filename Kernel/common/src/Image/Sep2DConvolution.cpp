/*
 * Filters a float image with two one-dimensional kernels in two passes: the rows go from the input
 * into a work image, and its columns go from there into the output. The work image is a mutable
 * member that process() resizes and overwrites although it is const, so calls on one object share
 * it. A second class holds a fixed 3 x 3 kernel and an error limit, of which only the limit passes
 * through copies and streams. In both classes read() follows write() step by step, so a change to
 * one stored form needs the same change in the other.
 */
#include "Image/Sep2DConvolution.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Version.h"
#include "Image/Convolution.h"

namespace
{

constexpr int32 convolutionVersion = 100;
constexpr int32 boundaryExtractorVersion = 100;
constexpr const char* processSignature =
    "void eim_Sep2DConvolution::process( const eim_Image& inImageA, eim_Image& outImageA ) const";

} // namespace

// ================================================================ eim_Sep2DConvolution

eim_Sep2DConvolution::eim_Sep2DConvolution( const eim_Sep2DConvolution& convolutionA )
    : ert_RefCounter(), ebs_Class( convolutionA ), xKernelE( convolutionA.xKernelE ), yKernelE( convolutionA.yKernelE )
{
}

eim_Sep2DConvolution& eim_Sep2DConvolution::operator=( const eim_Sep2DConvolution& convolutionA )
{
    if( &convolutionA == this ) return *this;
    // The work image is left alone: process() sizes and overwrites it on each call, so nothing in
    // it carries over.
    xKernelE = convolutionA.xKernelE;
    yKernelE = convolutionA.yKernelE;
    return *this;
}

bool eim_Sep2DConvolution::operator==( const ebs_Object& ) const
{
    throw ert_NotImplementedError( "eim_Sep2DConvolution::operator==( const ebs_Object& objectA ) const\n" );
}

void eim_Sep2DConvolution::free()
{
    xKernelE.release();
    yKernelE.release();
    workE.free();
}

bool eim_Sep2DConvolution::accepts( const eim_Image& inImageA, const eim_Image& outImageA ) const
{
    // process() does not rely on this answer; it casts both images itself and throws.
    return inImageA.isA( eim_FloatImage::staticClassId() ) && outImageA.isA( eim_FloatImage::staticClassId() );
}

void eim_Sep2DConvolution::process( const eim_Image& inImageA, eim_Image& outImageA ) const
{
    // Both casts come before any resizing, so a wrong class leaves the output and the work image
    // untouched.
    const eim_FloatImage* inL = ebs_cast< eim_FloatImage >( &inImageA );
    if( inL == nullptr ) throw ert_Error( "%s:inImageA (%s) must be eim_FloatImage\n", processSignature, inImageA.classId().name() );
    eim_FloatImage* outL = ebs_cast< eim_FloatImage >( &outImageA );
    if( outL == nullptr )
        throw ert_Error( "%s:outImageA (%s) must be eim_FloatImage\n", processSignature, outImageA.classId().name() );
    const int32 wL = inL->width(), hL = inL->height();
    workE.size( wL, hL );
    // An input without pixels, such as 0 x 5, still passes its size on to the output, and neither
    // pass runs.
    if( workE.size() == 0 )
    {
        if( outL != inL ) outL->size( wL, hL );
        return;
    }
    eim_correlateRows( inL->data(), wL, hL, xKernelE.data(), xKernelE.size(), workE.data() );
    // The input is read completely by the row pass, so the output may be
    // the input.
    if( outL != inL ) outL->size( wL, hL );
    // The output's pixel pointer is taken only after size(), since a resize may replace the
    // buffer.
    eim_correlateColumns( workE.data(), wL, hL, yKernelE.data(), yKernelE.size(), outL->data() );
}

esm_OutStream& eim_Sep2DConvolution::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), convolutionVersion );
    if( !outA.ascii() )
    {
        // These bodies carry no label, so order alone tells the two kernels apart when they are
        // read back.
        xKernelE.writeBody( outA );
        yKernelE.writeBody( outA );
        return outA;
    }
    outA.write( "x kernel = " );
    outA << xKernelE;
    outA.write( "\ny kernel = " );
    outA << yKernelE;
    outA.write( "\n" );
    return outA;
}

esm_InStream& eim_Sep2DConvolution::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), convolutionVersion );
    if( !inA.ascii() )
    {
        xKernelE.readBody( inA );
        yKernelE.readBody( inA );
        return inA;
    }
    inA.expect( "x kernel =" );
    inA >> xKernelE;
    inA.expect( "y kernel =" );
    inA >> yKernelE;
    return inA;
}

// ================================================================ eim_BoundaryExtractor

eim_BoundaryExtractor::eim_BoundaryExtractor() : kernelE( 3, 3 )
{
    // The centre gets -0.125 here too and is overwritten below. On a flat area of value 10 the
    // eight neighbours then give 8 * -1.25 = -10 and the centre +10, together 0.
    for( float& vL : kernelE ) vL = -0.125f;
    // Index 4 is row 1 * width 3 + column 1.
    kernelE.data()[ 4 ] = 1.0f;
}

// Delegating to the default constructor builds the fixed kernel; the other members start out as in
// a new object.
eim_BoundaryExtractor::eim_BoundaryExtractor( const eim_BoundaryExtractor& extractorA ) : eim_BoundaryExtractor()
{
    maxArcErrorE = extractorA.maxArcErrorE;
}

eim_BoundaryExtractor& eim_BoundaryExtractor::operator=( const eim_BoundaryExtractor& extractorA )
{
    maxArcErrorE = extractorA.maxArcErrorE;
    return *this;
}

bool eim_BoundaryExtractor::operator==( const ebs_Object& objectA ) const
{
    return ebs_cast< eim_BoundaryExtractor >( &objectA ) != nullptr;
}

esm_OutStream& eim_BoundaryExtractor::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // Only the labels depend on the text form. The version and the value are written in both
    // forms, in the same order.
    if( outA.ascii() ) outA.write( "eim_BoundaryExtractor version = " );
    ebs_Version( boundaryExtractorVersion ).write( outA );
    if( outA.ascii() ) outA.write( "\nmax arc error = " );
    outA.write( maxArcErrorE );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& eim_BoundaryExtractor::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() ) inA.expect( "eim_BoundaryExtractor version =" );
    ebs_Version versionL;
    versionL.read( inA );
    // The version is checked before the value behind it is read, so if the check throws, the old
    // limit is still in place.
    ebs_Version( boundaryExtractorVersion ).checkNewer( versionL, classId() );
    if( inA.ascii() ) inA.expect( "max arc error =" );
    inA.read( maxArcErrorE );
    return inA;
}
