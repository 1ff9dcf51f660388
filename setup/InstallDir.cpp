// The install directory's rules: what the dialog proposes and what it takes.
#include "setup/SETUP.h"

#include "setup/Glom.h"
#include "sys/Format.h"

bool SETUP::Propose(const char* folder, char* out)
{
    unsigned len = StrLen(folder);
    bool root = len && *StrLast(folder) == '\\'; // a drive root such as D:\ has its "\"
    if (len + (root ? 0 : 1) + APP_SUFFIX_LEN - 1 > Glom::DIR_MAX)
        return false;
    wsprintfA(out, "%s%sTunewrangler", folder, root ? "" : "\\");
    return true;
}

// Windows passes a path to a program of ours in its language's ANSI code
// page ("language for non-Unicode programs"); a character that page lacks
// comes as "?", which no folder name holds.
const char SETUP::NOT_IN_CODE_PAGE[] =
    "Install Dir holds characters that this Windows' language setting for non-Unicode "
    "programs can't pass to the installer.\r\nPick a folder named in its letters.";

// The edit's text, read as Unicode and put into the ANSI code page here:
// read as ANSI, a character that page lacks would come as "?", or as a
// look-alike that it has (an "e" for an "\xC4\x93" under some pages:
// another folder). Either is refused in words.
bool SETUP::ReadDir()
{
    WCHAR wide[PATHBUF];
    BOOL lost = FALSE;
    wide[0] = 0;
    SendMessageW(ctlDir.wnd, WM_GETTEXT, PATHBUF, (LPARAM)wide);
    // Windows set to UTF-8 for non-Unicode programs holds every character,
    // and refuses both the flag and the question for that page.
    bool utf8 = GetACP() == CP_UTF8;
    if (!WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, dir, PATHBUF, 0,
                             utf8 ? 0 : &lost)) {
        dir[0] = 0; // two bytes a character: past a path buffer
        return Refuse(TooLong(msg));
    }
    return !lost || Refuse(NOT_IN_CODE_PAGE);
}

// Every refusal here is a typo the user can mend in the field: none may end
// the program, delete a file or leave a path Windows reads otherwise.
const char* SETUP::TooLong(char* msg)
{
    return StrFormat(msg, 2 * PATHBUF,
                     "Install Dir is too long:\r\nit may have at most %d characters.",
                     (int)Glom::DIR_MAX);
}

const char* SETUP::DirProblem(char* dir, char* msg)
{
    static const char INVALID[] = "fill in a valid Install Dir";
    unsigned len = StrLen(dir);
    char* last = (char*)StrLast(dir);
    if (len > 3 && *last == '\\')
        *last = 0, len = StrLen(dir); // C:\Apps\ is C:\Apps, as the stored paths need it
    if (!len || StrCompareNI(dir + 1, ":\\", 2) || StrFind(dir, '?'))
        return INVALID;
    if (len > Glom::DIR_MAX)
        return TooLong(msg);
    if (len == 3)
        return "pick a folder, not a whole drive";
    // Stored as an expandable string and taken by the shell's own %1: both
    // would turn C:\%SystemRoot%\x into another folder.
    if (StrFind(dir, '%'))
        return "Install Dir can't hold a %: Windows reads it as a variable";
    char w[PATHBUF];
    StrCopy(w, dir);
    w[3] = 0;
    if (GetFileAttributesA(w) == INVALID_FILE_ATTRIBUTES)
        return INVALID; // no such drive (a typo such as Q:\ or 1:\)
    StrCopy(w, dir);
    // Each folder on the way, a character at a time: a name Windows takes,
    // not an existing file.
    for (char *from = w + 3, *p = from;; p = (char*)StrNext(p)) {
        if (*p && *p != '\\')
            continue;
        char end = *p;
        *p = 0;
        if (Glom::NameProblem(from, Glom::DIR_MAX, StrNext))
            return StrFormat(msg, 2 * PATHBUF, "%s:\r\nWindows can't name a folder \"%s\"", INVALID,
                             from);
        DWORD attr = GetFileAttributesA(w);
        if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY))
            return StrFormat(msg, 2 * PATHBUF,
                             "%s is a file, not a folder: pick another Install Dir", w);
        if (!end)
            return 0;
        *p = end;
        from = p + 1;
    }
}
