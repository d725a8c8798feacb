/*
 * Checks two layer containers, vin_NetStack for float images and vin_Int8NetStack for 8-bit images
 * with an exponent, on tiny networks whose results can be worked out by hand. Helpers build single
 * layers and append them straight to layerArrE; the tests then run the stack, store and reload it,
 * assign it or convert it. In a pass the output image of one layer is the input of the next. The
 * 8-bit stack borrows these intermediate images from an ebs_ObjectStack that the caller passes in,
 * so its tests also look at what is left on that object stack afterwards.
 */
#include "v_IntNet/NetStack.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "Basic/Memory.h"
#include "IntNetTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_LocalFeature/WayPoint.h"

namespace
{

using NetStackTest = IntNetTest;

// Works for layers whose one stored field is rAreaE. The front area follows from it, so a 3 x 2
// layer also reads 3 x 2 values. A biased layer needs its bias as well and is built by biasedTanh.
template< class L >
L elementLayer( int32 wA, int32 hA )
{
    L layerL;
    layerL.rAreaE = vin_ImageSize( wA, hA );
    return layerL;
}

// Takes the r area from the bias image, so the rule that the bias must hold the r area is met for
// whatever size is passed.
vin_BiasedTanhLayer biasedTanh( const vin_Image& biasA )
{
    vin_BiasedTanhLayer layerL;
    layerL.rAreaE = biasA.imageSize();
    layerL.biasE = biasA;
    return layerL;
}

// Assigning to the new slot copies the layer with its own class, so a temporary such as
// smallConv() may be passed. Writing to layerArrE goes past the fit check that reading and
// assigning a stack make, which lets a test build a stack whose layers do not fit.
void append( vin_NetStack& stackA, const vin_Net& layerA )
{
    stackA.layerArrE.append() = layerA;
}

// A convolution of one 2 x 1 kernel over a 4 x 1 input, three outputs,
// written into an r area one value wider than it writes.
vin_BundledConvLayer smallConv()
{
    // One front and one rear bundle need one weight image. A kernel 2 wide has 4 - 2 + 1 = 3
    // positions on 4 values, which is rSizeE; the value at x = 3 belongs to rAreaE, but no kernel
    // position writes it.
    vin_BundledConvLayer convL;
    convL.fBundleE = 1;
    convL.rBundleE = 1;
    convL.kernelSizeE = vin_ImageSize( 2, 1 );
    convL.fAreaE = vin_ImageSize( 4, 1 );
    convL.rSizeE = vin_ImageSize( 3, 1 );
    convL.rAreaE = vin_ImageSize( 4, 1 );
    convL.weightImageArrE.size( 1 );
    convL.weightImageArrE[ 0 ] = imageOf( 2, 1, { 0.5f, -2.0f } );
    return convL;
}

// conv (4 x 1 into 4 x 1, the last value left 0), biased tanh, clamp.
vin_NetStack threeLayers()
{
    vin_NetStack stackL;
    append( stackL, smallConv() );
    append( stackL, biasedTanh( imageOf( 4, 1, { 0.0f, 0.25f, -0.5f, 0.75f } ) ) );
    append( stackL, elementLayer< vin_ClinActLayer >( 4, 1 ) );
    return stackL;
}

} // namespace

