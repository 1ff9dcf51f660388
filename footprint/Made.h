// The folders an install made on the way to its install directory (C:\Music
// for C:\Music\Tunewrangler, when C:\Music was not there): recorded once our
// own CreateDirectory has made each (one another program made meanwhile is
// never ours to take), flushed before a member is staged in them, and taken
// once empty by the uninstall, or by the install that moves the product to
// another folder. A crash between the making and the record leaves them to
// the restart: each was scheduled for deletion before it was made; so does
// one while the install's entry names an uninstaller not yet in place, when
// they are out of the record (Forget), so that the entry is all that stays.
//
// One REG_DWORD value under MADE_KEY per folder, named after its path. The
// install directory itself is not in it: its uninstaller takes it.
#pragma once

namespace Made {

// Records folder, on the disk (flushed), once the install has made it.
void Record(const char* folder);
// Takes folder out of the record, leaving it standing; on the disk (flushed)
// with the hive of the uninstall entry, when there is one.
void Forget(const char* folder);
// Removes every recorded folder that is empty, the deepest first, so that a
// user's file in one keeps it and every folder above it; then forgets the
// folders that are gone. Folders still standing stay recorded.
void Unmake();

} // namespace Made
