// Starting a program or opening a page as the user who is signed in: by the
// desktop shell, which runs as that user, not by this elevated process, whose
// children would inherit its administrator's token (with over-the-shoulder
// elevation, another account; for any administrator, a window Explorer may
// not drop files on).
#pragma once

// Opens file with the "open" verb, as the desktop shell's ShellExecute with
// the given parameters and folder (0: none). Where there is no desktop shell
// to ask (a shell replacement, a server without a desktop, Explorer ended,
// any step failing), nothing is opened and the result is false: a program
// this process starts runs with its administrator's rights. sameUser: only a
// shell that runs as this process's own account (a file in this account's
// profile, which another user's programs may not read); where the shell is
// another account's, nothing is opened either. The trace says which way it
// went; the caller names the file in a box instead.
bool OpenAsUser(const char* file, const char* params, const char* dir, bool sameUser);

// The account a process runs as, into sid (SECURITY_MAX_SID_SIZE bytes).
bool UserOf(void* process, void* sid);
