// Whole-file operations: size, read, write, directory chains, shortcuts,
// and running a command line.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

class File {
public:
    File() : handle(INVALID_HANDLE_VALUE) {}

    // Operations
    bool Open(const char* name, const char* mode);
    static unsigned Size(const char* name);
    // Whether name is a folder that is there.
    static bool IsFolder(const char* name);
    static unsigned Get(const char* name, void* buf, unsigned cap);
    // opened, when given, tells an empty member written from one not created,
    // and makes a failed write the caller's to handle: the count falls short
    // and the last error says why. Without it a failed write is fatal. flush:
    // the bytes are on the disk when it returns (a failed flush writes 0; give
    // opened with it, so that the caller handles that).
    static unsigned Put(const char* name, const void* data, unsigned len, bool* opened = 0,
                        bool flush = false);
    // Makes every missing folder of path, top down, counting them in made. A
    // folder that cannot be made is fatal; when made is given, what was made
    // is taken away again and the system's error returned instead (0: done).
    // Each folder made gets sa's descriptor (0: its parent's entries).
    static unsigned long PathMake(const char* path, unsigned* made = 0,
                                  SECURITY_ATTRIBUTES* sa = 0);
    // Removes the made deepest folders of path, when empty.
    static void PathUnmake(const char* path, unsigned made);
    // A link that cannot be saved is fatal; when error is given, its code
    // (an HRESULT) is returned there instead (0: saved).
    static void Link(const char* lnk, const char* target, const char* workDir, long* error = 0);

private:
    HANDLE handle;
};

// Runs cmdLine and waits for its end, answering this thread's window
// messages meanwhile (a dialog that waits is not "not responding"). A
// program that cannot be started is fatal; when error is given, the system's
// error is returned there instead (0: it ran) and so is 0.
unsigned RunWait(const char* cmdLine, unsigned long* error = 0);
char* ExePath(char* buf260);
