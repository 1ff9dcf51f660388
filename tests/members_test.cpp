// What both programs agree on beside the uninstall entry: the members record
// the uninstaller removes by, and the Start Menu folder both find the links in.
#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "footprint/Footprint.h"
#include "footprint/Members.h"
#include "footprint/StartMenu.h"
#include "sys/Str.h"

#include <shlobj.h>

using namespace test;

class MembersRecord : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, MEMBERS_KEY); }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, MEMBERS_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, MEMBERS_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, PRODUCT_KEY); // when nothing else is in it
    }
    std::set<std::string> Listed()
    {
        std::set<std::string> names;
        Members::List list;
        char name[PATHBUF];
        for (unsigned i = 0; list.Name(i, name); ++i)
            names.insert(name);
        return names;
    }
};

// An earlier version's names, left by an uninstaller that did not run, would
// make the new uninstaller delete a user's file of that name: a new record
// holds this archive's members alone, each with its length.
TEST_F(MembersRecord, ANewRecordHoldsThisArchivesMembersAlone)
{
    {
        Members::Record earlier;
        earlier.Add("Tunewrangler.exe", 10);
        earlier.Add("OldTool.exe", 20);
    }
    {
        Members::Record now;
        now.Add("Tunewrangler.exe", 30);
        now.Add("version.txt", 8);
        now.Flush();
    }
    EXPECT_EQ(Listed(), (std::set<std::string>{"Tunewrangler.exe", "version.txt"}));
    DWORD len = 0, size = sizeof(len), type = 0;
    ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, MEMBERS_KEY, "Tunewrangler.exe", RRF_RT_REG_DWORD,
                           &type, &len, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(len, 30u);
}

TEST_F(MembersRecord, ForgottenItListsNothingAndLeavesNoKey)
{
    {
        Members::Record r;
        r.Add("Tunewrangler.exe", 1);
    }
    Members::Forget();
    EXPECT_TRUE(Listed().empty());
    HKEY h;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, MEMBERS_KEY, 0, KEY_READ, &h), ERROR_SUCCESS);
}

// Both programs name the same folder, and neither makes nor looks for links
// where the longest link's file name would not fit.
TEST(StartMenu, TheFolderIsTheProgramsFolderAndTheProductsName)
{
    char folder[PATHBUF], programs[PATHBUF];
    ASSERT_TRUE(StartMenuFolder(folder));
    ASSERT_EQ(SHGetFolderPathA(0, CSIDL_COMMON_PROGRAMS, 0, SHGFP_TYPE_CURRENT, programs), S_OK);
    EXPECT_EQ(std::string(folder), std::string(programs) + "\\Tunewrangler");
    EXPECT_TRUE(StartMenuRoom(folder));
}

TEST(StartMenu, RoomForTheLongestLinkIsCountedToTheLastCharacter)
{
    std::string longest = std::string("\\") + HOME_LINK;
    ASSERT_EQ(longest.size(), unsigned(START_LINK_ROOM)) << "the room is the longest link's name";
    for (const char* program : SHORTCUT_PROGRAMS)
        EXPECT_LE(std::string("\\").size() + strlen(program) + 4, unsigned(START_LINK_ROOM))
            << program << ".lnk";
    std::string fits(PATHBUF - 1 - START_LINK_ROOM, 'x');
    EXPECT_TRUE(StartMenuRoom(fits.c_str()));
    EXPECT_FALSE(StartMenuRoom((fits + "x").c_str()));
}
