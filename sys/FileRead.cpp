// Reading whole files: their size and their bytes, each opened and closed
// within one call. Neither program reads a file whole today (the installer
// takes its version from the archive), so the linker drops these from both.
#include "sys/File.h"

#include "diag/Die.h"

unsigned File::Size(const char* name)
{
    File f;
    if (!f.Open(name, "r"))
        return 0;
    DWORD size = GetFileSize(f.handle, 0);
    CloseHandle(f.handle);
    return size;
}

unsigned File::Get(const char* name, void* buf, unsigned cap)
{
    File f;
    if (!f.Open(name, "r"))
        return 0;
    DWORD got = 0;
    if (!ReadFile(f.handle, buf, cap, &got, 0))
        Err("File::Get  ReadFile", 99);
    CloseHandle(f.handle);
    return got;
}