TEST_F( NetStackTest, EmptyAndSingleLayerStacks )
{
    vin_NetStack emptyL;
    EXPECT_EQ( errorText( [ & ] { emptyL.fArea(); } ),
               "ert_Error const vin_ImageSize& vin_NetStack::fArea() const:\nnetwork is empty" );
    EXPECT_EQ( errorText( [ & ] { emptyL.rArea(); } ),
               "ert_Error const vin_ImageSize& vin_NetStack::rArea() const:\nnetwork is empty" );
    // The output starts at 5, a value the input does not hold, so a copy of the input or a cleared
    // output would be noticed.
    vin_Image inL = imageOf( 2, 1, { 3, -3 } ), outL( vin_ImageSize( 2, 1 ), 5.0f );
    emptyL.fwdMap( vin_Offset(), vin_Offset(), inL, outL );
    EXPECT_EQ( outL.data()[ 0 ], 5.0f );
    EXPECT_EQ( emptyL.minWeight(), 0.0f );
    EXPECT_EQ( emptyL.maxWeight(), 0.0f );
    EXPECT_FALSE( emptyL.hasNaN() );

    // One layer runs with the caller's offsets and images, as the layer alone.
    const vin_ClinActLayer clinL = elementLayer< vin_ClinActLayer >( 2, 2 );
    vin_NetStack oneL;
    append( oneL, clinL );
    // The 2 x 2 window at ( 1, 1 ) holds 0.5, -4, 2 and -0.25. Clamped to [-1, 1] these become
    // 0.5, -1, 1 and -0.25 and land in columns 2 and 3 of rows 1 and 2 of the output.
    const vin_Image sourceL = imageOf( 3, 3, { 9, 9, 9, 9, 0.5f, -4, 9, 2, -0.25f } );
    // Both outputs start from the same 7s, so comparing whole images also covers the pixels
    // outside the written window.
    vin_Image viaStackL( vin_ImageSize( 4, 3 ), 7.0f ), viaLayerL = viaStackL;
    oneL.fwdMap( vin_Offset( 1, 1 ), vin_Offset( 2, 1 ), sourceL, viaStackL );
    clinL.fwdMap( vin_Offset( 1, 1 ), vin_Offset( 2, 1 ), sourceL, viaLayerL );
    EXPECT_TRUE( viaStackL == viaLayerL );
    EXPECT_EQ( viaStackL.row( 1 )[ 3 ], -1.0f );
    EXPECT_EQ( viaStackL.row( 0 )[ 3 ], 7.0f );
}

// Layer 0 reads at the caller's offset, every later one from (0, 0) of an
// image of exactly the previous rear area, zeroed where the layer does not
// write; the last one writes at the caller's offset.
TEST_F( NetStackTest, LayersChainThroughZeroedImagesOfTheirRearAreas )
{
    const vin_NetStack stackL = threeLayers();
    EXPECT_EQ( stackL.fArea().wE, 4 );
    EXPECT_EQ( stackL.rArea().wE, 4 );
    // From ( 1, 1 ) the stack reads 1, 0.5, 2, -1; the 9s lie outside the window.
    const vin_Image inL = imageOf( 5, 2, { 9, 9, 9, 9, 9, 9, 1.0f, 0.5f, 2.0f, -1.0f } );
    vin_Image outL( vin_ImageSize( 6, 1 ), 7.0f );
    stackL.fwdMap( vin_Offset( 1, 1 ), vin_Offset( 2, 0 ), inL, outL );
    // conv: 0.5 a - 2 b over ( 1, 0.5 ), ( 0.5, 2 ), ( 2, -1 ), then 0.
    const float convL[] = { 0.5f * 1.0f + -2.0f * 0.5f, 0.5f * 0.5f + -2.0f * 2.0f, 0.5f * 2.0f + -2.0f * -1.0f, 0.0f };
    const float biasL[] = { 0.0f, 0.25f, -0.5f, 0.75f };
    EXPECT_EQ( outL.data()[ 0 ], 7.0f );
    EXPECT_EQ( outL.data()[ 1 ], 7.0f );
    // The conv gives -0.5, -3.75, 3 and 0; with the bias added that is -0.5, -3.5, 2.5 and 0.75.
    // The last one comes out as tanh( 0.75 ) because the intermediate image is 0 where the conv
    // does not write; a leftover value there would shift it.
    for( int32 iL = 0; iL < 4; ++iL )
    {
        // The sum is taken in float and the tanh in double before rounding back. The comparison is
        // exact, so another order of rounding could fail in the last bit. The clamp needs no term
        // here because a tanh already lies within [-1, 1].
        const float tanhL = float( std::tanh( double( convL[ iL ] + biasL[ iL ] ) ) );
        EXPECT_EQ( outL.data()[ 2 + iL ], tanhL ) << iL;
    }

    // A stack is a layer of a stack; the vector map and the activity run
    // through it.
    vin_NetStack outerL;
    append( outerL, stackL );
    append( outerL, elementLayer< vin_RlinActLayer >( 4, 1 ) );
    ets_FloatVec vecL;
    vecL.size( 4 );
    // The same four values as in the offset pass, so the results can be held against outL, which
    // still has the output of the inner stack alone.
    for( int32 iL = 0; iL < 4; ++iL ) vecL[ iL ] = inL.row( 1 )[ 1 + iL ];
    const ets_FloatVec mappedL = outerL.map( vecL );
    ASSERT_EQ( mappedL.size(), 4 );
    for( int32 iL = 0; iL < 4; ++iL ) EXPECT_EQ( mappedL[ iL ], std::max( outL.data()[ 2 + iL ], 0.0f ) ) << iL;
    vin_Image vecImageL = imageOf( 4, 1, { 1.0f, 0.5f, 2.0f, -1.0f } );
    // Activity is the first output value: tanh( -0.5 ) is negative, and the rectifier makes it 0.
    EXPECT_EQ( outerL.activity( vecImageL ), 0.0f );

    // A warm pass allocates nothing.
    outerL.map( vecImageL, outL );
    // The count is read after a first pass; read earlier, it would take in whatever that pass
    // allocates for its intermediate images.
    const int64 blocksL = ert_blockAllocations();
    outerL.map( vecImageL, outL );
    EXPECT_EQ( ert_blockAllocations(), blocksL );
}

