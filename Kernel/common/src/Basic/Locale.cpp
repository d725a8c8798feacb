#include "Basic/Locale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <locale.h>

namespace
{

locale_t cLocale()
{
    // Created once, never freed: it must outlive every static destructor that
    // may still write numbers.
    static const locale_t localeS = newlocale( LC_ALL_MASK, "C", locale_t( 0 ) );
    return localeS;
}

// Switches the calling thread to the "C" locale while it lives.
class CLocaleScope
{
public:
    CLocaleScope() : oldE( cLocale() != locale_t( 0 ) ? uselocale( cLocale() ) : locale_t( 0 ) ) {}
    ~CLocaleScope()
    {
        if( oldE != locale_t( 0 ) ) uselocale( oldE );
    }
    CLocaleScope( const CLocaleScope& ) = delete;
    CLocaleScope& operator=( const CLocaleScope& ) = delete;

private:
    locale_t oldE;
};

} // namespace

int32 ebs_formatNumber( char* bufA, size_t sizeA, const char* formatA, ... )
{
    CLocaleScope scopeL;
    va_list argsL;
    va_start( argsL, formatA );
    const int resultL = std::vsnprintf( bufA, sizeA, formatA, argsL );
    va_end( argsL );
    return resultL;
}

double ebs_parseDouble( const char* textA, char** endA )
{
    CLocaleScope scopeL;
    return std::strtod( textA, endA );
}
