// Whole-file operations, directory chains and child processes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "sys/File.h"
#include "sys/Str.h"

using namespace test;

// Each test in this fixture works under its own scratch directory made by ScratchDir with the name
// "file"; paths inside it are joined with operator/.
class FileOps : public ::testing::Test {
protected:
    ScratchDir dir{"file"};
};

TEST_F(FileOps, PutCreatesNestedMissingDirectories)
{
    std::string path = dir / "one\\two\\three\\f.bin";
    // The two-argument constructor keeps the embedded NUL, so the six bytes a, NUL, b, CR, LF, c
    // check that Put writes binary data verbatim, with no translation of line ends.
    std::string data("a\0b\r\nc", 6);
    EXPECT_EQ(File::Put(path.c_str(), data.data(), 6), 6u);
    EXPECT_TRUE(IsDir(dir / "one\\two\\three"));
    EXPECT_EQ(ReadFile(path), data);
}

TEST_F(FileOps, PutReplacesALongerFileEntirely)
{
    std::string path = dir / "f.txt";
    // A 5000-byte file replaced by 5 bytes must read back as exactly "short", so Put truncates
    // rather than overwriting in place.
    WriteFile(path, std::string(5000, 'z'));
    EXPECT_EQ(File::Put(path.c_str(), "short", 5), 5u);
    EXPECT_EQ(ReadFile(path), "short");
}