TEST_F( NetStackTest, WeightRangesAndNaN )
{
    vin_NetStack stackL = threeLayers();
    // The range spans the layers: -2 comes from the conv kernel, 0.75 from the bias. For hasNaN()
    // one NaN in one layer is enough.
    EXPECT_EQ( stackL.minWeight(), -2.0f );
    EXPECT_EQ( stackL.maxWeight(), 0.75f );
    EXPECT_FALSE( stackL.hasNaN() );
    append( stackL, biasedTanh( imageOf( 2, 1, { std::numeric_limits< float >::quiet_NaN(), 1 } ) ) );
    EXPECT_TRUE( stackL.hasNaN() );
    // Layers without weights answer 0: the range then takes 0 in.
    vin_NetStack plainL;
    // With one biased layer the minimum is 3, so the range starts from the first layer and not
    // from 0. The tanh layer then brings in its 0, and the range becomes 0 to 3.
    append( plainL, biasedTanh( imageOf( 1, 1, { 3.0f } ) ) );
    EXPECT_EQ( plainL.minWeight(), 3.0f );
    append( plainL, elementLayer< vin_TanhLayer >( 1, 1 ) );
    EXPECT_EQ( plainL.minWeight(), 0.0f );
    EXPECT_EQ( plainL.maxWeight(), 3.0f );
}

