// The folders an install made on the way to its install directory: which
// of them the uninstall takes, and which it keeps recorded for a later run.
#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "footprint/Footprint.h"
#include "footprint/Made.h"

using namespace test;

class MadeFolders : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, MADE_KEY); }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, MADE_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, MADE_KEY);
    }

    // Makes each folder below base, recording it first as the install does.
    void Make(std::initializer_list<const char*> folders)
    {
        for (const char* f : folders) {
            Made::Record((base / f).c_str());
            ASSERT_TRUE(CreateDirectoryA((base / f).c_str(), 0)) << f;
        }
    }
    // The recorded folders, as names below base.
    std::set<std::string> Recorded()
    {
        std::set<std::string> names;
        HKEY h;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MADE_KEY, 0, KEY_READ, &h))
            return names;
        char name[MAX_PATH];
        for (DWORD i = 0, size = sizeof(name); !RegEnumValueA(h, i, name, &size, 0, 0, 0, 0);
             ++i, size = sizeof(name)) {
            std::string n = name;
            EXPECT_EQ(n.rfind(base.path() + "\\", 0), 0u) << n;
            names.insert(n.substr(base.path().size() + 1));
        }
        RegCloseKey(h);
        return names;
    }

    ScratchDir base{"made"};
};

// Recorded the parent first, each folder is taken only once the one below
// it has gone: a pass per level.
TEST_F(MadeFolders, EmptyFoldersGoTheDeepestFirstInWhateverOrderRecorded)
{
    Make({"Music", "Music\\Tools", "Music\\Tools\\Midi"});
    Made::Record((base / "Songs\\Old").c_str()); // recorded the deepest first, as the
    Made::Record((base / "Songs").c_str());      // install records on its way up
    ASSERT_TRUE(CreateDirectoryA((base / "Songs").c_str(), 0));
    ASSERT_TRUE(CreateDirectoryA((base / "Songs\\Old").c_str(), 0));
    Made::Unmake();
    EXPECT_FALSE(Exists(base / "Music"));
    EXPECT_FALSE(Exists(base / "Songs"));
    EXPECT_TRUE(IsDir(base.path())) << "not recorded: not made by the install";
    EXPECT_EQ(Recorded(), std::set<std::string>{});
}

// A user's file keeps its folder and every folder above it, and those stay
// recorded: once the file is gone, a later uninstall takes them.
TEST_F(MadeFolders, AUsersFileKeepsItsFolderAndEveryFolderAbove)
{
    Make({"Music", "Music\\Tools", "Music\\Tools\\Midi", "Music\\Tools\\Empty", "Music\\Other"});
    WriteFile(base / "Music\\Tools\\Midi\\my song.mid", "MThd");
    Made::Unmake();
    EXPECT_EQ(ReadFile(base / "Music\\Tools\\Midi\\my song.mid"), "MThd");
    EXPECT_FALSE(Exists(base / "Music\\Tools\\Empty"));
    EXPECT_FALSE(Exists(base / "Music\\Other"));
    EXPECT_EQ(Recorded(), (std::set<std::string>{"Music", "Music\\Tools", "Music\\Tools\\Midi"}));

    DeleteFileA((base / "Music\\Tools\\Midi\\my song.mid").c_str());
    Made::Unmake();
    EXPECT_FALSE(Exists(base / "Music"));
    EXPECT_EQ(Recorded(), std::set<std::string>{});
}

// Folders already gone (taken by hand, or their parent was) are forgotten,
// every one of them in a single run, and a standing one among them stays.
TEST_F(MadeFolders, FoldersAlreadyGoneAreAllForgotten)
{
    Make({"Kept"});
    WriteFile(base / "Kept\\notes.txt", "mine");
    for (const char* gone : {"Gone1", "Gone2", "Missing\\Below", "Gone3"})
        Made::Record((base / gone).c_str());
    Made::Unmake();
    EXPECT_EQ(Recorded(), std::set<std::string>{"Kept"});
    EXPECT_EQ(ReadFile(base / "Kept\\notes.txt"), "mine");
}

// A name the install recorded where a file stands now is no folder to take
// and is not gone: it stays, and stays recorded.
TEST_F(MadeFolders, AFileWhereARecordedFolderWasStays)
{
    Made::Record((base / "Music").c_str());
    WriteFile(base / "Music", "a file of the user's");
    Made::Unmake();
    EXPECT_EQ(ReadFile(base / "Music"), "a file of the user's");
    EXPECT_EQ(Recorded(), std::set<std::string>{"Music"});
}

// A record with nothing left in it is no record at all: a cancelled move,
// whose folders are taken back, leaves no key behind.
TEST_F(MadeFolders, AnEmptyRecordLeavesNoKey)
{
    Make({"Music", "Music\\Tunewrangler"});
    Made::Unmake();
    EXPECT_FALSE(Exists(base / "Music"));
    HKEY h;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, MADE_KEY, 0, KEY_READ, &h), ERROR_SUCCESS);
    Make({"Kept"});
    WriteFile(base / "Kept\\notes.txt", "mine");
    Made::Unmake();
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, MADE_KEY, 0, KEY_READ, &h), ERROR_SUCCESS)
        << "a folder still standing keeps its record";
    RegCloseKey(h);
}

// What the install takes out of the record while its entry names an
// uninstaller not yet in place: the folders stand; the last one forgotten
// takes the record, and the product key too once nothing else is in it.
TEST_F(MadeFolders, ForgottenFoldersStandAndTheLastTakesAnEmptyProductKey)
{
    auto exists = [](const char* key) {
        HKEY h;
        bool found = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) == ERROR_SUCCESS;
        if (found)
            RegCloseKey(h);
        return found;
    };
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, PRODUCT_KEY);
    Make({"Music", "Music\\Tunewrangler"});
    Made::Forget((base / "Music\\Tunewrangler").c_str());
    EXPECT_TRUE(IsDir(base / "Music\\Tunewrangler"));
    EXPECT_EQ(Recorded(), std::set<std::string>{"Music"});

    HKEY members;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, MEMBERS_KEY, &members), ERROR_SUCCESS);
    RegCloseKey(members);
    Made::Forget((base / "Music").c_str());
    EXPECT_TRUE(IsDir(base / "Music"));
    EXPECT_FALSE(exists(MADE_KEY));
    EXPECT_TRUE(exists(MEMBERS_KEY)) << "another record keeps the product key";

    RegDeleteKeyA(HKEY_LOCAL_MACHINE, MEMBERS_KEY);
    Made::Record((base / "Music").c_str());
    Made::Forget((base / "Music").c_str());
    EXPECT_FALSE(exists(PRODUCT_KEY));
}
