// Byte, string and path routines of a build without a C runtime.
#include "sys/Str.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The first byte of a two-byte character in the ANSI code page; a lead byte
// right before the terminator (a cut string) stands alone.
static bool Lead(const char* s)
{
    return IsDBCSLeadByte((BYTE)*s) && s[1];
}

const char* StrNext(const char* s)
{
    return *s ? s + (Lead(s) ? 2 : 1) : s;
}

const char* StrLast(const char* s)
{
    const char* last = s;
    for (; *s; s = StrNext(s))
        last = s;
    return last;
}

void MemCopy(void* dst, const void* src, unsigned n)
{
    unsigned char* d = (unsigned char*)dst;
    const unsigned char* s = (const unsigned char*)src;
    // Destination inside the source range, after its start: copy from the top
    // down so that no byte is overwritten before it has been read.
    if (d > s && d < s + n) {
        while (n) {
            --n;
            d[n] = s[n];
        }
        return;
    }
    for (unsigned i = 0; i < n; ++i)
        d[i] = s[i];
}

unsigned StrLen(const char* s)
{
    unsigned n = 0;
    while (s[n])
        ++n;
    return n;
}

void MemZero(void* dst, unsigned n)
{
    unsigned char* d = (unsigned char*)dst;
    while (n)
        d[--n] = 0;
}

void StrCopy(char* dst, const char* src)
{
    MemCopy(dst, src, StrLen(src) + 1);
}

char* StrAppend(char* dst, const char* src, unsigned n)
{
    unsigned len = StrLen(dst);
    if (n > len)
        n = len;
    StrCopy(dst + len - n, src);
    return dst;
}

static int Fold(char c, bool second)
{
    signed char v = (signed char)c;
    return (!second && v >= 'A' && v <= 'Z') ? v + ('a' - 'A') : v;
}

// A second byte is compared as it is: in code page 932 the second bytes of
// two different characters may be "A" and "a".
int StrCompareNI(const char* a, const char* b, unsigned n)
{
    for (unsigned i = 0, second = 0; i < n; ++i) {
        int fa = Fold(a[i], second), fb = Fold(b[i], second);
        if (fa != fb || !a[i])
            return fa - fb;
        second = !second && Lead(a + i);
    }
    return 0;
}

int StrCompareI(const char* a, const char* b)
{
    return StrCompareNI(a, b, 0xFFFFFFFFu);
}

char* StrFind(const char* s, char c)
{
    for (; *s; s = StrNext(s))
        if (*s == c)
            return (char*)s;
    return 0;
}

const char* StrEndsI(const char* s, const char* suffix)
{
    unsigned len = StrLen(s), n = StrLen(suffix);
    if (n > len)
        return 0;
    const char* at = s;
    while (at < s + len - n)
        at = StrNext(at);
    return at == s + len - n && !StrCompareI(at, suffix) ? at : 0;
}

char* PathUp(char* path)
{
    // The last "\" or ":" after the first character: a leading "\" is not a
    // separator to cut at, and the first character may be a two-byte one.
    char* cut = 0;
    for (char* p = (char*)StrNext(path); *p; p = (char*)StrNext(p))
        if (*p == '\\' || *p == ':')
            cut = p;
    if (!cut)
        path[0] = 0;
    else
        cut[*cut == ':' ? 1 : 0] = 0;
    return path;
}

char* PathLast(const char* path, char* out)
{
    char work[PATHBUF];
    unsigned len = StrLen(path);
    if (len >= PATHBUF) // a caller's overlong path: nothing fits the work copy
        len = PATHBUF - 1;
    MemCopy(work, path, len);
    work[len] = 0;
    unsigned d = StrLen(PathUp(work));
    if (d >= len)
        out[0] = 0;
    else if (d == 0)
        StrCopy(out, path);
    else
        StrCopy(out, path + d + 1);
    return out;
}

char* PathTrim(char* path)
{
    for (char* last; StrLen(path) > 3 && *(last = (char*)StrLast(path)) == '\\';)
        *last = 0;
    return path;
}