TEST_F( NetStackTest, StoredForms )
{
    vin_NetStack stackL;
    append( stackL, elementLayer< vin_TanhLayer >( 2, 1 ) );
    append( stackL, elementLayer< vin_RlinActLayer >( 2, 1 ) );
    // Compared to the character, tabs and blank lines included. Each layer is written behind
    // "ebs_ObjectRef to", which the reader accepts but does not ask for: the texts loaded further
    // down go without it.
    EXPECT_EQ( writeToString( stackL, esm_IO_ASCII ), "vin_NetStack 1.00\n"
                                                      "{\n"
                                                      "\tlayer arr = ebs_ObjectArr size = 2\n"
                                                      "\tebs_ObjectRef to vin_TanhLayer 1.00\n"
                                                      "\t{\n"
                                                      "\t\tr area = vin_ImageSize 1.00\n"
                                                      "\t\t{\n"
                                                      "\t\t\tw = 2\n"
                                                      "\t\t\th = 1\n"
                                                      "\t\t}\n"
                                                      "\t}\n"
                                                      "\n"
                                                      "\tebs_ObjectRef to vin_RlinActLayer 1.00\n"
                                                      "\t{\n"
                                                      "\t\tr area = vin_ImageSize 1.00\n"
                                                      "\t\t{\n"
                                                      "\t\t\tw = 2\n"
                                                      "\t\t\th = 1\n"
                                                      "\t\t}\n"
                                                      "\t}\n"
                                                      "\n"
                                                      "}\n" );
    const std::string binaryL = writeToString( stackL, esm_IO_BINARY );
    // The binary form starts with the class header and the version, 1.00 stored as the int32 100,
    // and goes straight on to the header of the array without a label.
    EXPECT_EQ( binaryL.substr( 0, 16 ), header( 0x432006 ) + le( int32( 100 ) ) + header( ebs_ObjectArr::staticClassId().id() ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vin_NetStack backL = roundTrip( stackL, modeL );
        ASSERT_EQ( backL.layers(), 2 );
        EXPECT_STREQ( backL.layer( 1 ).classId().name(), "vin_RlinActLayer" );
        // Comparing the binary bytes covers the class, order and fields of the layers at once.
        EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), binaryL );
    }

    // The bare list of layers, and a stack of no layers.
    const ebs_ObjectPtr bareL = loadFrom( "vin_NetStack 1.00 { vin_TanhLayer 1.00 { r area = vin_ImageSize 1.00 { w = 3 "
                                          "h = 1 } } vin_ClinActLayer 1.00 { r area = vin_ImageSize 1.00 { w = 3 h = 1 } } }" );
    // The pointer reaches into the object that bareL holds, so bareL has to outlive its use.
    const vin_NetStack* readL = ebs_cast< vin_NetStack >( &*bareL );
    ASSERT_NE( readL, nullptr );
    ASSERT_EQ( readL->layers(), 2 );
    EXPECT_STREQ( readL->layer( 0 ).classId().name(), "vin_TanhLayer" );
    EXPECT_STREQ( readL->layer( 1 ).classId().name(), "vin_ClinActLayer" );
    EXPECT_EQ( readL->rArea().wE, 3 );
    // The loaded object is a temporary here; it lives to the end of the full expression, long
    // enough to read the count.
    EXPECT_EQ( ebs_cast< vin_NetStack >( &*loadFrom( "vin_NetStack 1.00 { }" ) )->layers(), 0 );
    // After the array only "}" may follow.
    EXPECT_NE( errorText( [] {
                   loadFrom( "vin_NetStack 1.00 { layer arr = ebs_ObjectArr size = 0 layer arr = ebs_ObjectArr size = 0 }" );
               } ).find( "expected '}'" ),
               std::string::npos );
}

