// What the uninstaller takes away: the members the installer recorded and
// nothing else of the folder, all of them or none when one is held, and
// every registration undone so that the classes are as before the install.
// Run as a later installer runs it ("shh"): no box on success, and neither
// its own file nor a copy of it is involved.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "footprint/Footprint.h"
#include "footprint/Previous.h"
#include "footprint/Registrations.h"
#include "setup/DeGlom.h"
#include "setup/SETUP.h"
#include "unplant/Unplant.h"

using namespace test;

namespace {

void DeleteKey(HKEY root, const char* key)
{
    RegDeleteTreeA(root, key);
    RegDeleteKeyA(root, key);
}

bool KeyExists(HKEY root, const std::string& key)
{
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h))
        return false;
    RegCloseKey(h);
    return true;
}

void SetString(HKEY root, const std::string& key, const std::string& name, const std::string& data,
               DWORD type = REG_SZ)
{
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0), ERROR_SUCCESS)
        << key;
    RegSetValueExA(h, name.c_str(), 0, type, (const BYTE*)data.c_str(), DWORD(data.size() + 1));
    RegCloseKey(h);
}

// The members record: each name with the DWORD under it, in the order listed.
std::vector<std::pair<std::string, DWORD>> Members()
{
    std::vector<std::pair<std::string, DWORD>> members;
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MEMBERS_KEY, 0, KEY_READ, &h))
        return members;
    char name[MAX_PATH];
    DWORD type, data, size, dataSize;
    for (DWORD i = 0;; ++i) {
        size = sizeof(name);
        dataSize = sizeof(data);
        data = 0;
        if (RegEnumValueA(h, i, name, &size, 0, &type, (BYTE*)&data, &dataSize))
            break;
        EXPECT_EQ(type, DWORD(REG_DWORD)) << name;
        members.emplace_back(name, data);
    }
    RegCloseKey(h);
    return members;
}

void Record(std::initializer_list<const char*> names)
{
    HKEY h;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, MEMBERS_KEY, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
    DWORD len = 1;
    for (const char* n : names)
        RegSetValueExA(h, n, 0, REG_DWORD, (const BYTE*)&len, 4);
    RegCloseKey(h);
}

// The files of a folder with their lengths (no folders).
std::map<std::string, DWORD> Listing(const std::string& folder)
{
    std::map<std::string, DWORD> files;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[fd.cFileName] = fd.nFileSizeLow;
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return files;
}

std::string ClassOf(HWND w)
{
    char buf[64] = "";
    GetClassNameA(w, buf, sizeof(buf));
    return buf;
}

std::string TextOf(HWND w)
{
    char buf[2048] = "";
    GetWindowTextA(w, buf, sizeof(buf));
    return buf;
}

BOOL CALLBACK FindBox(HWND w, LPARAM lp)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || ClassOf(w) != "#32770" ||
        TextOf(w) != "Remove Tunewrangler")
        return TRUE;
    *(HWND*)lp = w;
    return FALSE;
}

// The longest static text in a message box is its message.
BOOL CALLBACK Longest(HWND w, LPARAM lp)
{
    std::string* best = (std::string*)lp;
    std::string t = TextOf(w);
    if (ClassOf(w) == "Static" && t.size() > best->size())
        *best = t;
    return TRUE;
}

// Answers the uninstaller's boxes from another thread, in turn: keeps each
// box's message, runs the answer's action, presses its button. A box beyond
// the answers given is cancelled, so that a fault shows as a text too many
// rather than a test that never ends.
class Boxes {
public:
    struct Answer {
        int button;
        std::function<void()> before;
    };
    explicit Boxes(std::vector<Answer> answers)
        : answers_(std::move(answers)), thread_([this] { Work(); })
    {
    }
    ~Boxes() { Texts(); }
    // The messages of the boxes answered, once the uninstaller has returned.
    std::vector<std::string> Texts()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return texts_;
    }

private:
    void Work()
    {
        for (size_t i = 0; !stop_; ++i) {
            HWND box = 0;
            while (!stop_ && (EnumWindows(FindBox, (LPARAM)&box), !box))
                Sleep(50);
            if (!box)
                return;
            std::string text;
            EnumChildWindows(box, Longest, (LPARAM)&text);
            texts_.push_back(text);
            int button = IDCANCEL;
            if (i < answers_.size()) {
                if (answers_[i].before)
                    answers_[i].before();
                button = answers_[i].button;
            }
            PostMessageA(box, WM_COMMAND, button, 0);
            for (int t = 0; IsWindow(box) && t < 400; ++t)
                Sleep(25);
        }
    }

    std::vector<Answer> answers_;
    std::vector<std::string> texts_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

