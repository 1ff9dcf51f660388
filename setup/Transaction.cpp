// The install transaction: its steps, each beside what takes it back.
//
// Each step is made so that a process killed right after it (a logoff, Task
// Manager) leaves a state that a program of ours finishes:
//
// clang-format off
//   step            left if the process dies right after it        who cleans up, and when
//   (checks)        nothing new                                    -
//   Stage           the members staged in <dir>\~install.tmp;      the next start of the system:
//                   each staged name, that folder and each folder  each was scheduled for
//                   made for it scheduled for deletion; those on   deletion before it was made;
//                   the way to <dir> recorded (footprint/Made.h)   the record, by the uninstall
//   ReplaceEarlier  the earlier installation taken by its own      its entry still stands: its
//                   uninstaller ("shh"), but its entry and file    uninstaller takes the rest
//   Register        moving: the earlier folder's uninstaller gone; the new entry's uninstaller
//                   the new entry (with its version) over the      (the folders made on the way:
//                   earlier one; the new uninstaller in place;     the restart, before it is in
//                   the members record                             place)
//   Place           each member moved into place, one by one;      the same
//                   then the staging folder gone: all is in place
//   StartMenu       the links                                      the same
//   Assocs          the registrations                              the same
// clang-format on
//
// A power cut is harsher: the file system keeps names and sizes, not bytes
// that were never flushed, and the registry reaches the disk lazily. So each
// step flushes what the next one counts on:
//
// clang-format off
//   step            flushed within it                      what a power cut right after it leaves
//   Stage           the schedule of deletions and the      the staged files, whole or not: deleted
//                   folders made on the way, before the    at the start, as scheduled
//                   first staged file; each staged member
//                   once written
//   ReplaceEarlier  -                                      the earlier installation partly gone, its
//                                                          entry (maybe the older record) and its
//                                                          uninstaller's file: as a kill leaves it
//   Register        the record without the folders made    the entry, and the uninstaller it names
//                   on the way, first; the entry, before   with its bytes (flushed when staged)
//                   the uninstaller it names is moved in;
//                   the members record, before any other
//                   member is
//   Place           -                                      members with their bytes, and the record
//                                                          that lists them
//   StartMenu,      -                                      links and registrations maybe lost or
//   Assocs                                                 empty: the next Install writes them again
// clang-format on
//
// Until the earlier uninstaller has succeeded, a failure takes back what
// was staged and the dialog stays: the machine is as it was. After it, a
// member held by a program started meanwhile gets Retry and Cancel; Cancel
// leaves the new entry, whose uninstaller, or the next Install, finishes.
// A member held only a moment (a scanner, the earlier uninstaller's image
// just after its end) is waited out first, without a box. Within Register,
// a process killed between its writes leaves an entry whose uninstaller is
// not there yet (Register says who removes it).
#include "setup/Transaction.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "diag/Diag.h"
#include "footprint/Made.h"
#include "footprint/StartMenu.h"
#include "setup/DeGlom.h"
#include "setup/Glom.h"
#include "setup/SETUP.h"
#include "sys/Digest.h"
#include "sys/File.h"
#include "sys/Format.h"
#include "sys/Patient.h"
#include "sys/Reg.h"
#include "sys/UserShell.h"

#ifndef HOME_PAGE_URL
#define HOME_PAGE_URL "https://tunewrangler.example/"
#endif

const char CLOSE_AND_RETRY[] = "Close Tunewrangler and its tools, then press Retry.";
const char CLOSE_AND_INSTALL[] = "Close Tunewrangler and its tools, then press Install again.";
const char SAID[] = "";

#define MAKE(step) #step, [](Transaction & t, char* text) { return t.step(text); }
// The steps in order: what each makes, and what takes it back.
const Transaction::Step Transaction::steps[] = {
    {MAKE(Stage), [](Transaction& t) { t.Unstage(); }},
    {MAKE(ReplaceEarlier), 0}, // past here, the new entry's uninstaller
    {MAKE(Register), 0},
    {MAKE(Place), 0},
    {MAKE(StartMenu), 0},
    {MAKE(Assocs), 0},
    {0},
};
#undef MAKE

Transaction::Transaction(const char* d, const char* s, bool a) : dir(d), start(s), assocs(a)
{
    FindEarlier();
}

Why Transaction::Run(char* text)
{
    for (const Step* s = steps; s->make; ++s) {
        DBGF("{ SETUP::%s", s->name);
        Why why = s->make(*this, text);
        DBGF("} SETUP::%s", s->name);
        if (!why)
            continue;
        while (s-- != steps)
            if (s->undo)
                s->undo(*this);
        return why;
    }
    return 0;
}

