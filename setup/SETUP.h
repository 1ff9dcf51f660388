// The installer's one dialog: its members, command table and handlers.
#pragma once
#include "footprint/Footprint.h"
#include "sys/Str.h"
#include "ui/Control.h"
#include "ui/DialogTop.h"

// Control ids of dialog template 200.
enum {
    IDD_SETUP = 200,
    IDI_SETUP = 103,
    IDC_INSTALL = 1016,
    IDC_DIR = 1025,
    IDC_BROWSE = 1026,
    IDC_ASSOC = 1027,
};

// What a box says to do about a file in use.
extern const char CLOSE_AND_RETRY[], CLOSE_AND_INSTALL[];

// Why an install stops: 0 while it goes on; SAID once a box has said why
// (the earlier uninstaller's own) or the user has said No; else the text of
// the box that says so.
typedef const char* Why;
extern const char SAID[];

class SETUP : public DialogTop {
public:
    SETUP();
    ~SETUP();

    // Virtual operations
    void Open() override;
    bool Close() override;
    bool Do(int id, int code, LPARAM extra) override;

    // Command handlers
    void Browse(LPARAM);
    void Inst(LPARAM);

    // Shell registrations
    static void Exten(const char* ext, const char* id, const char* dsc, const char* ico);
    static void Assoc(const char* id, const char* nam, const char* cmd, bool df);
    static void DirAssoc(const char* id, const char* nam, const char* cmd);
    static void Appl(const char* appNm, const char* cmdNm, const char* cmd, const char* typ);
    static void Associate(const char* dir); // the whole association block

    // Whether path, or a folder above it, is one users who are not
    // administrators may change; that folder is left in path.
    static bool FirstOpen(char* path);
    // Whether version text a is newer than b: both eight-digit dates.
    static bool Newer(const char* a, const char* b);

    char start[PATHBUF]; // Start Menu folder + "\Tunewrangler"
    char dir[PATHBUF];   // the install directory
    Control ctlDir;
    Control ctlAssoc;
    HGDIOBJ gdi[8];
    unsigned char nGdi;

private:
    static const CmdTab<SETUP> cmds[];

    // One step of the install, and what takes it back before the earlier
    // installation has gone (0: once the new entry stands, its uninstaller).
    // Each forms the text of its reason in text (2 * PATHBUF).
    struct Step {
        const char* name; // for the trace
        Why (*make)(SETUP&, char* text);
        void (*undo)(SETUP&);
    };
    static const Step steps[];

    // Implementation
    // Whether a command runs already; if not, one does from now on.
    bool Busy();
    // It has ended; the dialog closes when asked to meanwhile, or when close.
    void Idle(bool close);
    // The install itself; true when it is complete and the dialog is to close.
    bool Install();
    void Completed(char* text);
    // The folder picker's turn of Browse.
    void Pick();
    void ProposeEarlier();
    // Checks before anything is written (Preflight.cpp), in order.
    Why Checks(char* text);
    Why ReadDir(char* text);
    Why ValidDir(char* text);
    Why Room(char* text);
    Why NoDowngrade(char* text);
    Why NotOpenToUsers(char* text);
    // The box that says why, if any; the end of the attempt: always false.
    bool Refuse(Why why);
    Why Unwritable(char* text, const char* path, unsigned long code);
    // A question with these buttons; the answer.
    int Ask(const char* text, unsigned buttons);
    // The steps (Inst.cpp, Earlier.cpp).
    void FindEarlier();
    Why Stage(char* text);
    void Unstage();
    Why ReplaceEarlier(char* text);
    Why Earlier(char* text, bool changed, unsigned long error, unsigned rc);
    Why InPlaceTrusted(char* text);
    Why NotTaken(char* text, const char* how, const char* detail);
    Why Register(char* text);
    Why Place(char* text);
    Why Placed(char* text, bool uninstaller);
    Why StartMenu(char* text);
    Why NoStartMenu(const char* why);
    Why Assocs(char* text);
    void UninstallEntry();

    // From the press of Install or Browse until it has ended: the message
    // loops it waits in (the earlier uninstaller, a box, the folder picker)
    // dispatch a posted click or close as well as a painted frame.
    bool busy;
    bool closeAsked; // meanwhile: closed once it has ended
    bool assocs;     // the check box, as it was at the press of Install

    char earlier[PATHBUF];    // the earlier installation's uninstaller, or empty
    bool moving;              // and it lives in another folder
    unsigned kib;             // of the staged members
    unsigned made;            // folders made for the staging folder
    unsigned char digest[32]; // of the uninstaller staged (DIGEST_LEN)
    // Of the earlier uninstaller that ran, and whether it stays in the place
    // the new one goes: the entry counts it too until the new one is there.
    unsigned char earlierDigest[32];
    bool earlierStays;
};

// The shell's folder picker, opened at path; true when a folder was chosen.
bool PickDir(char* path);
