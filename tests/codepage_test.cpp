// Paths in the double-byte code pages of Windows in Japanese, Chinese and
// Korean, where a character's second byte can be that of "\", "|" or a
// letter. Run once under each code page (CTest sets LC_ALL, from which Wine
// takes it, and TW_CODEPAGE, the page that must result).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <algorithm>
#include <vector>
#include <string>

#include "TestSupport.h"
#include "footprint/Footprint.h"
#include "footprint/Made.h"
#include "setup/InstallDir.h"
#include "setup/SETUP.h"
#include "sys/File.h"
#include "sys/Reg.h"
#include "sys/Str.h"

using namespace test;

namespace {

// A two-byte character of the ANSI code page whose second byte is trail, or
// "" when the page has none (code page 949 has no second byte "\" or "|").
std::string WithSecond(unsigned char trail)
{
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        char c[3] = {(char)lead, (char)trail, 0};
        WCHAR w[2];
        if (IsDBCSLeadByte((BYTE)lead) &&
            MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c, 2, w, 2) == 1)
            return c;
    }
    return "";
}

class CodePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without its locale Wine falls back to a Western page, where every
        // test here would pass for the wrong reason.
        const char* want = getenv("TW_CODEPAGE");
        ASSERT_TRUE(want) << "TW_CODEPAGE is not set";
        ASSERT_EQ(GetACP(), (UINT)atoi(want))
            << "LC_ALL=" << (getenv("LC_ALL") ? getenv("LC_ALL") : "");
        slash = WithSecond('\\');
        bar = WithSecond('|');
        upper = WithSecond('A');
        lower = WithSecond('a');
        ASSERT_FALSE(upper.empty());
        ASSERT_FALSE(lower.empty());
        ASSERT_EQ(upper[0], lower[0]) << "one lead byte, seconds A and a";
        // 932, 936 and 950 have both; 949 neither.
        ASSERT_EQ(slash.empty(), GetACP() == 949);
        ASSERT_EQ(bar.empty(), GetACP() == 949);
    }
    // The characters of the names below: a second byte "\" where the page
    // has one, else a letter.
    std::string Slash() const { return slash.empty() ? upper : slash; }
    std::string Bar() const { return bar.empty() ? lower : bar; }

    std::string slash, bar, upper, lower;
};

TEST_F(CodePage, PathUpAndPathLastCutOnlyAtARealSeparator)
{
    // C:\<a>\x<s> : the last byte is a second byte, not a separator.
    std::string dir = "C:\\" + upper + "\\x" + Slash();
    char p[PATHBUF];
    strcpy(p, dir.c_str());
    EXPECT_EQ(std::string(PathUp(p)), "C:\\" + upper);
    EXPECT_EQ(std::string(PathUp(p)), "C:");

    strcpy(p, (dir + "\\" + Slash() + "y").c_str());
    EXPECT_EQ(std::string(PathUp(p)), dir);

    char last[PATHBUF];
    EXPECT_EQ(std::string(PathLast(dir.c_str(), last)), "x" + Slash());
    EXPECT_EQ(std::string(PathLast((Slash() + "z").c_str(), last)), Slash() + "z")
        << "no separator after the first character";
}

TEST_F(CodePage, FindLastAndSuffixSeeWholeCharacters)
{
    std::string s = "C:\\" + Bar() + Slash();
    EXPECT_EQ(StrFind(s.c_str() + 3, '\\'), nullptr);
    EXPECT_EQ(StrFind(s.c_str() + 3, '|'), nullptr);
    std::string withBar = s + "|";
    EXPECT_EQ(StrFind(withBar.c_str(), '|'), withBar.c_str() + s.size());

    EXPECT_EQ(*StrLast(s.c_str()), Slash()[0]) << "the last character starts at its first byte";
    const char* empty = "";
    EXPECT_EQ(StrLast(empty), empty);

    // "C:\<s>Tunewrangler" does not end in "\Tunewrangler": its "\" is a second byte.
    std::string glued = "C:\\" + Slash() + "Tunewrangler";
    if (!slash.empty())
        EXPECT_EQ(StrEndsI(glued.c_str(), "\\Tunewrangler"), nullptr);
    std::string apart = "C:\\" + Slash() + "\\TUNEWRANGLER";
    EXPECT_EQ(StrEndsI(apart.c_str(), "\\Tunewrangler"), apart.c_str() + apart.size() - 13);

    char trim[PATHBUF];
    strcpy(trim, ("C:\\x" + Slash() + "\\\\").c_str());
    EXPECT_EQ(std::string(PathTrim(trim)), "C:\\x" + Slash());
    EXPECT_EQ(std::string(PathTrim(trim)), "C:\\x" + Slash()) << "its second byte stays";
}