// A file or folder that could not be written, with the system's reason.
// Only a file held open by a running program is mended by closing it; a
// read-only drive or a name the file system refuses is not.
Why Transaction::Unwritable(char* text, const char* path, unsigned long code)
{
    char sys[PATHBUF];
    bool held =
        code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_RUNNING;
    // The system's text ends in a line break.
    return StrFormat(text, 2 * PATHBUF, "Couldn't write %s\r\n%s%s", path,
                     held ? "" : SysText(code, sys),
                     held ? CLOSE_AND_INSTALL : "Pick another Install Dir.");
}

// Steps

Why Transaction::Stage(char* text)
{
    // Taken now: past the earlier uninstaller, no failure may end the install.
    if (!DeGlom::UninstallerDigest(digest))
        Err("SETUP::Stage  Digest", 99);
    DBGF("making program files at %s", dir);
    // With an earlier installation to run, its uninstaller asks about the
    // files its programs hold; a member it did not have is asked about when
    // it is put in place.
    DeGlom glom(dir, !*earlier);
    kib = glom.kib;
    made = glom.made;
    return glom.failed ? Unwritable(text, glom.firstFailed, glom.error) : 0;
}

void Transaction::Unstage()
{
    DeGlom::Unstage(dir, made);
}

// The entry, then the uninstaller it names: from here on the installation
// is listed, with an uninstaller that takes whatever of it there is (the
// members record says what). When the product moves, the earlier folder
// keeps only its uninstaller's file: it goes first, so that no uninstaller
// of ours is ever left without an entry naming it (the folder, left empty by
// a kill right after it, goes at the restart: FindEarlier scheduled it, with
// the staging's schedule). A process killed between
// two of these writes leaves an entry whose uninstaller is not there yet:
// Add/Remove Programs offers to remove such an entry, the next Install
// rewrites it; the staged files go at the next start of the system, and
// with them the folders made on the way to them: those are out of the
// record meanwhile, so that the entry is all that is left of us then. (A
// kill in the instant between the uninstaller and their record again, or
// one in that window followed by another Install before any restart, leaves
// them unrecorded: empty folders an uninstall then leaves.)
Why Transaction::Register(char* text)
{
    DBG("uninstall info");
    DeGlom::OnTheWay(dir, made, Made::Forget);
    if (moving) {
        RemovePatiently(earlier);          // its image may be held a moment after its end
        RemoveDirectoryA(PathUp(earlier)); // only when empty
        Made::Unmake();                    // and the folders made on the way to it
    }
    UninstallEntry();
    if (Why why = Placed(text, true))
        return why; // the staging taken back (Unstage), with those folders
    DeGlom::OnTheWay(dir, made, Made::Record);
    // The entry's uninstaller is the new one alone now; a digest kept by an
    // earlier attempt counted meanwhile only for the file it was kept for.
    RegRemoveValue("m", UNINSTALL_KEY, VALUE_DIGEST_BEFORE);
    RegGet(UNINSTALL_KEY).Flush();
    DeGlom::Record();
    return 0;
}

// Every other member, then the staging folder, empty now: the installation
// is whole.
Why Transaction::Place(char* text)
{
    char stage[PATHBUF];
    if (Why why = Placed(text, false))
        return why;
    RemoveDirectoryA(StrFormat(stage, sizeof(stage), "%s\\" STAGE_NAME, dir));
    return 0;
}

