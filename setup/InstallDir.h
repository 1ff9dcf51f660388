// The install directory's rules: how long it may be, what the dialog
// proposes for a picked folder, and why a typed one cannot be taken. Plain
// declarations only: the host tool that packs the archive reads the limits.
#pragma once

namespace InstallDir {

enum : unsigned {
    // The longest install directory the installer takes: its first folder
    // command adds 26 characters and must still fit a 260-byte buffer.
    DIR_MAX = 233,
    // The longest member name: the directory, "\" and the name fit 259 characters.
    NAME_MAX = 259 - DIR_MAX - 1,
};

// The install directory proposed for a picked folder: folder followed by
// "\Tunewrangler", into out; false when that would be longer than DIR_MAX.
bool Propose(const char* folder, char* out);
// One trailing backslash dropped (C:\Apps\ is C:\Apps, as the stored paths
// need it); a drive's root keeps its own.
void Trim(char* dir);
// Why dir cannot be installed into (the text in msg, 520 bytes, when it is
// formed), or null. Every refusal is a typo the user can mend in the field:
// none may end the program, delete a file or leave a path Windows reads
// otherwise.
const char* Problem(const char* dir, char* msg);
// The refusal of a directory longer than DIR_MAX, in msg.
const char* TooLong(char* msg);
// A folder named in characters the ANSI code page lacks.
extern const char NOT_IN_CODE_PAGE[];

} // namespace InstallDir
