// The install directory's rules: what the dialog proposes and what it takes.
#include "setup/InstallDir.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "footprint/Footprint.h"
#include "setup/Glom.h"
#include "sys/Format.h"
#include "sys/Str.h"

bool InstallDir::Propose(const char* folder, char* out)
{
    unsigned len = StrLen(folder);
    bool root = len && *StrLast(folder) == '\\'; // a drive root such as D:\ has its "\"
    if (len + (root ? 0 : 1) + APP_SUFFIX_LEN - 1 > DIR_MAX)
        return false;
    wsprintfA(out, "%s%sTunewrangler", folder, root ? "" : "\\");
    return true;
}

// Windows passes a path to a program of ours in its language's ANSI code
// page ("language for non-Unicode programs"); a character that page lacks
// comes as "?", which no folder name holds.
const char InstallDir::NOT_IN_CODE_PAGE[] =
    "Install Dir holds characters that this Windows' language setting for non-Unicode "
    "programs can't pass to the installer.\r\nPick a folder named in its letters.";

const char* InstallDir::TooLong(char* msg)
{
    return StrFormat(msg, 2 * PATHBUF,
                     "Install Dir is too long:\r\nit may have at most %d characters.",
                     (int)DIR_MAX);
}

void InstallDir::Trim(char* dir)
{
    char* last = (char*)StrLast(dir);
    if (StrLen(dir) > 3 && *last == '\\')
        *last = 0;
}

static const char INVALID[] = "fill in a valid Install Dir";

// Each folder on the way of dir, a whole drive's path, named in a copy a
// character at a time: a name Windows takes, not an existing file.
static const char* FolderProblem(const char* dir, char* msg)
{
    char w[PATHBUF];
    StrCopy(w, dir);
    for (char *from = w + 3, *p = from;; p = (char*)StrNext(p)) {
        if (*p && *p != '\\')
            continue;
        char end = *p;
        *p = 0; // w is the path up to this folder
        if (Glom::NameProblem(from, InstallDir::DIR_MAX, StrNext))
            return StrFormat(msg, 2 * PATHBUF, "%s:\r\nWindows can't name a folder \"%s\"", INVALID,
                             from);
        // INVALID_FILE_ATTRIBUTES has the folder's bit too: nothing there.
        if (!(GetFileAttributesA(w) & FILE_ATTRIBUTE_DIRECTORY))
            return StrFormat(msg, 2 * PATHBUF,
                             "%s is a file, not a folder: pick another Install Dir", w);
        if (!end)
            return 0;
        *p = end;
        from = p + 1;
    }
}

const char* InstallDir::Problem(const char* dir, char* msg)
{
    unsigned len = StrLen(dir);
    if (!len || StrCompareNI(dir + 1, ":\\", 2) || StrFind(dir, '?'))
        return INVALID;
    if (len > DIR_MAX)
        return TooLong(msg);
    if (len == 3)
        return "pick a folder, not a whole drive";
    // Stored as an expandable string and taken by the shell's own %1: both
    // would turn C:\%SystemRoot%\x into another folder.
    if (StrFind(dir, '%'))
        return "Install Dir can't hold a %: Windows reads it as a variable";
    char drive[] = {dir[0], ':', '\\', 0};
    if (GetFileAttributesA(drive) == INVALID_FILE_ATTRIBUTES)
        return INVALID; // no such drive (a typo such as Q:\ or 1:\)
    return FolderProblem(dir, msg);
}