// What a stack holds is checked after reading (the stack left empty), at
// assignment (the stack unchanged) and after conversion.
TEST_F( NetStackTest, LayersAreChecked )
{
    const char* tanh3L = "vin_TanhLayer 1.00 { r area = vin_ImageSize 1.00 { w = 3 h = 1 } }";
    // Each text breaks one rule: a null layer, a class that is no vin_Net, an empty stack, which
    // has no areas to fit, a front area larger than the rear area before it, and a rear area over
    // the size limit. The limit is 4096 x 4096 = 16777216, and 4097 x 4097 = 16785409 exceeds it
    // even in a single layer. The last text repeats the misfit behind the "layer arr" label, so
    // both stored forms are checked.
    struct Case
    {
        std::string text;
        const char* error;
    } casesL[] = {
        { std::string( "vin_NetStack 1.00 { " ) + tanh3L + " NULL }", "layer 1 holds no object" },
        { std::string( "vin_NetStack 1.00 { vin_ImageSize 1.00 { w = 1 h = 1 } }" ), "layer 0 is a vin_ImageSize, not a vin_Net" },
        { std::string( "vin_NetStack 1.00 { " ) + tanh3L + " vin_NetStack 1.00 { } }", "layer 1 is an empty stack" },
        { std::string( "vin_NetStack 1.00 { " ) + tanh3L + " vin_TanhLayer 1.00 { r area = vin_ImageSize 1.00 { w = 3 h = 2 } } }",
          "the front area (3 x 2) of layer 1 does not fit the rear area (3 x 1) of layer 0" },
        // The stack would make an image of 4097 x 4097 values.
        { std::string( "vin_NetStack 1.00 { vin_TanhLayer 1.00 { r area = vin_ImageSize 1.00 { w = 4097 h = 4097 } } }" ),
          "the rear area (4097 x 4097) of layer 0 holds more than 16777216 values" },
        { std::string( "vin_NetStack 1.00 { layer arr = ebs_ObjectArr size = 2 " ) + tanh3L +
              " vin_TanhLayer 1.00 { r area = vin_ImageSize 1.00 { w = 4 h = 1 } } }",
          "the front area (4 x 1) of layer 1 does not fit the rear area (3 x 1) of layer 0" },
    };
    for( const Case& caseL : casesL )
    {
        const std::string errorL = errorText( [ & ] { loadFrom( caseL.text ); } );
        // A search and not a full comparison: the signature line and the message must follow each
        // other, the text around them is left open.
        EXPECT_NE( errorL.find( std::string( "esm_InStream& vin_NetStack::read( esm_InStream& inA ):\n" ) + caseL.error ),
                   std::string::npos )
            << errorL;
    }
    vin_NetStack stackL = threeLayers();
    // Case 3 is the misfit of 3 x 2 after 3 x 1. The stack starts with three layers, so a count of
    // 0 shows that neither the old nor the new layers survive a failed read.
    errorText( [ & ] { readInto( stackL, casesL[ 3 ].text, esm_IO_ASCII ); } );
    EXPECT_EQ( stackL.layers(), 0 );

    // A smaller front area is a window of the rear area: accepted.
    vin_NetStack fitsL;
    append( fitsL, elementLayer< vin_TanhLayer >( 3, 2 ) );
    append( fitsL, elementLayer< vin_TanhLayer >( 2, 2 ) );
    // badL gets its misfit, height 3 after height 2, through append, which does not check. The
    // assignment to targetL is what raises, and targetL keeps its two layers.
    vin_NetStack badL = fitsL;
    append( badL, elementLayer< vin_TanhLayer >( 2, 3 ) );
    vin_NetStack targetL = fitsL;
    EXPECT_EQ( errorText( [ & ] { targetL = badL; } ),
               "ert_Error vin_NetStack& vin_NetStack::operator=( const vin_NetStack& layerA ):\nthe front area (2 x 3) of "
               "layer 2 does not fit the rear area (2 x 2) of layer 1" );
    EXPECT_EQ( targetL.layers(), 2 );
    // Copies own their layers.
    vin_NetStack copyL;
    copyL = fitsL;
    // The cast holds because layer 0 was appended as a vin_TanhLayer. Widening it to 5 in the copy
    // must leave the original at 3, which would fail if both stacks shared the layer object.
    static_cast< vin_TanhLayer& >( copyL.layerArrE.object( 0 ) ).rAreaE.wE = 5;
    EXPECT_EQ( fitsL.fArea().wE, 3 );
    copyL.free();
    EXPECT_EQ( copyL.layers(), 0 );
}

// ================================================================ the 8-bit stack

namespace
{

template< class L >
L int8Layer( int32 wA, int32 hA )
{
    L layerL;
    layerL.rAreaE = vin_ImageSize( wA, hA );
    return layerL;
}

// A stored value v stands for v * 2^expA, so 100 at exponent -6 is 100 / 64 = 1.5625. Values must
// lie within -128 to 127 to survive the cast, and there may be no more than wA * hA of them, as
// the loop does not check.
vin_Int8Image int8Of( int32 wA, int32 hA, int32 expA, std::initializer_list< int32 > valuesA )
{
    vin_Int8Image imageL;
    imageL.init( wA, hA, 0, expA );
    int32 iL = 0;
    for( int32 vL : valuesA ) imageL.data()[ iL++ ] = int8( vL );
    return imageL;
}

// Layers whose rear areas shrink by one value each: 4, 3, 2 and 1 wide,
// clamping, rectifying, clamping, rectifying (so every result is the
// input's clamp to [0, 1] in units of the exponent).
vin_Int8NetStack shrinking( int32 countA )
{
    // The tests ask for at most 4 layers; the width is 4 - iL, so a fifth would have width 0. Each
    // later layer reads the left part of the image before it, so one value at the right edge drops
    // out per layer.
    vin_Int8NetStack stackL;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        if( iL % 2 == 0 )
            stackL.layerArrE.append() = int8Layer< vin_ClinActInt8Layer >( 4 - iL, 1 );
        else
            stackL.layerArrE.append() = int8Layer< vin_RlinActInt8Layer >( 4 - iL, 1 );
    }
    return stackL;
}

} // namespace

