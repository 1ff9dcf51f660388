// Bounded formatting into a caller's buffer, and the system's text of an error.
#pragma once
#include <stdarg.h>

// wsprintfA writes up to 1024 bytes whatever the target; this formats into
// its own buffer and copies at most cap - 1 characters, so a long key name or
// path in a message cannot overrun a 260-byte target.
__attribute__((returns_nonnull)) char* StrFormat(char* dst, unsigned cap, const char* fmt, ...);
char* StrFormatV(char* dst, unsigned cap, const char* fmt, va_list args);

// The system's text for an error code, or "GetLastError=%d" when it has none.
char* SysText(unsigned long code, char* buf260);
