// The folders an install made on the way to its install directory (C:\Music
// for C:\Music\Tunewrangler, when C:\Music was not there): recorded before
// each is made, so that whichever program of ours finishes after a crash
// knows them, and taken once empty by the uninstall, or by the install that
// moves the product to another folder.
//
// One REG_DWORD value under MADE_KEY per folder, named after its path. The
// install directory itself is not in it: its uninstaller takes it.
#pragma once

namespace Made {

// Records folder, on the disk (flushed) before it is made.
void Record(const char* folder);
// Forgets folder (flushed): it was not made by us after all.
void Forget(const char* folder);
// Removes every recorded folder that is empty, the deepest first, so that a
// user's file in one keeps it and every folder above it; then forgets the
// folders that are gone. Folders still standing stay recorded.
void Unmake();

} // namespace Made
