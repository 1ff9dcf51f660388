// The earlier states of shared HKEY_CLASSES_ROOT values: what Keep records
// before the install's first write, and what Undo puts back, removes or
// leaves. The keys are the tests' own, so that no real type is touched.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "footprint/Footprint.h"
#include "footprint/Previous.h"

using namespace test;

namespace {

const char BASE[] = "TunewranglerTest.type";     // exists before each install
const char FRESH[] = "TunewranglerTest.unheard"; // does not

void SetRaw(const std::string& key, const std::string& name, DWORD type, const std::string& bytes)
{
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0),
              ERROR_SUCCESS)
        << key;
    RegSetValueExA(h, name.c_str(), 0, type, (const BYTE*)bytes.data(), DWORD(bytes.size()));
    RegCloseKey(h);
}

// A string value as the registry stores it: with its NUL.
void Set(const std::string& key, const std::string& name, const std::string& data,
         DWORD type = REG_SZ)
{
    SetRaw(key, name, type, std::string(data.c_str(), data.size() + 1));
}

void Unset(const std::string& key, const std::string& name)
{
    HKEY h;
    if (!RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_SET_VALUE, &h)) {
        RegDeleteValueA(h, name.c_str());
        RegCloseKey(h);
    }
}

RegValue Read(const std::string& key, const std::string& name)
{
    return RegRead(HKEY_CLASSES_ROOT, key, name);
}

bool KeyExists(const std::string& key)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h))
        return false;
    RegCloseKey(h);
    return true;
}

RegValue Record(const std::string& key, const std::string& name)
{
    return RegRead(HKEY_LOCAL_MACHINE, PREVIOUS_KEY, key + "|" + name);
}

// A string with its NUL, as the registry stores a string value.
std::string Sz(const std::string& s)
{
    return std::string(s.c_str(), s.size() + 1);
}

// What the installer does for each value: the earlier state kept, then written.
void Install(const std::string& key, const std::string& name, const std::string& data)
{
    Previous::Keep(key.c_str(), name.c_str());
    Set(key, name, data);
}

// The registrations' description of that write; data must outlive it.
RegWrite Write(const std::string& key, const char* name, const char* data, unsigned owned = 0)
{
    RegWrite w;
    strcpy(w.key, key.c_str());
    w.value = name;
    w.data = data;
    w.owned = owned;
    return w;
}

void Undo(const std::string& key, const char* name, const char* data, unsigned owned = 0)
{
    Previous::Undo(Write(key, name, data, owned));
}

const char OURS[] = "\"D:\\Apps\\Tunewrangler\\Tunewrangler.exe\" %1";

} // namespace

class PreviousValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        Set(BASE, "", "a type of another program's");
    }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, BASE);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, BASE);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, FRESH);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, FRESH);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, PREVIOUS_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, PREVIOUS_KEY);
    }
};

// Kept: 'v', the type in four little-endian bytes, the data as stored; and
// put back exactly, whatever the type.
TEST_F(PreviousValues, AnEarlierValueComesBackWithItsTypeAndBytes)
{
    struct {
        const char* name;
        DWORD type;
        std::string bytes;
    } earlier[] = {
        {"", REG_EXPAND_SZ, Sz("%SystemRoot%\\system32\\other.dll,-3")},
        {".mid", REG_BINARY, std::string("\x01\0\xff\0\x7f", 5)}, // no terminator, inner NULs
        {"Flags", REG_DWORD, std::string("\x04\x03\x02\x01", 4)},
        {"Empty", REG_SZ, std::string()},
    };
    std::string key = std::string(BASE) + "\\DefaultIcon";
    for (auto& e : earlier)
        SetRaw(key, e.name, e.type, e.bytes);
    for (auto& e : earlier) {
        Install(key, e.name, OURS);
        RegValue rec = Record(key, e.name);
        ASSERT_TRUE(rec.present) << e.name;
        EXPECT_EQ(rec.type, DWORD(REG_BINARY));
        std::string type((const char*)&e.type, 4);
        EXPECT_EQ(rec.bytes, "v" + type + e.bytes) << e.name;
    }
    for (auto& e : earlier) {
        EXPECT_EQ(Read(key, e.name).data, OURS) << "the install wrote " << e.name;
        Undo(key, e.name, OURS);
        RegValue back = RegRead(HKEY_CLASSES_ROOT, key, e.name);
        EXPECT_EQ(back.type, e.type) << e.name;
        EXPECT_EQ(back.bytes, e.bytes) << e.name;
    }
}

