// File operations that ride out a short hold, for both programs.
#include "sys/Patient.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "diag/Trace.h"

typedef BOOL (*FileOp)(const char* path, const char* to);

static BOOL Move(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING);
}

static BOOL Remove(const char* path, const char*)
{
    return DeleteFileA(path);
}

// The very operation a deletion makes, taken back: the delete disposition
// set on the open file, then cleared. Opening a running program's image for
// deletion works, on Windows as under Wine; marking it for deletion does not
// (access denied), so a probe that only opened it would let the product,
// left running, be found only once the other members are gone.
static BOOL Probe(const char* path, const char*)
{
    HANDLE h = CreateFileA(path, DELETE, 0, 0, OPEN_EXISTING, 0, 0);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    FILE_DISPOSITION_INFO mark = {TRUE};
    BOOL ok = SetFileInformationByHandle(h, FileDispositionInfo, &mark, sizeof(mark));
    if (ok) {
        mark.DeleteFile = FALSE;
        ok = SetFileInformationByHandle(h, FileDispositionInfo, &mark, sizeof(mark));
    }
    // Opened for deletion but not to be deleted: a program runs from it.
    DWORD error = GetLastError() == ERROR_ACCESS_DENIED ? (DWORD)ERROR_RUNNING : GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return ok;
}

// Windows says access denied, not a sharing violation, for a program's image
// still mapped after its end, and for a file whose deletion is pending while a
// scanner still holds it.
static bool Momentary(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_RUNNING;
}

// A read-only member (copied from a CD, or marked so by a cautious user)
// opens for deletion but cannot be deleted or replaced: what the operation
// will take loses that attribute first, and one whose attribute cannot be
// cleared fails at once, no short hold to wait out.
static unsigned long Writable(const char* path)
{
    // Only a file that is there and read-only: INVALID_FILE_ATTRIBUTES has
    // the folder's bit too.
    DWORD attr = GetFileAttributesA(path);
    if ((attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != FILE_ATTRIBUTE_READONLY)
        return 0;
    if (!SetFileAttributesA(path, attr & ~FILE_ATTRIBUTE_READONLY))
        return GetLastError();
    DBGF("read-only: %s", path);
    return 0;
}

static unsigned long Patiently(FileOp op, const char* path, const char* to,
                               unsigned tries = PATIENT_TRIES)
{
    if (unsigned long error = Writable(to ? to : path))
        return error;
    for (unsigned n = 1;; ++n) {
        if (op(path, to))
            return 0;
        DWORD error = GetLastError();
        if (!Momentary(error) || n > tries)
            return error;
        DBGF("held: %s%s%s (error %d), trying again in %d ms", path, to ? " -> " : "", to ? to : "",
             (int)error, (int)(n * PATIENT_STEP_MS));
        Sleep(n * PATIENT_STEP_MS);
    }
}

unsigned long MovePatiently(const char* from, const char* to)
{
    return Patiently(Move, from, to);
}

unsigned long RemovePatiently(const char* path, unsigned tries)
{
    return Patiently(Remove, path, 0, tries);
}

unsigned long ProbePatiently(const char* path)
{
    return Patiently(Probe, path, 0);
}