TEST_F( NetStackTest, Int8EmptyAndSingleLayerStacks )
{
    vin_Int8NetStack emptyL;
    EXPECT_EQ( errorText( [ & ] { emptyL.fArea(); } ),
               "ert_Error const vin_ImageSize& vin_Int8NetStack::fArea() const:\nnetwork is empty" );
    EXPECT_EQ( errorText( [ & ] { emptyL.rArea(); } ),
               "ert_Error const vin_ImageSize& vin_Int8NetStack::rArea() const:\nnetwork is empty" );
    ebs_ObjectStack stackL;
    vin_Int8Image inL = int8Of( 2, 1, -6, { 100, -100 } ), outL = int8Of( 2, 1, 3, { 5, 5 } );
    // The output keeps its raw values and its exponent, so a pass through no layers leaves the
    // image untouched.
    emptyL.fwdMap( vin_Offset(), vin_Offset(), inL, outL, stackL );
    EXPECT_EQ( outL.data()[ 0 ], 5 );
    EXPECT_EQ( outL.expE, 3 );
    EXPECT_EQ( stackL.size(), 0 );

    // One layer runs with the caller's offsets, takes nothing from the stack.
    vin_Int8NetStack oneL;
    oneL.layerArrE.append() = int8Layer< vin_ClinActInt8Layer >( 2, 1 );
    // From ( 1, 1 ) the layer reads 100 and -100, which are 1.5625 and -1.5625. Clamped to [-1, 1]
    // at exponent -6 they become 64 and -64.
    vin_Int8Image sourceL = int8Of( 3, 2, -6, { 9, 9, 9, 9, 100, -100 } ), targetL = int8Of( 4, 1, 0, { 7, 7, 7, 7 } );
    oneL.fwdMap( vin_Offset( 1, 1 ), vin_Offset( 2, 0 ), sourceL, targetL, stackL );
    const int8 expectedL[] = { 7, 7, 64, -64 };
    for( int32 iL = 0; iL < 4; ++iL ) EXPECT_EQ( targetL.data()[ iL ], expectedL[ iL ] ) << iL;
    // The exponent belongs to the whole image: the 7s outside the window keep their raw number but
    // now stand for 7 / 64.
    EXPECT_EQ( targetL.expE, -6 );
    // After a longer pass size() is back at 0 while slots() still lists the buffers it took, so
    // having no slots means that none was taken at all.
    EXPECT_EQ( stackL.slots().size(), 0 );
}

// Layer 0 writes B (taken second), then the buffers alternate: the last
// layer reads A when the number of layers is odd, B when it is even.
TEST_F( NetStackTest, Int8BuffersAlternate )
{
    // Traced for four layers: layer 0 writes 4 values to B, layer 1 writes 3 to A, layer 2 writes
    // 2 to B, and the last reads B and writes to the output, which leaves A 3 and B 2 wide. With
    // two layers A is taken but not written, hence its width 0.
    struct Case
    {
        int32 layers;
        int32 widthA, widthB;
    } casesL[] = {
        { 2, 0, 4 },
        { 3, 3, 4 },
        { 4, 3, 2 },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.layers );
        const vin_Int8NetStack netL = shrinking( caseL.layers );
        ebs_ObjectStack stackL;
        // Read from x = 1 the input is -3, 12, 50, 1. If the offset were lost, the 40 would lead
        // the output as 32.
        const vin_Int8Image inL = int8Of( 5, 1, -5, { 40, -3, 12, 50, 1 } );
        vin_Int8Image outL = int8Of( 5, 1, 0, { 9, 9, 9, 9, 9 } );
        netL.fwdMap( vin_Offset( 1, 0 ), vin_Offset( 1, 0 ), inL, outL, stackL );
        EXPECT_EQ( stackL.size(), 0 );
        ASSERT_EQ( stackL.slots().size(), 2 );
        // The slots still hold their images after the pass has given them back, so a width tells
        // which layer wrote to that buffer last. Slots are in the order of taking, A before B.
        const vin_Int8Image& aL = static_cast< const vin_Int8Image& >( stackL.slots()[ 0 ].objectPtr()[ 0 ] );
        const vin_Int8Image& bL = static_cast< const vin_Int8Image& >( stackL.slots()[ 1 ].objectPtr()[ 0 ] );
        EXPECT_EQ( aL.width(), caseL.widthA );
        EXPECT_EQ( bL.width(), caseL.widthB );
        // Clamped to [-32, 32] (exponent -5), then to [0, ...]; the inner
        // layers read from (0, 0), the values of the input from its offset.
        const int32 lastL = 4 - caseL.layers + 1;
        const int8 clampedL[] = { 0, 12, 32, 1 };
        for( int32 iL = 0; iL < lastL; ++iL ) EXPECT_EQ( outL.data()[ 1 + iL ], clampedL[ iL ] ) << iL;
        EXPECT_EQ( outL.data()[ 0 ], 9 );
        EXPECT_EQ( outL.expE, -5 );
    }

    // A stack in a stack, and a warm run allocates nothing.
    vin_Int8NetStack outerL;
    // shrinking( 3 ) ends 2 wide, so the layer behind it is 2 wide too. The input 40, -3 comes out
    // as 32, 0; at exponent -5 the 32 is 1.0, which activity returns as a float.
    outerL.layerArrE.append() = shrinking( 3 );
    outerL.layerArrE.append() = int8Layer< vin_ClinActInt8Layer >( 2, 1 );
    ebs_ObjectStack stackL;
    const vin_Int8Image inL = int8Of( 4, 1, -5, { 40, -3, 12, 50 } );
    vin_Int8Image outL = int8Of( 2, 1, 0, { 0, 0 } );
    outerL.map( inL, outL, stackL );
    const int64 blocksL = ert_blockAllocations();
    outerL.map( inL, outL, stackL );
    EXPECT_EQ( ert_blockAllocations(), blocksL );
    EXPECT_EQ( outL.data()[ 0 ], 32 );
    EXPECT_EQ( outL.data()[ 1 ], 0 );
    EXPECT_EQ( outerL.activity( inL ), 1.0f );
}