TEST_F(PreviousValues, AValueThatWasAbsentGoesAndAnExistingKeyStays)
{
    Install(BASE, "Sub", "description of ours");
    EXPECT_EQ(Record(BASE, "Sub").bytes, std::string("a\0", 2)) << "absent, no key missing";
    Undo(BASE, "Sub", "description of ours");
    EXPECT_FALSE(Read(BASE, "Sub").present);
    EXPECT_TRUE(KeyExists(BASE));
    EXPECT_EQ(Read(BASE, "").data, "a type of another program's") << "its other value";
}

// The record counts the key's components that the write created: those go
// again, the deepest first, and what existed before stays.
TEST_F(PreviousValues, TheKeysTheInstallCreatedGoAndNoMore)
{
    std::string two = std::string(BASE) + "\\shell\\open";
    Install(two, "", OURS);
    EXPECT_EQ(Record(two, "").bytes, "a\x02");
    std::string three = std::string(FRESH) + "\\shell\\open";
    Install(three, "", OURS);
    EXPECT_EQ(Record(three, "").bytes, "a\x03") << "down to the root of the classes";

    Undo(two, "", OURS);
    EXPECT_FALSE(KeyExists(std::string(BASE) + "\\shell"));
    EXPECT_TRUE(KeyExists(BASE));
    EXPECT_EQ(Read(BASE, "").data, "a type of another program's");
    Undo(three, "", OURS);
    EXPECT_FALSE(KeyExists(FRESH));
}

// A key created by the install that something else has written into since
// (a value, a key below) is kept, with every key above it.
TEST_F(PreviousValues, ACreatedKeyThatGainedAnythingElseStays)
{
    std::string verb = std::string(FRESH) + "\\shell\\open";
    std::string command = verb + "\\command";
    Install(command, "", OURS);
    Set(verb, "MUIVerb", "another program's text");
    Undo(command, "", OURS);
    EXPECT_FALSE(KeyExists(command));
    EXPECT_EQ(Read(verb, "MUIVerb").data, "another program's text");

    Install(std::string(FRESH) + "\\DefaultIcon", "", OURS);
    Set(std::string(FRESH) + "\\DefaultIcon\\Sizes", "", "another program's key");
    Undo(std::string(FRESH) + "\\DefaultIcon", "", OURS);
    EXPECT_FALSE(Read(std::string(FRESH) + "\\DefaultIcon", "").present);
    EXPECT_TRUE(KeyExists(std::string(FRESH) + "\\DefaultIcon\\Sizes"));
}

// Several values in one created key (the supported types): the key goes with
// the last of them undone, not before.
TEST_F(PreviousValues, EachValueOfAKeyHasItsOwnRecord)
{
    std::string types = std::string(FRESH) + "\\SupportedTypes";
    Previous::Keep(types.c_str(), ".mid");
    Previous::Keep(types.c_str(), ".kar");
    Set(types, ".mid", "");
    Set(types, ".kar", "");
    Undo(types, ".kar", "");
    EXPECT_FALSE(Read(types, ".kar").present);
    EXPECT_TRUE(Read(types, ".mid").present) << "undoing one value took another";
    Undo(types, ".mid", "");
    EXPECT_FALSE(KeyExists(FRESH));
}

// A second write of the same value, or an install over one whose uninstaller
// never ran, must not record the install's own data as the earlier state.
TEST_F(PreviousValues, ASecondKeepKeepsTheFirstState)
{
    std::string key = std::string(BASE) + "\\DefaultIcon";
    Set(key, "", "other.dll,1");
    Install(key, "", OURS);
    Install(key, "", OURS);
    Install(FRESH, "", "midi file");
    Install(FRESH, "", "midi file");
    Undo(key, "", OURS);
    EXPECT_EQ(Read(key, "").data, "other.dll,1");
    Undo(FRESH, "", "midi file");
    EXPECT_FALSE(KeyExists(FRESH));
}

