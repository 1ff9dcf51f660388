// Bounded formatting into a caller's buffer, and the system's text of an error.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sys/Format.h"
#include "sys/Str.h"

char* StrFormatV(char* dst, unsigned cap, const char* fmt, va_list args)
{
    char full[1025];
    // The last byte is set beforehand so that StrLen stops inside full even when wvsprintfA fills
    // its whole limit.
    full[1024] = 0;
    wvsprintfA(full, fmt, args);
    unsigned len = StrLen(full);
    // For example, a 300-character result with cap 260 copies 259 characters and puts the
    // terminator at dst[259].
    if (len >= cap)
        len = cap - 1;
    MemCopy(dst, full, len);
    dst[len] = 0;
    return dst;
}

char* StrFormat(char* dst, unsigned cap, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    StrFormatV(dst, cap, fmt, args);
    va_end(args);
    return dst;
}

char* SysText(unsigned long code, char* buf)
{
    // A code with no system text still gives a readable line.
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0, code,
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, PATHBUF, 0))
        wsprintfA(buf, "GetLastError=%d", (int)code);
    return buf;
}