TEST_F(FileOps, PutOfNothingMakesAnEmptyFileAndTellsItWasOpened)
{
    std::string path = dir / "empty";
    WriteFile(path, "old contents");
    bool opened = false;
    // A zero return is ambiguous between an empty write and a failure; opened being set true is
    // what tells the caller the file was really opened and emptied.
    EXPECT_EQ(File::Put(path.c_str(), "", 0, &opened), 0u);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(FileOps, PutToAFileHeldOpenReturnsZeroAndTraces)
{
    std::string path = dir / "held.exe";
    WriteFile(path, "running");
    // A share mode of 0 holds the file exclusively, so Put's open for writing must fail while this
    // handle is open.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    TraceCapture trace;
    // Starts true so the test proves Put itself clears it on failure.
    bool opened = true;
    EXPECT_EQ(File::Put(path.c_str(), "new", 3, &opened), 0u);
    EXPECT_FALSE(opened);
    CloseHandle(h);
    EXPECT_EQ(ReadFile(path), "running");
    auto lines = trace.lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 is a starts-with check: the trace body must begin with this text and
    // two spaces, and what follows is not checked.
    EXPECT_EQ(Body(lines[0]).rfind("Couldn't File::Open('" + path + "','w')  ", 0), 0u) << lines[0];
}

TEST_F(FileOps, GetReadsAtMostTheCapacity)
{
    std::string path = dir / "v.txt";
    WriteFile(path, "20261208\r\n");
    char buf[16] = {};
    // With a capacity of 4, only 4 of the 10 bytes are read; a capacity of 16 returns all 10, and
    // a missing file returns 0.
    EXPECT_EQ(File::Get(path.c_str(), buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "2026");
    EXPECT_EQ(File::Get(path.c_str(), buf, sizeof(buf)), 10u);
    EXPECT_EQ(std::string(buf, 10), "20261208\r\n");
    EXPECT_EQ(File::Get((dir / "missing").c_str(), buf, sizeof(buf)), 0u);
}

TEST_F(FileOps, SizeIsZeroForMissingEmptyAndDirectory)
{
    WriteFile(dir / "three", "abc");
    WriteFile(dir / "none", "");
    EXPECT_EQ(File::Size((dir / "three").c_str()), 3u);
    EXPECT_EQ(File::Size((dir / "none").c_str()), 0u);
    EXPECT_EQ(File::Size((dir / "missing").c_str()), 0u);
    // A directory gives 0, the same as a missing or empty file.
    EXPECT_EQ(File::Size(dir.path().c_str()), 0u);
}

TEST_F(FileOps, PathMakeCreatesEachMissingLevel)
{
    std::string path = dir / "x\\y\\z";
    File::PathMake(path.c_str());
    EXPECT_TRUE(IsDir(dir / "x"));
    EXPECT_TRUE(IsDir(path));
    // Again: it exists, nothing to do, and a trailing backslash is fine too.
    File::PathMake(path.c_str());
    File::PathMake((path + "\\").c_str());
    // A new level under an existing one is still made when the path ends in a backslash.
    File::PathMake((dir / "x\\w\\").c_str());
    EXPECT_TRUE(IsDir(dir / "x\\w"));
}

TEST_F(FileOps, PathMakeOfADriveOrItsRootCreatesNothing)
{
    File::PathMake("C:");
    File::PathMake("C:\\");
    // The drive and its root must only return without dying; there is nothing else to check.
    SUCCEED();
}

TEST_F(FileOps, PathMakeThroughAFileDiesNamingThatComponent)
{
    WriteFile(dir / "plain", "I am a file");
    // An uncounted PathMake ends the process, so it runs in a child; the trace must name
    // dir/plain, the file in the way, not the sub level below it.
    auto run =
        RunChild("\"" + Beside("child.exe") + "\" pathmake \"" + (dir / "plain\\sub") + "\"");
    EXPECT_EQ(run.exitCode, 99u);
    bool named = false;
    for (auto& l : run.trace)
        named |=
            Body(l).find("{ Die msg=File::PathMake  CreateDirectory died msg2=" + (dir / "plain") +
                         " rc=99") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(FileOps, PathMakeWithACountUndoesWhatItMadeWhenALevelFails)
{
    // Counted, and taken away again by PathUnmake, deepest first.
    unsigned made = 7;
    // made starts at 7 to show PathMake overwrites it; the three levels a, b and c give 3, and
    // PathUnmake with that count removes c, b and a, leaving the scratch directory.
    EXPECT_EQ(File::PathMake((dir / "a\\b\\c").c_str(), &made), 0u);
    EXPECT_EQ(made, 3u);
    File::PathUnmake((dir / "a\\b\\c").c_str(), made);
    EXPECT_FALSE(Exists(dir / "a"));
    EXPECT_TRUE(IsDir(dir.path()));
    // A level the system refuses after two were made: both go again, and the
    // error is the caller's to say, not fatal.
    made = 7;
    // The '*' makes the third level invalid after n1 and n2 were made; both are removed again, so
    // made ends at 0.
    EXPECT_NE(File::PathMake((dir / "n1\\n2\\bad*name\\n3").c_str(), &made), 0u);
    EXPECT_EQ(made, 0u);
    EXPECT_FALSE(Exists(dir / "n1"));
    // A file in the way, no level made.
    WriteFile(dir / "plain", "in the way");
    // With a count, a file in the way yields ERROR_ALREADY_EXISTS as a return value instead of
    // ending the process, and the file is left untouched.
    EXPECT_EQ(File::PathMake((dir / "plain\\sub").c_str(), &made),
              (unsigned long)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadFile(dir / "plain"), "in the way");
}

TEST_F(FileOps, PutWithOpenedLeavesAFailedWriteToTheCaller)
{
    // Wine's Z: is the host: /dev/full takes the open and refuses the write.
    bool opened = false;
    EXPECT_EQ(File::Put("Z:\\dev\\full", "abc", 3, &opened), 0u);
    EXPECT_TRUE(opened);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
}

TEST_F(FileOps, PathWithoutARootDies)
{
    // A relative path and an empty string both have no root; the space after the path in the
    // expected text stops one path matching as a prefix of another.
    for (std::string path : {"nowhere\\deeper", ""}) {
        auto run = RunChild("\"" + Beside("child.exe") + "\" pathmake \"" + path + "\"");
        EXPECT_EQ(run.exitCode, 99u) << path;
        bool said = false;
        for (auto& l : run.trace)
            said |= Body(l).find("msg=File::PathMake  couldn't get path root msg2=" + path + " ") !=
                    std::string::npos;
        EXPECT_TRUE(said) << path;
    }
    // File::Put of a bare name has an empty directory part.
    auto run = RunChild("\"" + Beside("child.exe") + "\" put bare.txt");
    EXPECT_EQ(run.exitCode, 99u);
}

TEST(RunWait, ReturnsTheChildsExitCodeAfterItEnds)
{
    std::string cmd = "\"" + Beside("child.exe") + "\" exit 7";
    // RunWait returns the child's exit code, including 0.
    EXPECT_EQ(RunWait(cmd.c_str()), 7u);
    cmd = "\"" + Beside("child.exe") + "\" exit 0";
    EXPECT_EQ(RunWait(cmd.c_str()), 0u);
}

namespace {

// Counts the WM_APP messages that reach CountApp, that is, the ones RunWait's wait actually
// dispatched.
LONG dispatched;
LRESULT CALLBACK CountApp(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_APP)
        ++dispatched;
    return DefWindowProcA(w, m, wp, lp);
}

struct Posts {
    HWND window;
    DWORD thread;
};

// Runs 150 ms into the child's 1500 ms sleep, so both posts arrive while RunWait is still waiting;
// the WM_QUIT carries 5 so the test can recognise it later.
DWORD WINAPI PostWhileWaiting(void* p)
{
    Posts* posts = (Posts*)p;
    Sleep(150);
    PostMessageA(posts->window, WM_APP, 0, 0);
    PostThreadMessageA(posts->thread, WM_QUIT, 5, 0);
    return 0;
}

} // namespace

// A dialog that waits for a program is not "not responding": its messages
// are dispatched meanwhile, and a quit posted then (Task Manager closing the
// dialog) still reaches the loop that called it.
TEST(RunWait, AnswersMessagesMeanwhileAndKeepsAQuit)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountApp;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "RunWaitTest";
    RegisterClassA(&wc);
    // HWND_MESSAGE makes a message-only window, which needs no display.
    HWND window = CreateWindowA("RunWaitTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, 0);
    ASSERT_TRUE(window);
    dispatched = 0;
    Posts posts = {window, GetCurrentThreadId()};
    HANDLE poster = CreateThread(0, 0, PostWhileWaiting, &posts, 0, 0);
    std::string cmd = "\"" + Beside("child.exe") + "\" sleep 1500";
    EXPECT_EQ(RunWait(cmd.c_str()), 0u);
    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
    // A count of 1 means the message was dispatched during the wait, not left queued until the
    // child ended.
    EXPECT_EQ(dispatched, 1) << "the window's message waited for the child's end";
    MSG m;
    // The quit must still be in this thread's queue after RunWait returns, with its wParam of 5
    // kept.
    ASSERT_TRUE(PeekMessageA(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was swallowed";
    EXPECT_EQ(m.wParam, 5u);
    DestroyWindow(window);
}

TEST(RunWait, AProgramThatCannotStartIsTheCallersWhenAsked)
{
    unsigned long error = 0;
    // When a program cannot start, RunWait returns 0 and reports the system error through the
    // optional argument; a child that does start leaves it at 0.
    EXPECT_EQ(RunWait("\"C:\\no such folder\\UNPLANT.exe\" shh", &error), 0u);
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
    std::string cmd = "\"" + Beside("child.exe") + "\" exit 3";
    EXPECT_EQ(RunWait(cmd.c_str(), &error), 3u);
    EXPECT_EQ(error, 0u);
}

TEST(ExePath, NamesTheRunningProgram)
{
    char buf[PATHBUF];
    char want[MAX_PATH];
    GetModuleFileNameA(0, want, MAX_PATH);
    // ExePath fills buf and returns it, and the result must equal the module file name of this
    // process.
    EXPECT_STREQ(ExePath(buf), want);
}