// Moves the staged uninstaller, or every other member, into place. The
// earlier uninstaller has taken the files it held; a program started since
// may hold one again.
Why Transaction::Placed(char* text, bool uninstaller)
{
    char staged[PATHBUF], placed[PATHBUF], sys[PATHBUF];
    for (Glom::Walk m(DeGlom::Archive()); m.Next();) {
        bool isUninstaller = !StrCompareI(m.name, UNPLANT_EXE);
        if (isUninstaller != uninstaller)
            continue;
        StrFormat(staged, sizeof(staged), "%s\\" STAGE_NAME "\\%x", dir, m.Index());
        StrFormat(placed, sizeof(placed), "%s\\%s", dir, m.name);
        // A scanner that holds the new file, or the earlier uninstaller's
        // image still held after its end, is waited out before any box.
        while (unsigned long error = MovePatiently(staged, placed)) {
            StrFormat(text, 2 * PATHBUF, "Couldn't write %s\r\n%s%s", placed, SysText(error, sys),
                      CLOSE_AND_RETRY);
            DBG(text);
            if (Ask(text, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY)
                return StrFormat(text, 2 * PATHBUF, "Tunewrangler is only partly installed.\r\n%s",
                                 CLOSE_AND_INSTALL);
        }
        if (!uninstaller) // its line would come before the entry that names it
            DBGF("placed %s", placed);
    }
    return 0;
}

// What Add/Remove Programs and package managers read. The uninstaller's path
// is quoted, or the system may run C:\Program.exe for C:\Program Files\...
void Transaction::UninstallEntry()
{
    char buf[PATHBUF];
    // What the uninstaller needs comes first: an entry half written by a
    // process killed meanwhile still names the folder and its uninstaller.
    RegPut key("m", UNINSTALL_KEY);
    // Until the new uninstaller replaces it, the entry names the earlier one
    // ("shh" leaves its own file where the new one goes; past ReplaceEarlier,
    // any earlier one ran): its digest comes before anything else of the
    // new entry.
    if (!moving && earlier[0])
        key.PutRaw(VALUE_DIGEST_BEFORE, REG_BINARY, earlierDigest, DIGEST_LEN);
    key.Put(VALUE_LOCATION, dir);
    key.Put(VALUE_UNINSTALL, StrFormat(buf, sizeof(buf), "\"%s\\" UNPLANT_EXE "\"", dir));
    key.Put("DisplayIcon", StrFormat(buf, sizeof(buf), "%s\\%s.exe", dir, "Tunewrangler"));
    key.Put("DisplayName", "Tunewrangler");
    key.Put("Publisher", "Zavik");
    key.Put("QuietUninstallString", StrFormat(buf, sizeof(buf), "\"%s\\" UNPLANT_EXE "\" /S", dir));
    key.PutDword("NoModify", 1);
    key.PutDword("NoRepair", 1);
    key.PutDword("EstimatedSize", kib);
    // The version of the members staged: the archive's own version.txt. With
    // the entry, so that a rerun after a crash compares the right one.
    char text[PATHBUF];
    key.Put("DisplayVersion", DeGlom::Version(text));
    key.PutRaw(VALUE_DIGEST, REG_BINARY, digest, DIGEST_LEN);
    key.Flush(); // on the disk before the uninstaller it names is put in place
    DBG("entry written");
}

// The installation is whole by now: a Start Menu the machine will not take
// (a file where its folder goes, a link that cannot be saved over) gets a
// box, and the install goes on.
Why Transaction::StartMenu(char* text)
{
    DBGF("making start menu at %s", start);
    // The ANSI form of a path shows "?" for each character the code page
    // lacks; a folder too deep for the links' names is no better.
    bool deep = !StartMenuRoom(start);
    if (deep || StrFind(start, '?'))
        return NoStartMenu(deep ? "Your Start Menu's path is too long"
                                : "Sorry, you must have a foreign language version of windows");
    char lnk[PATHBUF], target[PATHBUF], sys[PATHBUF];
    unsigned made;
    if (unsigned long error = File::PathMake(start, &made))
        return NoStartMenu(
            StrFormat(text, 2 * PATHBUF, "Couldn't make %s\r\n%s", start, SysText(error, sys)));
    long error = 0;
    File::Link(StrFormat(lnk, sizeof(lnk), "%s\\" HOME_LINK, start), HOME_PAGE_URL, dir, &error);
    for (unsigned i = 0; !error && i < SHORTCUTS; ++i)
        File::Link(StrFormat(lnk, sizeof(lnk), "%s\\%s.lnk", start, SHORTCUT_PROGRAMS[i]),
                   StrFormat(target, sizeof(target), "%s\\%s.exe", dir, SHORTCUT_PROGRAMS[i]), 0,
                   &error);
    if (error)
        return NoStartMenu(StrFormat(text, 2 * PATHBUF, "Couldn't save %s\r\n%s", lnk,
                                     SysText((unsigned long)error, sys)));
    return 0;
}

// Why there are no Start Menu entries: said, and the install goes on.
Why Transaction::NoStartMenu(const char* why)
{
    char box[3 * PATHBUF];
    Hey(StrFormat(box, sizeof(box),
                  "%s\r\nso I can't make your Start Menu entries :(\r\n"
                  "You'll have to do that manually :(",
                  why),
        0);
    return 0;
}

Why Transaction::Assocs(char*)
{
    if (assocs)
        SETUP::Associate(dir);
    return 0;
}
