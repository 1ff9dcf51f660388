// Byte, string and path routines of a build without a C runtime.
//
// Strings are in the system's ANSI code page. In the double-byte code pages
// of Windows in Japanese, Chinese and Korean (932, 936, 949, 950) a character
// may take two bytes, and its second byte can be the byte of "\", "|" or a
// letter: every routine here that looks for a character, looks at a last one
// or folds case steps through a string by character, never by byte.
#pragma once

// A path buffer: the platform's path limit, 259 characters and the NUL.
enum { PATHBUF = 260 };

void MemCopy(void* dst, const void* src, unsigned n);
// n zero bytes at dst: a structure the platform reads, before its fields.
void MemZero(void* dst, unsigned n);
unsigned StrLen(const char* s);
void StrCopy(char* dst, const char* src);
char* StrAppend(char* dst, const char* src, unsigned n = 0);
// Case is folded for the letters A to Z only, never for a second byte.
int StrCompareI(const char* a, const char* b);
int StrCompareNI(const char* a, const char* b, unsigned n);
// The first character c (never a second byte equal to it), or null.
char* StrFind(const char* s, char c);
// The character after the one at s (s itself at the terminator).
const char* StrNext(const char* s);
// The last character of s (s itself when empty).
const char* StrLast(const char* s);
// Where s ends in suffix, ignoring case, as whole characters: the suffix's
// first byte must start a character of s. Null otherwise.
const char* StrEndsI(const char* s, const char* suffix);
char* PathUp(char* path);
char* PathLast(const char* path, char* out);
// Drops trailing "\" from path while more than a drive root ("C:\") is left.
char* PathTrim(char* path);
