// Shell registrations: file types, verbs, applications and folder verbs.
#include "setup/SETUP.h"

#include "diag/Diag.h"
#include "footprint/Previous.h"
#include "footprint/Registrations.h"
#include "sys/Format.h"
#include "sys/Reg.h"

// Every key name and command below is formed in a 260-byte buffer; the
// install procedure keeps the directory short enough, and StrFormat keeps a
// longer one from overrunning even so. Before each value is first written,
// Previous::Keep records what it held, for the uninstaller to put back.

// One write of a row: the earlier state kept, then written.
static void PutKept(const RegWrite& w)
{
    Previous::Keep(w.key, w.value);
    RegPut key("c", w.key);
    key.Put(w.value, w.data);
}

void SETUP::Exten(const char* ext, const char* id, const char* dsc, const char* ico)
{
    RegWrite w[ROW_WRITES];
    unsigned n = ExtenWrites(ext, id, dsc, ico, w); // the first: the extension's key
    DBGF("{ SETUP::Exten ext=%s id=%s dsc=%s ico=%s dext=%s", ext, id, dsc, ico ? ico : "(null)",
         w[0].key);
    for (unsigned i = 0; i < n; ++i)
        PutKept(w[i]);
    DBG("} SETUP::Exten");
}

void SETUP::Assoc(const char* id, const char* nam, const char* cmd, bool df)
{
    DBGF("{ SETUP::Assoc id=%s nam=%s cmd=%s df=%s", id, nam, cmd, df ? "y" : "n");
    RegWrite w[ROW_WRITES];
    unsigned n = VerbWrites(id, nam, cmd, df, w);
    Previous::Keep(w[0].key, w[0].value);
    RegPut command("c", w[0].key);
    command.Put(w[0].value, cmd);
    if (n > 1) // the type's default verb
        PutKept(w[1]);
    DBG("} SETUP::Assoc");
} // the command key closes here, after the closing trace line

void SETUP::DirAssoc(const char* id, const char* nam, const char* cmd)
{
    DBGF("{ SETUP::DirAssoc id=%s nam=%s cmd=%s", id, nam, cmd);
    RegWrite w[ROW_WRITES];
    for (unsigned i = 0, n = DirVerbWrites(id, nam, cmd, w); i < n; ++i)
        PutKept(w[i]);
    DBG("} SETUP::DirAssoc");
}

// The command, then the supported types: each earlier state kept before
// the key that holds them is made.
void SETUP::Appl(const char* appNm, const char* cmdNm, const char* cmd, const char* typ)
{
    DBGF("{ SETUP::Appl appNm=%s cmdNm=%s cmd=%s", appNm, cmdNm, cmd);
    RegWrite w[ROW_WRITES];
    unsigned n = ApplWrites(appNm, cmdNm, cmd, typ, w);
    Previous::Keep(w[0].key, w[0].value);
    RegPut command("c", w[0].key);
    command.Put(w[0].value, cmd);
    if (n > 1) {
        for (unsigned i = 1; i < n; ++i)
            Previous::Keep(w[i].key, w[i].value);
        RegPut types("c", w[1].key);
        for (unsigned i = 1; i < n; ++i) {
            types.Put(w[i].value, w[i].data);
            DBGF("typ=%s", w[i].value);
        }
    }
    DBG("} SETUP::Appl");
} // as Assoc's

namespace {
// The installer's side of the walk: each row written by its own step.
struct Writer {
    void Exten(const char* ext, const char* id, const char* dsc, const char* ico)
    {
        SETUP::Exten(ext, id, dsc, ico);
    }
    void Assoc(const char* id, const char* nam, const char* cmd, bool df)
    {
        SETUP::Assoc(id, nam, cmd, df);
    }
    void Appl(const char* appNm, const char* cmdNm, const char* cmd, const char* typ)
    {
        SETUP::Appl(appNm, cmdNm, cmd, typ);
    }
    void DirAssoc(const char* id, const char* nam, const char* cmd)
    {
        SETUP::DirAssoc(id, nam, cmd);
    }
};
} // namespace

// The association block: the four tables, run in order for one install
// directory, as the uninstaller lists them.
void SETUP::Associate(const char* dir)
{
    DBG("file assocs...");
    Writer writer;
    Registrations(dir).Walk(writer);
}
