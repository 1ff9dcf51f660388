// The install transaction: the steps that write, in order, each beside what
// takes it back, for one install directory that the dialog has checked.
#pragma once
#include "footprint/Footprint.h"
#include "sys/Str.h"

// Why an install stops: 0 while it goes on; SAID once a box has said why
// (the earlier uninstaller's own) or the user has said No; else the text of
// the box that says so.
typedef const char* Why;
extern const char SAID[];

// What a box says to do about a file in use.
extern const char CLOSE_AND_RETRY[], CLOSE_AND_INSTALL[];

class Transaction {
public:
    // dir: the install directory, checked; start: the Start Menu folder;
    // assocs: the check box as it was at the press of Install. Finds the
    // earlier installation's uninstaller, if any.
    Transaction(const char* dir, const char* start, bool assocs);
    // The steps in order, each forming the text of its reason in text
    // (2 * PATHBUF); a failing one's predecessors are taken back. 0 once the
    // installation is whole.
    Why Run(char* text);

private:
    // One step, and what takes it back before the earlier installation has
    // gone (0: once the new entry stands, its uninstaller).
    struct Step {
        const char* name; // for the trace
        Why (*make)(Transaction&, char* text);
        void (*undo)(Transaction&);
    };
    static const Step steps[];

    void FindEarlier();
    Why Stage(char* text);
    void Unstage();
    Why Unwritable(char* text, const char* path, unsigned long code);
    Why ReplaceEarlier(char* text);
    Why Earlier(char* text, bool changed, unsigned long error, unsigned rc);
    Why InPlaceTrusted(char* text);
    Why NotTaken(char* text, const char* how, const char* detail);
    Why Register(char* text);
    void UninstallEntry();
    Why Place(char* text);
    Why Placed(char* text, bool uninstaller);
    Why StartMenu(char* text);
    Why NoStartMenu(const char* why);
    Why Assocs(char* text);

    // The dialog's own: while the transaction runs, no other command of the
    // dialog starts (SETUP::Busy) and a close waits for its end.
    const char* dir;
    const char* start;
    bool assocs;
    char earlier[PATHBUF]; // the earlier installation's uninstaller, or empty
    bool moving;           // and it lives in another folder
    // Set by Stage, the first step, before any other step or undo reads them.
    unsigned kib;             // of the staged members
    unsigned made;            // folders made for the staging folder
    unsigned char digest[32]; // of the uninstaller staged (DIGEST_LEN)
    // Of the earlier uninstaller that ran: when it stays in the place the
    // new one goes, the entry counts it too until the new one is there.
    unsigned char earlierDigest[32];
};