// An installed folder: recorded as the uninstall entry's install location.
class Uninstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        SetString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, VALUE_LOCATION, dir.path());
    }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        DeleteKey(HKEY_LOCAL_MACHINE, PRODUCT_KEY);
        DeleteKey(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
    }
    void Put(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            WriteFile(dir / n, std::string("the member ") + n);
    }

    ScratchDir dir{"unplant"};
};

// The installer records this archive's members and no earlier version's:
// each name with its length, as the archive was built from the folder.
TEST_F(Uninstall, TheInstallerRecordsThisArchivesMembersAlone)
{
    Record({"Oldtool.exe", "readme.txt"}); // an earlier version's, never uninstalled
    DeGlom::Verify();
    DeGlom::Record();
    std::map<std::string, DWORD> recorded;
    for (auto& m : Members())
        recorded[m.first] = m.second;
    std::map<std::string, DWORD> payload = Listing(GLOM_PAYLOAD_DIR);
    ASSERT_EQ(payload.size(), 4u) << GLOM_PAYLOAD_DIR;
    EXPECT_EQ(recorded, payload);
}

// Of the folder, exactly what the installer recorded goes: a user's file
// stays, even one named as an earlier version's member, and so do this
// program's own file and the folder; a member already gone is passed over,
// a read-only one goes all the same.
TEST_F(Uninstall, RemovesExactlyTheRecordedMembers)
{
    Record({"Oldtool.exe"});
    DeGlom::Verify();
    DeGlom::Record();
    Record({UNPLANT_EXE, "Gone.dll"}); // every archive carries the uninstaller
    for (auto& m : Listing(GLOM_PAYLOAD_DIR))
        ASSERT_TRUE(CopyFileA((std::string(GLOM_PAYLOAD_DIR) + "\\" + m.first).c_str(),
                              (dir / m.first).c_str(), FALSE))
            << m.first;
    SetFileAttributesA((dir / "readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    Put({UNPLANT_EXE, "Oldtool.exe", "my song.mid"});
    ASSERT_TRUE(CreateDirectoryA((dir / "Songs").c_str(), 0));
    WriteFile(dir / "Songs\\mine.mid", "MThd");

    Boxes none({});
    EXPECT_EQ(Unplant(SHH).Run(), int(UNPLANT_DONE));
    EXPECT_EQ(none.Texts(), std::vector<std::string>{});
    std::map<std::string, DWORD> left = Listing(dir.path());
    std::set<std::string> names;
    for (auto& f : left)
        names.insert(f.first);
    EXPECT_EQ(names, (std::set<std::string>{UNPLANT_EXE, "Oldtool.exe", "my song.mid"}));
    EXPECT_EQ(ReadFile(dir / "Songs\\mine.mid"), "MThd");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, MEMBERS_KEY));
    // No record left in it: the product key goes too (the entry stays, for
    // the later installer that ran this one to replace).
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, PRODUCT_KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
}

