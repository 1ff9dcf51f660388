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

    // One step of the install and what takes it back before the earlier
    // installation has gone (0: once the new entry stands, its uninstaller).
    struct Step {
        const char* name; // for the trace
        bool (*make)(SETUP&);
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
    // The folder picker's turn of Browse.
    void Pick();
    void ProposeEarlier();
    // Checks before anything is written: each says why and returns false.
    bool ReadDir();
    bool ValidDir();
    bool Room();
    bool NoDowngrade();
    bool NotOpenToUsers();
    bool Refuse(const char* why);
    bool Unwritable(const char* path, unsigned long code);
    // A question in msg, with these buttons; the answer.
    int Ask(unsigned buttons);
    // The steps (Inst.cpp); a failing one leaves its box's text in msg.
    void FindEarlier();
    bool Stage();
    void Unstage();
    bool ReplaceEarlier();
    bool Earlier(bool changed, unsigned long error, unsigned rc, char* text);
    bool InPlaceTrusted();
    bool NotTaken(const char* how, const char* detail);
    bool Register();
    bool Place();
    bool Placed(bool uninstaller);
    bool StartMenu();
    bool NoStartMenu(const char* why);
    bool Assocs();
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
    char msg[2 * PATHBUF]; // why a step failed
};

// The shell's folder picker, opened at path; true when a folder was chosen.
bool PickDir(char* path);
