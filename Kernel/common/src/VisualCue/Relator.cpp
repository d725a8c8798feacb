#include "VisualCue/Relator.h"

#include "Basic/String.h"
#include "VisualCue/Cue.h"

bool evc_templateChecksumOk( const uint32* templateA, int32 sizeA )
{
    if( templateA == nullptr || sizeA < 1 ) return false;
    const uint32 wordsL = templateA[ 0 ] >> 2;
    if( wordsL >= 0x10000 || wordsL > uint32( sizeA ) ) return false;
    uint32 sumL = 0;
    for( uint32 iL = 0; iL < wordsL; ++iL ) sumL += templateA[ iL ];
    return sumL == 0xFFFFFFFFu;
}

float evc_sim( const uint32*, int32 arr1SizeA, const uint32*, int32 arr2SizeA )
{
    const char* signatureL = "float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA )";
    if( arr1SizeA < 2 || arr2SizeA < 2 ) throw ert_Error( "%s:\nCorrupt data", signatureL );
    throw ert_Error( "%s:\nCannot compare cues (unsupported format)\nPlease check if you loaded the correct relator "
                     "module for this cue type\n",
                     signatureL );
}

bool evc_Relator::acceptsFirst( const ebs_ClassId& classIdA ) const
{
    return classIdA.isA( evc_Cue::staticClassId() );
}

bool evc_Relator::acceptsSecond( const ebs_ClassId& classIdA ) const
{
    return classIdA.isA( evc_Cue::staticClassId() );
}

int32 evc_Relator::spareZero1() const
{
    return 0;
}

int32 evc_Relator::spareZero2() const
{
    return 0;
}

int32 evc_Relator::spareIndex() const
{
    return -1;
}

int32 evc_Relator::forwarded( const uint32*, int32 ) const
{
    return 0;
}

float evc_Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const
{
    return cue1A.sim( cue2A );
}

float evc_Relator::disp( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA ) const
{
    return cue1A.disp( cue2A, vecA );
}

float evc_Relator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) const
{
    return evc_sim( arr1A, arr1SizeA, arr2A, arr2SizeA );
}

void evc_Relator::vec( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA ) const
{
    cue1A.vec( cue2A, vecA );
}

uint32 evc_Relator::imageStamp( const evc_Cue& ) const
{
    return 0;
}

uint32 evc_Relator::templateStamp( const uint32*, int32 ) const
{
    return 0;
}

int32 evc_Relator::checkTemplate( const uint32* templateA, int32 sizeA ) const
{
    return evc_templateChecksumOk( templateA, sizeA ) ? 0 : 10;
}

int32 evc_Relator::checkTemplate( const uint32* templateA ) const
{
    return evc_templateChecksumOk( templateA ) ? 0 : 10;
}

bool evc_Relator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const
{
    const uint32* templateL = static_cast< const uint32* >( templatePtrA );
    const char* failureL = nullptr;
    if( templateL == nullptr )
        failureL = "Template pointer is NULL\n";
    else if( const uint32 wordsL = templateL[ 0 ] >> 2; wordsL < 128 || wordsL > 32768 )
        failureL = "Suspect corruption: Template header contains incorrect size value.\n";
    else if( !evc_templateChecksumOk( templateL ) )
        failureL = "Suspect corruption: Checksum test failed\n";
    if( failureL == nullptr ) return true;
    if( reportPtrA != nullptr ) *reportPtrA = failureL;
    return false;
}

int32 evc_Relator::spareZero3() const
{
    return 0;
}

void evc_Relator::spareRelator()
{
}