// The first pass only checks: a member held by a running program (here the
// one checked last, so that any removal while checking would show) stops the
// uninstall there, after a Cancel, with every member, the members record and
// the registrations in place.
TEST_F(Uninstall, AHeldMemberStopsTheCheckBeforeAnythingGoes)
{
    DeleteKey(HKEY_CLASSES_ROOT, ".mid");
    Previous::Keep(".mid", "");
    SetString(HKEY_CLASSES_ROOT, ".mid", "", "midfile");
    Record({"Tunewrangler.exe", "Fendrick.exe", "readme.txt", "version.txt"});
    Put({"Tunewrangler.exe", "Fendrick.exe", "readme.txt", "version.txt"});
    std::string held = Members().back().first; // checked last
    HANDLE h =
        CreateFileA((dir / held).c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Boxes boxes({{IDCANCEL, nullptr}, {IDOK, nullptr}});
    int rc = Unplant(SHH).Run();
    std::vector<std::string> texts = boxes.Texts();
    CloseHandle(h);

    EXPECT_EQ(rc, int(UNPLANT_NOT_REMOVED));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind(dir / held + " is in use.", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("Nothing was removed: " + (dir / held) + " is in use.", 0), 0u)
        << texts[1];
    EXPECT_EQ(Listing(dir.path()).size(), 4u) << "a member went before the check ended";
    EXPECT_EQ(Members().size(), 4u);
    EXPECT_EQ(RegRead(HKEY_CLASSES_ROOT, ".mid", "").data, "midfile");
    EXPECT_TRUE(RegRead(HKEY_LOCAL_MACHINE, PREVIOUS_KEY, ".mid|").present);
    DeleteKey(HKEY_CLASSES_ROOT, ".mid");
}

// Retry once the program has let go: the same member is checked again, and
// the uninstall goes on to the end.
TEST_F(Uninstall, RetryOnceTheHoldEndsRemovesEveryMember)
{
    Record({"Tunewrangler.exe", "Fendrick.exe", "readme.txt"});
    Put({"Tunewrangler.exe", "Fendrick.exe", "readme.txt", "my song.mid"});
    std::string held = Members().front().first;
    HANDLE h =
        CreateFileA((dir / held).c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Boxes boxes({{IDRETRY, [h] { CloseHandle(h); }}});
    int rc = Unplant(SHH).Run();
    std::vector<std::string> texts = boxes.Texts();

    EXPECT_EQ(rc, int(UNPLANT_DONE));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(dir / held + " is in use.", 0), 0u) << texts[0];
    std::map<std::string, DWORD> left = Listing(dir.path());
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(left.count("my song.mid"), 1u);
}

namespace {

// Every key and value below key, as "key\" and "key|value" -> type:bytes.
void Dump(const std::string& key, std::map<std::string, std::string>* out)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h))
        return;
    (*out)[key + "\\"] = "";
    char name[MAX_PATH];
    BYTE data[4096];
    DWORD type, size, dataSize;
    for (DWORD i = 0;; ++i) {
        size = sizeof(name);
        dataSize = sizeof(data);
        if (RegEnumValueA(h, i, name, &size, 0, &type, data, &dataSize))
            break;
        (*out)[key + "|" + name] = std::to_string(type) + ":" + std::string((char*)data, dataSize);
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        size = sizeof(name);
        if (RegEnumKeyExA(h, i, name, &size, 0, 0, 0, 0))
            break;
        subkeys.push_back(name);
    }
    RegCloseKey(h);
    for (auto& s : subkeys)
        Dump(key + "\\" + s, out);
}

// The types the product registers, and every key the install writes below.
const char* const TYPES[] = {".mid", ".kar",    ".rmi",    ".wav",    ".sf2",    ".dls",
                             ".mod", "midfile", "wavfile", "sf2file", "dlsfile", "modfile"};
const char* const SHARED[] = {"txtfile", "Applications", "Directory"};

std::map<std::string, std::string> Classes()
{
    std::map<std::string, std::string> all;
    for (const char* key : TYPES)
        Dump(key, &all);
    for (const char* key : SHARED)
        Dump(key, &all);
    return all;
}

// The product's types and its own keys in the shared ones.
void Unregister()
{
    for (const char* key : TYPES)
        DeleteKey(HKEY_CLASSES_ROOT, key);
    DeleteKey(HKEY_CLASSES_ROOT, "txtfile\\shell\\Play_with_Tunewrangler");
    for (const char* app : COMMAND_PROGRAMS)
        DeleteKey(HKEY_CLASSES_ROOT, (std::string("Applications\\") + app + ".exe").c_str());
    for (const DirVerbRow& v : DIR_VERB_ROWS)
        DeleteKey(HKEY_CLASSES_ROOT, (std::string("Directory\\shell\\") + v.id).c_str());
}

// What differs between two dumps, one line each.
std::string Diff(const std::map<std::string, std::string>& was,
                 const std::map<std::string, std::string>& is)
{
    std::string d;
    for (auto& w : was) {
        auto i = is.find(w.first);
        if (i == is.end())
            d += "gone: " + w.first + "\n";
        else if (i->second != w.second)
            d += "changed: " + w.first + "\n";
    }
    for (auto& i : is)
        if (!was.count(i.first))
            d += "left: " + i.first + "\n";
    return d;
}

} // namespace

