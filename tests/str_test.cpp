// Byte, string and path routines.
#include <gtest/gtest.h>

#include <string>

#include "sys/Str.h"

// MemCopy must move overlapping bytes as a whole. Copying buf into buf+1 front to back one byte at
// a time would repeat '0' into all eleven places; the expected "00123456789" shows each byte
// landing one place up unchanged.
TEST(MemCopy, OverlapUpwardDoesNotSmear)
{
    char buf[16] = "0123456789";
    MemCopy(buf + 1, buf, 10);
    EXPECT_EQ(std::string(buf, 11), "00123456789");
}

TEST(MemCopy, OverlapDownwardMovesEveryByte)
{
    char buf[16] = "x0123456789";
    // Shifting "x0123456789" down by one drops the 'x' and moves all ten digits.
    MemCopy(buf, buf + 1, 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
}

TEST(MemCopy, ZeroCountCopiesNothing)
{
    char dst[4] = "abc";
    MemCopy(dst, "xyz", 0);
    EXPECT_STREQ(dst, "abc");
}

TEST(MemZero, ZeroesExactlyTheCountGiven)
{
    char buf[8] = "#######";
    MemZero(buf, 0);
    EXPECT_EQ(std::string(buf, 7), "#######");
    MemZero(buf + 1, 5);
    EXPECT_EQ(std::string(buf, 7), std::string("#\0\0\0\0\0#", 7));
}

TEST(StrAppend, AppendsReplacesAndCuts)
{
    char buf[PATHBUF] = "abcdef";
    // The number counts characters cut from the end before the append: "abcdef" (6) less 4 leaves
    // "ab", then "..." gives "ab...".
    EXPECT_STREQ(StrAppend(buf, "...", 4), "ab...");

    char ten[PATHBUF] = "0123456789";
    // A cut of 13 on a 10-character string leaves it empty.
    EXPECT_STREQ(StrAppend(ten, "", 13), "");

    char empty[PATHBUF] = "";
    EXPECT_STREQ(StrAppend(empty, "x", 0), "x");

    char suffix[PATHBUF] = "C:\\Program Files\\Tunewrangler";
    // 13 is the length of "\Tunewrangler" (1 + 12), so the cut leaves the parent folder. Without a
    // count, the append below cuts nothing.
    EXPECT_STREQ(StrAppend(suffix, "", 13), "C:\\Program Files");
    EXPECT_STREQ(StrAppend(suffix, "\\X"), "C:\\Program Files\\X");
}

TEST(StrCopy, OverlappingPartsOfOneBuffer)
{
    char buf[PATHBUF] = "\"C:\\a b\\UNPLANT.exe\"";
    // Copying a string over itself one byte lower strips the leading quote.
    StrCopy(buf, buf + 1);
    EXPECT_STREQ(buf, "C:\\a b\\UNPLANT.exe\"");
}

TEST(StrCompare, FoldsAsciiOnly)
{
    EXPECT_EQ(StrCompareI("C:\\Program Files\\TUNEWRANGLER", "c:\\program files\\tunewrangler"), 0);
    EXPECT_NE(StrCompareI("ab", "abc"), 0);
    EXPECT_NE(StrCompareI("abc", "ab"), 0);
    // 0xC4 and 0xE4 are upper and lower case of one letter in code page 1252.
    EXPECT_NE(StrCompareI("\xC4", "\xE4"), 0);
    EXPECT_LT(StrCompareI("a", "b"), 0);
}

TEST(StrCompare, TwoCharactersAgainstColonBackslash)
{
    // Only the first n characters count. A shorter string differs once it ends before n, as ":"
    // and "" show.
    EXPECT_EQ(StrCompareNI(":\\x", ":\\", 2), 0);
    EXPECT_EQ(StrCompareNI(":\\", ":\\", 2), 0);
    EXPECT_NE(StrCompareNI(":/x", ":\\", 2), 0);
    EXPECT_NE(StrCompareNI(":", ":\\", 2), 0);
    EXPECT_NE(StrCompareNI("", ":\\", 2), 0);
    // Case folds within the n compared; 'X' against 'y' lies past n and is ignored.
    EXPECT_EQ(StrCompareNI("abX", "ABy", 2), 0);
}

TEST(StrFind, FindsFirstOrNull)
{
    const char date[] = "20261208\r\n";
    // The result points into the string searched. Asking for the terminating '\0' gives null, not
    // the terminator.
    EXPECT_EQ(StrFind(date, '\r'), date + 8);
    EXPECT_EQ(StrFind(date, '\n'), date + 9);
    EXPECT_EQ(StrFind(date, '?'), nullptr);
    EXPECT_EQ(StrFind(date, '\0'), nullptr);
}

TEST(PathUp, CutsTheLastComponent)
{
    // PathUp cuts at the last backslash. "C:\" and "C:" both give "C:". A name with no backslash,
    // or one whose only backslash is first, becomes empty.
    const char* table[][2] = {
        {"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:"}, {"C:\\", "C:"}, {"C:", "C:"}, {"C:\\a\\", "C:\\a"},
        {"a\\b", "a"},         {"abc", ""},     {"\\abc", ""},  {"", ""},
    };
    for (auto& row : table) {
        char buf[PATHBUF];
        StrCopy(buf, row[0]);
        EXPECT_STREQ(PathUp(buf), row[1]) << "PathUp(" << row[0] << ")";
    }
}

TEST(PathUp, StopsAtTheDrive)
{
    char buf[PATHBUF] = "C:\\a\\b";
    // PathUp returns the buffer it was given, so calls nest.
    PathUp(PathUp(buf));
    EXPECT_STREQ(buf, "C:");
    EXPECT_STREQ(PathUp(buf), "C:");
}

TEST(PathLast, GivesTheLastComponent)
{
    const char* table[][2] = {
        {"C:\\Program Files\\Tunewrangler", "Tunewrangler"},
        {"C:\\a", "a"},
        {"C:\\", ""},
        {"C:", ""},
        {"abc", "abc"},
        {"", ""},
    };
    for (auto& row : table) {
        // The "junk" shows that PathLast overwrites out, even with an empty result.
        char out[PATHBUF] = "junk";
        EXPECT_STREQ(PathLast(row[0], out), row[1]) << "PathLast(" << row[0] << ")";
    }
}
