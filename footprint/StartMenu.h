// The product's Start Menu folder: where the installer makes its links and
// the uninstaller takes them away.
#pragma once

// The all-users Start Menu programs folder followed by APP_SUFFIX, into buf
// (PATHBUF); false when the system names no such folder.
bool StartMenuFolder(char* buf);
// Whether the longest link's file name fits after folder: neither program
// makes or looks for links in a folder without this room.
bool StartMenuRoom(const char* folder);
