// The installer's one dialog: its members, command table and handlers, and
// the checks it makes before the install transaction runs.
#pragma once
#include "footprint/Footprint.h"
#include "setup/Transaction.h"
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

// A question over the dialog, with these buttons; the answer.
int Ask(const char* text, unsigned buttons);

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
    // From the press of Install or Browse until it has ended: the message
    // loops it waits in (the earlier uninstaller, a box, the folder picker)
    // dispatch a posted click or close as well as a painted frame.
    bool busy;
    bool closeAsked; // meanwhile: closed once it has ended
    bool assocs;     // the check box, as it was at the press of Install
};

// The shell's folder picker, opened at path; true when a folder was chosen.
bool PickDir(char* path);
