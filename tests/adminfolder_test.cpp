// Folders only administrators change: the descriptors our programs give the
// folders they make, that no name that exists is ever used for the copy's
// folder, and which existing folders other users could change.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "setup/OpenToUsers.h"
#include "footprint/UninstallerCopy.h"
#include "sys/AdminFolder.h"

#include <sddl.h>

using namespace test;

namespace {

std::string Sddl(FolderDacl& d)
{
    char* sddl = 0;
    EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(
        &d.sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, 0));
    std::string s = sddl ? sddl : "";
    LocalFree(sddl);
    return s;
}

// Whether a folder with this descriptor (SDDL) would be refused; root: as a
// drive's root.
bool Open(const char* sddl, bool root = false)
{
    PSECURITY_DESCRIPTOR sd = 0;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, 0))
        << sddl;
    PSID owner = 0;
    PACL dacl = 0;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorOwner(sd, &owner, &defaulted);
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    bool open = OpenToUsers(owner, present ? dacl : 0, root);
    LocalFree(sd);
    return open;
}

} // namespace

TEST(FolderDacl, IsForSystemAndAdministratorsAndInheritsNothing)
{
    // Wine does not enforce DACLs: what can be shown is the descriptor itself.
    FolderDacl admins(false);
    ASSERT_TRUE(admins.ok);
    EXPECT_EQ(admins.sa.lpSecurityDescriptor, &admins.sd);
    EXPECT_FALSE(admins.sa.bInheritHandle);
    // P: protected from the parent's ACEs; OICI: files and folders inside
    // inherit it; FA: full access; SY, BA: SYSTEM, Administrators; no one else.
    EXPECT_EQ(Sddl(admins), "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    // As Program Files: Users read and execute (0x1200a9), nothing more.
    FolderDacl installed(true);
    ASSERT_TRUE(installed.ok);
    EXPECT_EQ(Sddl(installed), "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    EXPECT_FALSE(OpenToUsers(&installed.sids[1], (PACL)installed.acl)) << "ours passes our check";
}

TEST(OpenToUsers, RefusesWhatAnyUserCouldChangeOrRename)
{
    // The DACLs of Program Files and of the folders we make pass.
    EXPECT_FALSE(Open("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"));
    EXPECT_FALSE(Open("O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
                      "D:P(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"));
    EXPECT_FALSE(Open("O:SYD:(A;;FA;;;BA)(A;;0x1200a9;;;WD)"));
    // A new folder in a drive's root: Authenticated Users may modify it.
    EXPECT_TRUE(Open("O:BAD:(A;OICI;FA;;;BA)(A;OICIID;0x1301bf;;;AU)"));
    // Each right that lets a user plant, swap or rename a file, for each group.
    EXPECT_TRUE(Open("O:BAD:(A;;0x2;;;BU)"));  // write: add a file
    EXPECT_TRUE(Open("O:BAD:(A;;0x4;;;WD)"));  // append: add a folder
    EXPECT_TRUE(Open("O:BAD:(A;;SD;;;IU)"));   // delete
    EXPECT_TRUE(Open("O:BAD:(A;;0x40;;;AU)")); // delete a child
    EXPECT_TRUE(Open("O:BAD:(A;;WD;;;BU)"));   // change the DACL
    EXPECT_TRUE(Open("O:BAD:(A;;GA;;;WD)"));   // everything
    // Entries that give no such right here.
    EXPECT_FALSE(Open("O:BAD:(A;OICIIO;FA;;;BU)")) << "inherit-only: for what is inside";
    EXPECT_FALSE(Open("O:BAD:(D;;FA;;;WD)")) << "a deny entry";
    EXPECT_FALSE(Open("O:BAD:(A;;FA;;;S-1-5-21-1-2-3-1001)")) << "one other user: not every user";
    // An owner who may change the DACL at will; no DACL at all.
    EXPECT_TRUE(Open("O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)"));
    FolderDacl admins(false);
    EXPECT_TRUE(OpenToUsers(&admins.sids[1], 0)) << "a null DACL lets everyone in";
}

TEST(OpenToUsers, ADrivesRootCountsOnlyWhatTakesAwayWhatItHolds)
{
    // Windows' own C:\ lets Authenticated Users add folders (this folder only)
    // and modify what they add (inherit-only): no install would pass if that
    // counted, and none of it lets a user rename or replace Program Files.
    const char* windowsRoot = "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
                              "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
                              "(A;;0x4;;;AU)(A;OICIIO;SDGXGWGR;;;AU)";
    EXPECT_FALSE(Open(windowsRoot, true));
    EXPECT_TRUE(Open(windowsRoot)) << "as any other folder, adding a folder counts";
    // In a root, deleting a child, changing the DACL, taking ownership or full
    // control still do; so does an owner who is not trusted.
    EXPECT_TRUE(Open("O:BAD:(A;;0x40;;;AU)", true));
    EXPECT_TRUE(Open("O:BAD:(A;;WD;;;BU)", true));
    EXPECT_TRUE(Open("O:BAD:(A;;WO;;;WD)", true));
    EXPECT_TRUE(Open("O:BAD:(A;;GA;;;IU)", true));
    EXPECT_TRUE(Open("O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)", true));
    // A data drive's root where every user may add and change files, not
    // delete what others made: adding counts nowhere but below the root.
    EXPECT_FALSE(Open("O:BAD:(A;;0x1201bf;;;AU)(A;;SD;;;BU)", true));
    EXPECT_TRUE(Open("O:BAD:(A;;0x1201bf;;;AU)"));
}

TEST(AdminFolder, NeverUsesANameThatExistsAndHoldsItsOwn)
{
    ScratchDir base("adminfolder");
    // Planted beforehand, as another program of the user could: refused, untouched.
    ASSERT_TRUE(CreateDirectoryA((base / "UNPLANT-planted").c_str(), 0));
    WriteFile(base / "UNPLANT-planted\\UNPLANT.exe", "not ours");
    WriteFile(base / "UNPLANT-file", "a file of the name");
    {
        AdminFolder planted, file;
        EXPECT_FALSE(planted.Make(base.path().c_str(), "UNPLANT-planted"));
        EXPECT_FALSE(file.Make(base.path().c_str(), "UNPLANT-file"));
    }
    EXPECT_EQ(ReadFile(base / "UNPLANT-planted\\UNPLANT.exe"), "not ours");
    EXPECT_EQ(ReadFile(base / "UNPLANT-file"), "a file of the name");

    AdminFolder fresh, again;
    ASSERT_TRUE(fresh.Make(base.path().c_str(), "UNPLANT-fresh"));
    EXPECT_EQ(std::string(fresh.path), base / "UNPLANT-fresh");
    EXPECT_TRUE(IsDir(fresh.path));
    EXPECT_FALSE(again.Make(base.path().c_str(), "UNPLANT-fresh")) << "made twice";
    // Held without delete sharing: it cannot be moved away meanwhile.
    EXPECT_FALSE(MoveFileA(fresh.path, (base / "UNPLANT-moved").c_str()));
    fresh.Drop();
    EXPECT_FALSE(Exists(base / "UNPLANT-fresh"));
}

TEST(AdminFolder, DrawsItsNamesFromTheRandomSource)
{
    char a[32], b[32];
    AdminFolder::RandomName(a);
    AdminFolder::RandomName(b);
    EXPECT_STRNE(a, b);
    ASSERT_EQ(strlen(a), 24u) << a;
    EXPECT_EQ(std::string(a, 8), "UNPLANT-");
    EXPECT_EQ(strspn(a + 8, "0123456789abcdef"), 16u) << a;
}

// The uninstaller run with administrator rights is a copy no other user can
// swap: held sharing neither write nor delete; once let go it goes with its
// folder, read-only as the original was (a cautious user's attrib +r) or not.
TEST(UninstallerCopy, IsHeldAgainstChangesAndGoesWithItsFolderOnceLetGo)
{
    ScratchDir base("copy");
    std::string original = base / "UNPLANT.exe";
    WriteFile(original, "MZ the uninstaller");
    ASSERT_TRUE(SetFileAttributesA(original.c_str(), FILE_ATTRIBUTE_READONLY));
    AdminFolder folder;
    char copy[MAX_PATH];
    HANDLE held;
    ASSERT_EQ(CopyAndHold(original.c_str(), folder, copy, &held), 0u);
    EXPECT_EQ(ReadFile(copy), "MZ the uninstaller");
    EXPECT_EQ(std::string(copy), std::string(folder.path) + "\\UNPLANT.exe");
    HANDLE writer = CreateFileA(copy, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                                OPEN_EXISTING, 0, 0);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "a writer got in while it was held";
    EXPECT_FALSE(DeleteFileA(copy));

    std::string made = folder.path;
    CloseHandle(held);
    DropCopy(folder, copy);
    EXPECT_FALSE(Exists(copy));
    EXPECT_FALSE(Exists(made));
    EXPECT_TRUE(GetFileAttributesA(original.c_str()) & FILE_ATTRIBUTE_READONLY) << "the original's";
    SetFileAttributesA(original.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// An original gone meanwhile: its error, nothing held, and the folder made
// for it goes again; a copy never made (no folder) leaves nothing to drop.
TEST(UninstallerCopy, AMissingOriginalHoldsNothingAndLeavesNoFolder)
{
    ScratchDir base("copy");
    AdminFolder folder;
    char copy[MAX_PATH];
    HANDLE held;
    EXPECT_EQ(CopyAndHold((base / "gone.exe").c_str(), folder, copy, &held),
              (unsigned long)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(held, INVALID_HANDLE_VALUE);
    std::string made = folder.path;
    ASSERT_TRUE(IsDir(made));
    DropCopy(folder, copy);
    EXPECT_FALSE(Exists(made));

    AdminFolder none;
    DropCopy(none, (base / "gone.exe").c_str()); // ran where it lies: nothing to take
    WriteFile(base / "kept.exe", "kept");
    DropCopy(none, (base / "kept.exe").c_str());
    EXPECT_EQ(ReadFile(base / "kept.exe"), "kept");
}