// A layer that raises leaves nothing on the stack: otherwise the next reset
// of the way point that lent it would raise.
TEST_F( NetStackTest, Int8TemporariesGoBackWhenALayerRaises )
{
    const vin_Int8NetStack netL = shrinking( 3 );
    vlf_WayPoint pointL;
    const vin_Int8Image inL = int8Of( 4, 1, -5, { 1, 2, 3, 4 } );
    // The third layer writes 2 values and this image holds 1, so the pass fails at the output
    // although the input fits.
    vin_Int8Image smallL = int8Of( 1, 1, 0, { 0 } );
    EXPECT_NE( errorText( [ & ] { netL.map( inL, smallL, pointL.objectStack() ); } ).find( "does not fit" ), std::string::npos );
    // The way point can be reset only with its object stack empty, so both the count and the reset
    // itself are tested. errorText answers "(no error)" when nothing is raised.
    EXPECT_EQ( pointL.objectStack().size(), 0 );
    EXPECT_EQ( errorText( [ & ] { pointL.reset( ets_Float2DVec( 1, 1 ) ); } ), "(no error)" );
}

TEST_F( NetStackTest, Int8StoredFormsAndChecks )
{
    const vin_Int8NetStack netL = shrinking( 2 );
    EXPECT_EQ( writeToString( netL, esm_IO_ASCII ), "vin_Int8NetStack 1.00\n"
                                                    "{\n"
                                                    "\tlayer arr = ebs_ObjectArr size = 2\n"
                                                    "\tebs_ObjectRef to vin_ClinActInt8Layer 1.00\n"
                                                    "\t{\n"
                                                    "\t\tr area = vin_ImageSize 1.00\n"
                                                    "\t\t{\n"
                                                    "\t\t\tw = 4\n"
                                                    "\t\t\th = 1\n"
                                                    "\t\t}\n"
                                                    "\t}\n"
                                                    "\n"
                                                    "\tebs_ObjectRef to vin_RlinActInt8Layer 1.00\n"
                                                    "\t{\n"
                                                    "\t\tr area = vin_ImageSize 1.00\n"
                                                    "\t\t{\n"
                                                    "\t\t\tw = 3\n"
                                                    "\t\t\th = 1\n"
                                                    "\t\t}\n"
                                                    "\t}\n"
                                                    "\n"
                                                    "}\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        EXPECT_EQ( writeToString( roundTrip( netL, modeL ), esm_IO_BINARY ), writeToString( netL, esm_IO_BINARY ) );
    const char* clampL = "vin_ClinActInt8Layer 1.00 { r area = vin_ImageSize 1.00 { w = 3 h = 1 } }";
    // The second text puts a float layer into an 8-bit stack: it loads as an object, and the class
    // check then refuses it. In the third, a front height of 4 exceeds the single row of the layer
    // before.
    struct Case
    {
        std::string text;
        const char* error;
    } casesL[] = {
        // No bare list here: "layer arr" is the only label.
        { std::string( "vin_Int8NetStack 1.00 { " ) + clampL + " }", "'}' expected" },
        { std::string( "vin_Int8NetStack 1.00 { layer arr = ebs_ObjectArr size = 1 vin_TanhLayer 1.00 { r area = "
                       "vin_ImageSize 1.00 { w = 3 h = 1 } } }" ),
          "layer 0 is a vin_TanhLayer, not a vin_Int8Net" },
        { std::string( "vin_Int8NetStack 1.00 { layer arr = ebs_ObjectArr size = 2 " ) + clampL +
              " vin_TanhInt8Layer 1.00 { r area = vin_ImageSize 1.00 { w = 3 h = 4 } } }",
          "the front area (3 x 4) of layer 1 does not fit the rear area (3 x 1) of layer 0" },
    };
    for( const Case& caseL : casesL )
    {
        const std::string errorL = errorText( [ & ] { loadFrom( caseL.text ); } );
        EXPECT_NE( errorL.find( caseL.error ), std::string::npos ) << errorL;
    }
}

// The float stack converts layer by layer; a layer without a twin stops it.
TEST_F( NetStackTest, ConversionToInt8 )
{
    vin_NetStack outerL;
    // A stack converts to a stack, so the nesting is kept: layer 0 of the result is a
    // vin_Int8NetStack with three layers of its own.
    outerL.layerArrE.append() = threeLayers();
    outerL.layerArrE.append() = elementLayer< vin_RlinActLayer >( 4, 1 );
    const ebs_ObjectRef twinL = outerL.convertToInt8();
    // stackL, and innerL below, point into the object that twinL holds, so twinL has to stay in
    // scope while they are used.
    const vin_Int8NetStack* stackL = ebs_cast< vin_Int8NetStack >( twinL.objectPtr() );
    ASSERT_NE( stackL, nullptr );
    ASSERT_EQ( stackL->layers(), 2 );
    const vin_Int8NetStack* innerL = ebs_cast< vin_Int8NetStack >( &stackL->layer( 0 ) );
    ASSERT_NE( innerL, nullptr );
    const char* namesL[] = { "vin_BundledConvInt8Layer", "vin_BiasedTanhInt8Layer", "vin_ClinActInt8Layer" };
    for( int32 iL = 0; iL < 3; ++iL ) EXPECT_STREQ( innerL->layer( iL ).classId().name(), namesL[ iL ] );
    EXPECT_STREQ( stackL->layer( 1 ).classId().name(), "vin_RlinActInt8Layer" );
    // The bias with its own exponent: 0.75 the largest magnitude, so -7.
    const vin_BiasedTanhInt8Layer& biasedL = static_cast< const vin_BiasedTanhInt8Layer& >( innerL->layer( 1 ) );
    // 0.75 * 2^7 = 96 fits an int8 while 0.75 * 2^8 = 192 does not, so -7 is the finest exponent
    // for this bias.
    EXPECT_EQ( biasedL.biasE.expE, -7 );
    EXPECT_EQ( biasedL.biasE.data()[ 3 ], 96 );

    vin_NetStack fermiL = threeLayers();
    vin_BiasedFermiLayer noTwinL;
    // The bias covers the r area, so the layer itself is valid and the conversion is what raises.
    // The error comes from the base class vin_Net, whose message names the class of the layer.
    noTwinL.rAreaE = vin_ImageSize( 4, 1 );
    noTwinL.biasE = vin_Image( vin_ImageSize( 4, 1 ), 0.0f );
    fermiL.layerArrE.append() = noTwinL;
    EXPECT_EQ( errorText( [ & ] { fermiL.convertToInt8(); } ),
               "ert_Error ebs_ObjectRef vin_Net::convertToInt8() const:\nfunction is not available in vin_BiasedFermiLayer" );
}
