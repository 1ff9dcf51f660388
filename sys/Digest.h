// SHA-256 digests through the system's cryptographic provider: what an
// installer records of the uninstaller it installs, and checks before it runs
// that file again with administrator rights.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

enum { DIGEST_LEN = 32 };

// The digest of len bytes at data; false when the provider fails.
bool Digest(const void* data, unsigned len, unsigned char* out);
// The digest of a file read through file, from where it stands to its end
// (a file just opened: all of it).
bool DigestFile(HANDLE file, unsigned char* out);