// The uninstaller undoes the registrations the last write first: every key
// the install created is empty by its turn and goes, and every shared value
// the install overwrote holds its earlier data again.
TEST_F(Uninstall, PutsTheClassesBackAsTheyWere)
{
    Unregister();
    // Another program's types and verbs, which the install writes over or beside.
    SetString(HKEY_CLASSES_ROOT, ".mid", "", "OtherPlayer.mid");
    SetString(HKEY_CLASSES_ROOT, "midfile", "", "MIDI Sequence");
    SetString(HKEY_CLASSES_ROOT, "midfile\\shell", "", "open");
    SetString(HKEY_CLASSES_ROOT, "midfile\\shell\\open\\command", "", "other.exe %1");
    SetString(HKEY_CLASSES_ROOT, ".wav", "", "wavfile");
    SetString(HKEY_CLASSES_ROOT, "wavfile\\DefaultIcon", "", "%SystemRoot%\\other.dll,-2",
              REG_EXPAND_SZ);
    std::map<std::string, std::string> before = Classes();

    SETUP::Associate(dir.path().c_str());
    ASSERT_NE(Diff(before, Classes()), "");
    Boxes none({});
    EXPECT_EQ(Unplant(SHH).Run(), int(UNPLANT_DONE));
    EXPECT_EQ(none.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Diff(before, Classes()), "");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, PREVIOUS_KEY));

    Unregister();
}

namespace {
void Collect(const RegWrite& w, void* ctx)
{
    ((std::vector<RegWrite>*)ctx)->push_back(w);
}
} // namespace

// The uninstaller reaches the writes one at a time, by index: write i is the
// installer's i-th, and there is none past the last.
TEST(Registrations, NthIsTheWriteOfThatIndex)
{
    ::Registrations regs("D:\\Apps\\Tunewrangler");
    std::vector<RegWrite> all;
    regs.Each(Collect, &all);
    ASSERT_GT(all.size(), 1u);
    for (unsigned i = 0; i < all.size(); ++i) {
        RegWrite w;
        ASSERT_TRUE(regs.Nth(i, &w)) << i;
        EXPECT_STREQ(w.key, all[i].key) << i;
        EXPECT_STREQ(w.value, all[i].value) << i;
        EXPECT_STREQ(w.data, all[i].data) << i;
        EXPECT_EQ(w.owned, all[i].owned) << i;
    }
    RegWrite past;
    EXPECT_FALSE(regs.Nth(unsigned(all.size()), &past));
    EXPECT_FALSE(regs.Nth(unsigned(all.size()) + 7, &past));
}

// The copy's own command line is "finish <handle> <whole path>": any other
// (typed by hand, cut short, a relative path) takes nothing, whatever the
// path names; an empty one would count the original as gone and take the
// entry.
TEST(Finish, TakesNothingForACommandLineNotItsOwn)
{
    ScratchDir dir("finish");
    std::string original = dir / "UNPLANT.exe";
    WriteFile(original, "the original");
    SetString(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, VALUE_LOCATION, dir.path());
    HANDLE ended = CreateEventA(0, TRUE, TRUE, 0); // as an original that has ended
    char h[16];
    snprintf(h, sizeof(h), "%x", (unsigned)(UINT_PTR)ended);
    std::string handle = h;
    for (const std::string& tail :
         {std::string(), std::string("   "), "0 " + original, handle, handle + " ",
          handle + " relative\\UNPLANT.exe", handle + " C:", handle + " " + original.substr(2),
          handle + " C:\\" + std::string(MAX_PATH, 'x')})
        EXPECT_EQ(Unplant::Finish(tail.c_str()), int(UNPLANT_NOT_REMOVED)) << "[" << tail << "]";
    EXPECT_EQ(ReadFile(original), "the original");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY)) << "the entry was taken";
    CloseHandle(ended);
    DeleteKey(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
}

// What a later installer's staging recorded of its folders keeps the product
// key when the earlier uninstaller ("shh") takes its own records.
TEST_F(Uninstall, AMadeRecordKeepsTheProductKey)
{
    SetString(HKEY_LOCAL_MACHINE, MADE_KEY, "C:\\Music", "");
    Boxes none({});
    EXPECT_EQ(Unplant(SHH).Run(), int(UNPLANT_DONE));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, MADE_KEY));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, MEMBERS_KEY));
}

namespace {
std::vector<std::string> onTheWay;
void Collect(const char* folder)
{
    onTheWay.push_back(folder);
}
} // namespace

// Of the folders made for the staging folder, the deepest two are that
// folder and the install directory: only those above it are on the way.
TEST(MadeOnTheWay, AreTheFoldersAboveTheInstallDirectory)
{
    const char* dir = "C:\\A\\B\\C\\Tunewrangler";
    for (unsigned made : {0u, 1u, 2u}) {
        onTheWay.clear();
        DeGlom::OnTheWay(dir, made, Collect);
        EXPECT_EQ(onTheWay, std::vector<std::string>{}) << made;
    }
    onTheWay.clear();
    DeGlom::OnTheWay(dir, 4, Collect);
    EXPECT_EQ(onTheWay, (std::vector<std::string>{"C:\\A\\B\\C", "C:\\A\\B"}));
}
