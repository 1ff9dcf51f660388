// The copy of an uninstaller that runs with administrator rights: a later
// installer's copy of the earlier one, and the uninstaller's own hand-over.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

class AdminFolder;

// Copies the uninstaller at from into a new folder that only administrators
// change (folder, under Windows\Temp), as UNPLANT.exe at copy (PATHBUF), and
// holds it open sharing neither write nor delete (*held): what was checked,
// or is started, is what was copied. 0, or the system's error with nothing
// held (copy is set once the folder is made).
unsigned long CopyAndHold(const char* from, AdminFolder& folder, char* copy, HANDLE* held);

// The copy and its folder gone once the copy has run, or could not be held
// (nothing when no folder was made); what is still held goes at the next
// start of the system.
void DropCopy(AdminFolder& folder, const char* copy);