// Only a value that still holds, byte for byte, the string the install wrote
// is the install's to undo; anything written over it since is the user's.
TEST_F(PreviousValues, AValueChangedSinceTheInstallIsLeftAsItIs)
{
    struct {
        const char* why;
        DWORD type;
        std::string now;
        bool ours;
    } cases[] = {
        {"as written", REG_SZ, OURS, true},
        {"the same text, expandable", REG_EXPAND_SZ, OURS, true},
        {"another program's", REG_SZ, "\"C:\\Other\\other.exe\" %1", false},
        {"ours and more", REG_SZ, std::string(OURS) + " /x", false},
        {"a part of ours", REG_SZ, std::string(OURS).substr(0, 20), false},
        {"empty", REG_SZ, "", false},
        {"the same bytes, binary", REG_BINARY, OURS, false},
    };
    std::string had = std::string(BASE) + "\\had";
    std::string hadNot = std::string(BASE) + "\\hadNot";
    for (auto& c : cases) {
        Clean();
        Set(had, "", "the earlier one");
        Install(had, "", OURS);
        Install(hadNot, "", OURS);
        Set(had, "", c.now, c.type);
        Set(hadNot, "", c.now, c.type);
        Undo(had, "", OURS);
        Undo(hadNot, "", OURS);
        EXPECT_EQ(Read(had, "").data, c.ours ? "the earlier one" : c.now) << c.why;
        EXPECT_EQ(Read(hadNot, "").present, !c.ours) << c.why;
        if (!c.ours)
            EXPECT_EQ(Read(hadNot, "").data, c.now) << c.why;
    }
}

// Up to KEEP_MAX bytes are kept; an earlier value longer than that is not,
// and the value is then never put back nor removed.
TEST_F(PreviousValues, AnEarlierValueTooLongToKeepIsLeftAsTheInstallWroteIt)
{
    std::string fits(Previous::KEEP_MAX - 1, 'f'); // with its NUL: KEEP_MAX bytes
    std::string over(Previous::KEEP_MAX, 'o');
    Set(BASE, "fits", fits);
    Set(BASE, "over", over);
    Install(BASE, "fits", OURS);
    Install(BASE, "over", OURS);
    EXPECT_EQ(Record(BASE, "fits").bytes.size(), 5u + Previous::KEEP_MAX);
    EXPECT_EQ(Record(BASE, "over").bytes, "x");
    Undo(BASE, "fits", OURS);
    Undo(BASE, "over", OURS);
    EXPECT_EQ(Read(BASE, "fits").data, fits);
    EXPECT_EQ(Read(BASE, "over").data, OURS);
}

// A write the install did not make (no record: the value was never reached,
// or another installation wrote it) is not undone, even with our data in it.
TEST_F(PreviousValues, AWriteWithoutARecordIsLeftAlone)
{
    std::string verb = std::string(BASE) + "\\shell\\Play_with_Tunewrangler";
    Set(verb + "\\command", "", OURS);
    Set(BASE, "Desc", "ours too");
    Undo(verb + "\\command", "", OURS, unsigned(verb.size()));
    Undo(BASE, "Desc", "ours too");
    EXPECT_EQ(Read(verb + "\\command", "").data, OURS);
    EXPECT_EQ(Read(BASE, "Desc").data, "ours too");
}

// A key named after the product (a verb, Applications\<program>.exe) goes
// whole, with whatever else it holds, unless another program has since put
// its own command in it; the shared keys above it stay.
TEST_F(PreviousValues, AKeyWithTheProductsOwnNameGoesWhole)
{
    std::string shell = std::string(BASE) + "\\shell";
    std::string verb = shell + "\\Play_with_Tunewrangler";
    std::string command = verb + "\\command";
    unsigned owned = unsigned(verb.size());
    struct {
        const char* why;
        bool commandThen; // the command value there at the uninstall
        const char* data;
        bool gone;
    } cases[] = {
        {"still ours", true, OURS, true},
        {"its command deleted", false, "", true},
        {"another program's command", true, "\"C:\\Other\\other.exe\" %1", false},
    };
    for (auto& c : cases) {
        Clean();
        Set(BASE, "", "a type of another program's");
        Set(shell + "\\open\\command", "", "other.exe %1");
        Set(shell, "", "open");
        Install(command, "", OURS);
        Set(verb, "Icon", "a value the install did not write");
        Set(verb + "\\DropTarget", "Clsid", "{00000000-0000-0000-0000-000000000000}");
        if (c.commandThen)
            Set(command, "", c.data);
        else
            Unset(command, "");
        Undo(command, "", OURS, owned);
        EXPECT_EQ(KeyExists(verb), !c.gone) << c.why;
        if (!c.gone)
            EXPECT_EQ(Read(command, "").data, c.data) << c.why;
        EXPECT_EQ(Read(shell, "").data, "open") << c.why;
        EXPECT_EQ(Read(shell + "\\open\\command", "").data, "other.exe %1") << c.why;
    }
}
