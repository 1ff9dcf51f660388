// The association tables and the values they write, in the installer's order.
#include "footprint/Registrations.h"

#include "sys/Format.h"

const char COMMAND_PROGRAMS[COMMANDS][PROGRAM_NAME] = {
    "Tunewrangler", "Fendrick", "Pressvox", "Sondly", "Bankrift", "Lorrow", "Quennet"};

static const char MIDI_TYPES[] = ".mid\0.kar\0.rmi\0.txt\0";

const ExtenRow EXTENSION_ROWS[EXTENSIONS] = {
    {"mid", "midfile", "midi file", true},
    {"kar", "midfile", "midi file", true},
    {"rmi", "midfile", "midi file", true},
    {"wav", "wavfile", "wave file", true},
    {"sf2", "sf2file", "soundfont file", false},
    {"dls", "dlsfile", "downloadable sounds file", true},
    {"mod", "modfile", "soundtracker module", true},
};

const VerbRow VERB_ROWS[VERBS] = {
    {"midfile", "Play_with_Tunewrangler", PLAY, true},
    {"txtfile", "Play_with_Tunewrangler", PLAY, false},
    {"midfile", "Edit_with_Fendrick", FENDRICK, false},
    {"midfile", "Convert_to_WAV", PRESSVOX, false},
    {"wavfile", "Edit_with_Sondly", SONDLY, false},
    {"sf2file", "Split_into_WAVs", BANKRIFT, false},
    {"dlsfile", "Split_into_WAVs", LORROW, false},
    {"modfile", "Convert_to_MID", QUENNET, false},
};

const ApplRow APPLICATION_ROWS[APPLICATIONS] = {
    {0, PLAY, ""},           {2, FENDRICK, ""},     {3, PRESSVOX, ""},      {4, SONDLY, ".wav\0"},
    {5, BANKRIFT, ".sf2\0"}, {6, LORROW, ".dls\0"}, {7, QUENNET, ".mod\0"},
};

const char* ApplTypes(const ApplRow& a)
{
    return *a.typ ? a.typ : MIDI_TYPES;
}

const DirVerbRow DIR_VERB_ROWS[DIR_VERBS] = {
    {"Tunewrangler_PlaySongs", "Tunewrangler - Play Songs", "\"%s\\Tunewrangler.exe\" DIR %%1"},
    {"Tunewrangler_PlayWAVs", "Tunewrangler - Play WAVs", "\"%s\\Hummix.exe\" %%1"},
};

Registrations::Registrations(const char* dir)
{
    StrFormat(ico, PATHBUF, "%s\\Tunewrangler.exe,0", dir);
    // Each program's full path in quotes, a blank and %1 for the chosen file.
    for (int i = 0; i < COMMANDS; ++i)
        StrFormat(cmds[i], PATHBUF, "\"%s\\%s.exe\" %%1", dir, COMMAND_PROGRAMS[i]);
    for (int i = 0; i < DIR_VERBS; ++i)
        StrFormat(dirCmds[i], PATHBUF, DIR_VERB_ROWS[i].cmdFormat, dir);
}

// One write into w; the next slot. Out of line: at each of the rows' write
// sites a call takes fewer bytes than the three stores.
__attribute__((noinline)) static RegWrite* Put(RegWrite* w, const char* value, const char* data,
                                               unsigned owned)
{
    w->value = value;
    w->data = data;
    w->owned = owned;
    return w + 1;
}

unsigned ExtenWrites(const char* ext, const char* id, const char* dsc, const char* ico,
                     RegWrite* out)
{
    RegWrite* w = out;
    StrFormat(w->key, PATHBUF, ".%s", ext);
    w = Put(w, "", id, 0);
    StrCopy(w->key, id);
    w = Put(w, "", dsc, 0);
    if (ico) {
        StrFormat(w->key, PATHBUF, KEY_ICON, id);
        w = Put(w, "", ico, 0);
    }
    return unsigned(w - out);
}

// The verb's own key goes whole; the type's default verb is a shared value.
unsigned VerbWrites(const char* id, const char* nam, const char* cmd, bool df, RegWrite* out)
{
    RegWrite* w = out;
    unsigned owned = StrLen(StrFormat(w->key, PATHBUF, KEY_VERB, id, nam));
    StrAppend(w->key, KEY_COMMAND);
    w = Put(w, "", cmd, owned);
    if (df) {
        StrFormat(w->key, PATHBUF, KEY_SHELL, id);
        w = Put(w, "", nam, 0);
    }
    return unsigned(w - out);
}

// The command, then each supported type (typ: NUL-separated, ended by an
// empty string); Applications\<program>.exe is the product's own.
unsigned ApplWrites(const char* appNm, const char* cmdNm, const char* cmd, const char* typ,
                    RegWrite* out)
{
    RegWrite* w = out;
    unsigned owned = StrLen(StrFormat(w->key, PATHBUF, KEY_APP, appNm));
    StrFormat(w->key + owned, PATHBUF - owned, KEY_VERB KEY_COMMAND, "", cmdNm);
    w = Put(w, "", cmd, owned);
    for (; *typ && w < out + ROW_WRITES; typ += StrLen(typ) + 1) {
        StrFormat(w->key, PATHBUF, KEY_APP_TYPES, appNm);
        w = Put(w, typ, "", owned);
    }
    return unsigned(w - out);
}

unsigned DirVerbWrites(const char* id, const char* nam, const char* cmd, RegWrite* out)
{
    RegWrite* w = out;
    unsigned owned = StrLen(StrFormat(w->key, PATHBUF, KEY_DIR_VERB, id));
    w = Put(w, "", nam, owned);
    StrCopy(w->key, out->key);
    StrAppend(w->key, KEY_COMMAND);
    w = Put(w, "", cmd, owned);
    return unsigned(w - out);
}

namespace {
// The uninstaller's side of the walk: each row's writes, handed on one by one.
struct Lister {
    Registrations::Sink sink;
    void* ctx;
    void Out(const RegWrite* w, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            sink(w[i], ctx);
    }
    void Exten(const char* ext, const char* id, const char* dsc, const char* ico)
    {
        RegWrite w[ROW_WRITES];
        Out(w, ExtenWrites(ext, id, dsc, ico, w));
    }
    void Assoc(const char* id, const char* nam, const char* cmd, bool df)
    {
        RegWrite w[ROW_WRITES];
        Out(w, VerbWrites(id, nam, cmd, df, w));
    }
    void Appl(const char* appNm, const char* cmdNm, const char* cmd, const char* typ)
    {
        RegWrite w[ROW_WRITES];
        Out(w, ApplWrites(appNm, cmdNm, cmd, typ, w));
    }
    void DirAssoc(const char* id, const char* nam, const char* cmd)
    {
        RegWrite w[ROW_WRITES];
        Out(w, DirVerbWrites(id, nam, cmd, w));
    }
};
} // namespace

void Registrations::Each(Sink sink, void* ctx) const
{
    Lister list = {sink, ctx};
    Walk(list);
}

namespace {
struct Pick {
    unsigned want, seen;
    RegWrite* out;
};
void PickOne(const RegWrite& w, void* ctx)
{
    Pick* p = (Pick*)ctx;
    if (p->seen++ == p->want)
        *p->out = w;
}
} // namespace

bool Registrations::Nth(unsigned i, RegWrite* out) const
{
    Pick p = {i, 0, out};
    Each(PickOne, &p);
    return i < p.seen;
}