TEST_F(CodePage, CaseFoldsSingleByteLettersOnly)
{
    // Two characters that differ only in a second byte "A" and "a".
    EXPECT_NE(StrCompareI(("C:\\" + upper).c_str(), ("C:\\" + lower).c_str()), 0);
    EXPECT_NE(StrCompareNI(upper.c_str(), lower.c_str(), 2), 0);
    // Folding goes on after a two-byte character.
    EXPECT_EQ(StrCompareI((upper + "ABC").c_str(), (upper + "abc").c_str()), 0);
    EXPECT_EQ(StrCompareI(("X" + upper + "q").c_str(), ("x" + upper + "Q").c_str()), 0);
}

TEST_F(CodePage, PathMakeMakesEachFolderByItsWholeName)
{
    ScratchDir scratch("cp");
    std::string top = scratch / ("a" + Slash());
    std::string deep = top + "\\" + Bar() + "b\\" + Slash();
    unsigned made = 0;
    ASSERT_EQ(File::PathMake(deep.c_str(), &made), 0u);
    EXPECT_EQ(made, 3u);
    EXPECT_TRUE(IsDir(top));
    EXPECT_TRUE(IsDir(top + "\\" + Bar() + "b"));
    EXPECT_TRUE(IsDir(deep));
    // Nothing beside them: no folder named after a first byte alone.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((scratch.path() + "\\*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int entries = 0;
    do {
        std::string n = fd.cFileName;
        if (n != "." && n != "..") {
            ++entries;
            EXPECT_EQ(n, "a" + Slash());
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    EXPECT_EQ(entries, 1);

    // With a trailing "\" the same folders are there: nothing more is made.
    ASSERT_EQ(File::PathMake((deep + "\\").c_str(), &made), 0u);
    EXPECT_EQ(made, 0u);
    File::PathUnmake(deep.c_str(), 3);
    EXPECT_FALSE(Exists(top));
}

TEST_F(CodePage, InstallDirTakesSecondBytesAndRefusesRealBars)
{
    char msg[2 * PATHBUF];
    ScratchDir scratch("cpdir");
    std::string ok = scratch / (upper + Slash()) + "\\" + Bar() + "\\x" + Slash();
    char dir[PATHBUF];
    strcpy(dir, ok.c_str());
    InstallDir::Trim(dir);
    EXPECT_EQ(InstallDir::Problem(dir, msg), nullptr) << msg;
    EXPECT_EQ(std::string(dir), ok) << "nothing trimmed: the last byte is a second byte";

    strcpy(dir, (ok + "\\").c_str());
    InstallDir::Trim(dir);
    EXPECT_EQ(InstallDir::Problem(dir, msg), nullptr);
    EXPECT_EQ(std::string(dir), ok) << "one real trailing backslash dropped";

    strcpy(dir, (scratch / (Bar() + "|x")).c_str());
    InstallDir::Trim(dir);
    const char* why = InstallDir::Problem(dir, msg);
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find("Windows can't name a folder \"" + Bar() + "|x\""),
              std::string::npos)
        << why;

    char out[PATHBUF];
    ASSERT_TRUE(InstallDir::Propose(("C:\\x" + Slash()).c_str(), out));
    EXPECT_EQ(std::string(out), "C:\\x" + Slash() + "\\Tunewrangler");
}

// The folders an install made on the way: each removed only when empty, the
// deepest first; a user's file keeps its folder and those above it; the
// record forgets only what is gone.
TEST_F(CodePage, MadeFoldersGoWhenEmptyDeepestFirst)
{
    ScratchDir scratch("made");
    std::string a = scratch / ("m" + Slash()), b = a + "\\" + Bar(), c = b + "\\" + upper;
    std::string keep = scratch / ("k" + Slash()), kept = keep + "\\" + lower;
    RegRemove("m", MADE_KEY);
    for (const std::string& f : {a, b, c, keep, kept}) {
        Made::Record(f.c_str());
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), 0)) << f;
    }
    WriteFile(kept + "\\mine.txt", "a user's file");
    Made::Unmake();
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(IsDir(kept));
    EXPECT_TRUE(IsDir(keep));
    RegGet made(MADE_KEY);
    char name[PATHBUF];
    std::vector<std::string> left;
    for (unsigned i = 0; made.ValueName(i, name); ++i)
        left.push_back(name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{keep, kept}));
    DeleteFileA((kept + "\\mine.txt").c_str());
    RegRemove("m", MADE_KEY);
}

} // namespace
