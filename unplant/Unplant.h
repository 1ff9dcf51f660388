// The uninstaller: takes away what the installer wrote, and nothing else.
#pragma once
#include "sys/Str.h"

// Exit codes: 0 removed or not wanted, 1 nothing or not all removed (the user
// cancelled, or this is not the recorded installation), 2 nothing done: an
// installer or uninstaller of Tunewrangler was running, 3 ("/S" only) nothing
// removed: a member was still held after the wait for a short hold (the
// product running), 99 a fatal error.
enum { UNPLANT_DONE = 0, UNPLANT_NOT_REMOVED = 1, UNPLANT_BUSY = 2, UNPLANT_HELD = 3 };

// How it was started, by whom:
//   ASK     no argument (Add/Remove Programs, the Start Menu link): asks first,
//           says how it ended, and its copy deletes this program and the folder;
//   SHH     "shh", a later installer: no box on success, and this program's own
//           file and the uninstall entry stay for the new install to replace;
//   SILENT  "/S", a package manager (QuietUninstallString), where no one may
//           see a box (as SYSTEM, in session 0): never a box; everything
//           goes, this program and the emptied folder too, or, with a file
//           still held, nothing; the exit code tells how it ended.
// A failure says so in the other modes, and the exit code is not UNPLANT_DONE.
enum UnplantMode { ASK, SHH, SILENT };

class Unplant {
public:
    explicit Unplant(UnplantMode mode);
    int Run();

    // The copy in the temp folder: waits for the original to end, then takes
    // away its file and the folder if that is empty. tail: "<handle> <path>".
    static int Finish(const char* tail);

private:
    bool Which();
    bool Files();
    unsigned long Member(const char* name, bool remove);
    bool Ask(const char* file, unsigned long error);
    void StartMenu();
    void Registrations();
    void Records();
    int Done();
    bool HandOver();
    static bool Start(const char* exe, char* cmd, const char* cwd);
    bool FolderKept();
    void Say(const char* text);

    UnplantMode mode;
    unsigned removed;       // members deleted so far
    char dir[PATHBUF];      // the folder that holds this program
    char location[PATHBUF]; // the entry's InstallLocation, as the installer wrote it
    char self[PATHBUF];     // this program's own path
};
