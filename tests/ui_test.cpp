// The dialog framework, the command-table walk, tips and fonts.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <commctrl.h>

#include "app/Application.h"
#include "diag/Diag.h"
#include "ui/CtlTip.h"
#include "ui/DialogTop.h"
#include "ui/GDIFont.h"

using namespace test;

namespace {

// A dialog that records every virtual call it receives.
class Recorder : public DialogTop {
public:
    // The icon id goes to DialogTop; 0 means Init sends no icon, as the Init test shows.
    Recorder(unsigned icon = 0) : DialogTop(icon, 300) {}
    // Each virtual call appends one line here, with its arguments, so tests compare order and
    // values.
    std::vector<std::string> calls;
    bool allowClose = true;
    // What Msg returns to DlgProc.
    bool handleMsg = false;
    // Written through Msg's result pointer whatever handleMsg says.
    INT_PTR msgResult = 1;

    void Open() override { calls.push_back("Open"); }
    bool Close() override
    {
        calls.push_back("Close");
        return allowClose;
    }
    void Size(const char* state, unsigned short w, unsigned short h) override
    {
        calls.push_back(std::string("Size ") + state + " " + std::to_string(w) + "x" +
                        std::to_string(h));
    }
    bool Sizing(const char* edge, RECT*) override
    {
        calls.push_back(std::string("Sizing [") + edge + "]");
        return false;
    }
    bool Do(int id, int code, LPARAM extra) override
    {
        calls.push_back("Do " + std::to_string(id) + " " + std::to_string(code) + " " +
                        std::to_string((long long)extra));
        return id == 42;
    }
    bool Msg(INT_PTR* result, HWND, UINT msg, WPARAM, LPARAM) override
    {
        // The incoming *result is logged before it is overwritten, so "in=1" shows what DlgProc
        // passes in.
        calls.push_back("Msg " + std::to_string(msg) + " in=" + std::to_string((long long)*result));
        *result = msgResult;
        return handleMsg;
    }
};

HWND PlainWindow(HWND parent = 0)
{
    // Child window when a parent is given, popup otherwise. Its 10x10 size reappears in the
    // WM_EXITSIZEMOVE trace.
    return CreateWindowExA(0, "STATIC", "", parent ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, parent, 0,
                           0, 0);
}

} // namespace

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        // App is rebuilt before and after every test, so no current dialog or dialog list leaks
        // between tests.
        App = Application();
        App.instance = GetModuleHandleA(0);
    }
    void TearDown() override { App = Application(); }
};

// A recording dialog made current, bound to a plain window.
class CurrentDialog : public Framework {
protected:
    Recorder r;
    // Created by the member initializer, before SetUp binds it.
    HWND w = PlainWindow();
    void SetUp() override
    {
        Framework::SetUp();
        r.wnd = w;
        App.current = &r;
    }
    void TearDown() override
    {
        if (IsWindow(w))
            DestroyWindow(w);
        Framework::TearDown();
    }
};

TEST_F(Framework, WithoutACurrentDialogNothingIsCalled)
{
    HWND w = PlainWindow();
    // With App.current null, most messages return FALSE, but WM_SIZE and WM_EXITSIZEMOVE still
    // return TRUE.
    EXPECT_EQ(DlgProc(w, WM_SETFONT, 0, 0), FALSE);
    EXPECT_EQ(DlgProc(w, WM_COMMAND, 1, 0), FALSE);
    EXPECT_EQ(DlgProc(w, WM_SIZING, 1, 0), FALSE);
    EXPECT_EQ(DlgProc(w, WM_CLOSE, 0, 0), FALSE);
    EXPECT_EQ(DlgProc(w, WM_DESTROY, 0, 0), FALSE);
    EXPECT_EQ(DlgProc(w, WM_SIZE, 0, 0), TRUE);
    EXPECT_EQ(DlgProc(w, WM_EXITSIZEMOVE, 0, 0), TRUE);
    DestroyWindow(w);
}

TEST_F(CurrentDialog, CommandsReachDoWithTheCodeSignExtended)
{
    // The notification code 0xFFFF reaches Do as -1. Do accepts id 42, so DlgProc returns TRUE.
    EXPECT_EQ(DlgProc(w, WM_COMMAND, MAKEWPARAM(42, 0xFFFF), 77), TRUE);
    // 0x8000 arrives as -32768. Do declines id 65535, Msg is asked with "in=1" and declines, so
    // FALSE.
    EXPECT_EQ(DlgProc(w, WM_COMMAND, MAKEWPARAM(65535, 0x8000), 0), FALSE); // to Msg, not handled
    // Esc: IDCANCEL with code 0, no route, Msg declines: the dialog stays.
    EXPECT_EQ(DlgProc(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0), FALSE);
    // A WM_NOTIFY code also reaches Do, as -12, with the NMHDR pointer as its extra. The Esc
    // command before it adds calls[3] (Do) and calls[4] (Msg), so this is calls[5].
    NMHDR nm{w, 42, (UINT)-12};
    EXPECT_EQ(DlgProc(w, WM_NOTIFY, 0, (LPARAM)&nm), TRUE);
    ASSERT_GE(r.calls.size(), 5u);
    EXPECT_EQ(r.calls[0], "Do 42 -1 77");
    EXPECT_EQ(r.calls[1], "Do 65535 -32768 0");
    EXPECT_EQ(r.calls[2], "Msg 273 in=1");
    EXPECT_EQ(r.calls[5], "Do 42 -12 " + std::to_string((long long)(LPARAM)&nm));
}

// Behind the fatal box the dialog's windows still get what was posted to
// them: no command may start there, and no close may post the quit that
// would end the box before it is read.
TEST_F(CurrentDialog, NothingRunsOnceAFatalReportIsOnItsWay)
{
    // w is listed so that the count check below would show a close that went through.
    Application::DlgIns(w);
    // With dying set, both a command and WM_CLOSE return TRUE without any Recorder call, and the
    // window survives.
    dying = true;
    EXPECT_EQ(DlgProc(w, WM_COMMAND, MAKEWPARAM(42, BN_CLICKED), 0), TRUE);
    EXPECT_EQ(DlgProc(w, WM_CLOSE, 0, 0), TRUE);
    dying = false;
    EXPECT_TRUE(r.calls.empty()) << r.calls[0];
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(App.nDialogs, 1);
}

TEST_F(CurrentDialog, FallbackReturnsWhatMsgSets)
{
    r.handleMsg = true;
    r.msgResult = 1234;
    // An unrouted message returns whatever Msg wrote into the result when Msg handles it.
    EXPECT_EQ(DlgProc(w, WM_USER + 5, 0, 0), 1234);
    r.handleMsg = false;
    EXPECT_EQ(DlgProc(w, WM_USER + 5, 0, 0), FALSE);
}

TEST_F(CurrentDialog, SizeAndSizingCodes)
{
    // WM_SIZE reaches Size with a state string and the width and height from the LPARAM. An
    // unknown code such as 9 gives "?".
    DlgProc(w, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(300, 200));
    DlgProc(w, WM_SIZE, 9, 0);
    DlgProc(w, WM_SIZING, WMSZ_BOTTOMRIGHT, 0);
    DlgProc(w, WM_SIZING, 0, 0);
    DlgProc(w, WM_SIZING, WMSZ_TOP, 0);
    // WM_EXITSIZEMOVE calls Size with state ".x" and the window's current 10x10.
    EXPECT_EQ(DlgProc(w, WM_EXITSIZEMOVE, 0, 0), TRUE);
    std::vector<std::string> want = {"Size .> 300x200", "Size ? 0x0",   "Sizing [br]",
                                     "Msg 532 in=1",    "Sizing [??]",  "Msg 532 in=1",
                                     "Sizing [t ]",     "Msg 532 in=1", "Size .x 10x10"};
    EXPECT_EQ(r.calls, want);
}

TEST_F(CurrentDialog, CloseFalseKeepsTheDialogListed)
{
    Application::DlgIns(w);
    r.allowClose = false;
    // Close returning false keeps the window alive and still listed.
    EXPECT_EQ(DlgProc(w, WM_CLOSE, 0, 0), TRUE);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(App.nDialogs, 1);
    // WM_CLOSE to another window goes to Msg instead.
    HWND other = PlainWindow();
    // WM_CLOSE for a window other than the current one's goes to Msg as 16.
    DlgProc(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(r.calls.back(), "Msg 16 in=1");
    r.allowClose = true;
    EXPECT_EQ(DlgProc(w, WM_CLOSE, 0, 0), TRUE);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(App.nDialogs, 0);
    DestroyWindow(other);
}

TEST_F(Framework, PrivateCloseDestroysAnyWindowWithoutAsking)
{
    Recorder r;
    HWND listed = PlainWindow(), unlisted = PlainWindow();
    r.wnd = listed;
    App.current = &r;
    Application::DlgIns(listed);
    // WM_APP + 10 destroys whatever window receives it and never calls Close. Only a listed window
    // also leaves the dialog list.
    EXPECT_EQ(DlgProc(unlisted, WM_APP + 10, 0, 0), TRUE);
    EXPECT_FALSE(IsWindow(unlisted));
    EXPECT_EQ(App.nDialogs, 1);
    EXPECT_EQ(DlgProc(listed, WM_APP + 10, 0, 0), TRUE);
    EXPECT_FALSE(IsWindow(listed));
    EXPECT_EQ(App.nDialogs, 0);
    for (auto& c : r.calls)
        EXPECT_NE(c, "Close");
}

TEST_F(CurrentDialog, DestroyOfTheCurrentDialogPostsQuit)
{
    HWND other = PlainWindow();
    MSG m;
    // Drains the queue so that a leftover WM_QUIT cannot satisfy the checks below.
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
    }
    DlgProc(other, WM_DESTROY, 0, 0); // not ours: to Msg, no quit
    EXPECT_FALSE(PeekMessageA(&m, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // WM_DESTROY of the current dialog's own window clears App.current and posts WM_QUIT with exit
    // code 0.
    EXPECT_EQ(DlgProc(w, WM_DESTROY, 0, 0), TRUE);
    EXPECT_EQ(App.current, nullptr);
    ASSERT_TRUE(PeekMessageA(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
    DestroyWindow(other);
}

// The WM_SETICON calls and Open, in order, up to Open.
static std::vector<std::string> IconsThenOpen(const std::vector<std::string>& calls)
{
    // Keeps the WM_SETICON (128) calls and Open, and stops at Open, so later messages cannot spoil
    // the comparison.
    std::vector<std::string> out;
    for (auto& c : calls) {
        if (c == "Msg 128 in=1" || c == "Open")
            out.push_back(c);
        if (c == "Open")
            break;
    }
    return out;
}

TEST_F(Framework, InitDialogBindsListsSetsIconsAndOpens)
{
    Recorder withIcon(103), without(0);
    // Init creates the window, binds it to wnd, and makes the dialog current. Here it also becomes
    // App.main, and the dialog list counts 1.
    withIcon.Init();
    HWND w = withIcon.wnd;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(App.current, &withIcon);
    EXPECT_EQ(App.main, w);
    EXPECT_EQ(App.nDialogs, 1);
    // The icons go out through the bound dialog (its Msg sees WM_SETICON), then Open.
    EXPECT_EQ(IconsThenOpen(withIcon.calls),
              (std::vector<std::string>{"Msg 128 in=1", "Msg 128 in=1", "Open"}));
    EXPECT_NE(SendMessageA(w, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(w, WM_GETICON, ICON_SMALL, 0), 0);
    // A second Init takes over App.current and adds to the list, making 2.
    without.Init();
    EXPECT_EQ(SendMessageA(without.wnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(IconsThenOpen(without.calls), (std::vector<std::string>{"Open"}))
        << "an icon id of 0 sends no icon";
    EXPECT_EQ(App.nDialogs, 2);
    EXPECT_EQ(App.current, &without);
    DestroyWindow(w);
    DestroyWindow(without.wnd);
}

TEST_F(Framework, DialogListKeepsOrderAndHoldsSixteen)
{
    HWND h[16];
    for (int i = 0; i < 16; ++i)
        Application::DlgIns(h[i] = (HWND)(INT_PTR)(100 + i));
    EXPECT_EQ(App.nDialogs, 16);
    // Deleting the sixth entry (105) shifts the later ones down by one. Order is kept: dialogs[i]
    // is h[i] below 5 and h[i + 1] from 5 on.
    Application::DlgDel((HWND)(INT_PTR)105);
    Application::DlgDel((HWND)(INT_PTR)999); // not listed: nothing changes
    EXPECT_EQ(App.nDialogs, 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(App.dialogs[i], h[i < 5 ? i : i + 1]);
}

TEST(DialogList, TheSeventeenthEndsTheProcess)
{
    // Sixteen dialogs fit. The seventeenth ends the child with exit code 99, and its trace carries
    // the Die line from DlgIns.
    auto run = RunChild("\"" + Beside("child.exe") + "\" dialogs 16");
    EXPECT_EQ(run.exitCode, 0u);
    run = RunChild("\"" + Beside("child.exe") + "\" dialogs 17");
    EXPECT_EQ(run.exitCode, 99u);
    bool said = false;
    for (auto& l : run.trace)
        said |= Body(l).rfind("{ Die msg=Application::DlgIns  too many:( msg2=(null)", 0) == 0;
    EXPECT_TRUE(said);
}

// The command table of a class, walked the way every Do walks it.
namespace {
struct Routed {
    std::vector<std::string> ran;
    void A(LPARAM x) { ran.push_back("A" + std::to_string((long long)x)); }
    void B(LPARAM x) { ran.push_back("B" + std::to_string((long long)x)); }
    // The table ends with the all-zero row {0}.
    static const CmdTab<Routed> cmds[];
};
const CmdTab<Routed> Routed::cmds[] = {
    {1026, BN_CLICKED, &Routed::A},
    {1016, BN_CLICKED, &Routed::B},
    {1016, BN_CLICKED, &Routed::A}, // never reached: the first match wins
    {7, -1, &Routed::B},
    {0},
};
} // namespace

TEST(CommandTable, FirstMatchWinsAndCodesCompareSigned)
{
    Routed r;
    // Of the two rows for 1016, the first (B) runs.
    EXPECT_TRUE(CmdWalk(&r, Routed::cmds, 1016, BN_CLICKED, 5));
    EXPECT_TRUE(CmdWalk(&r, Routed::cmds, 1026, BN_CLICKED, 6));
    // (short)0xFFFF is -1 and matches the row's -1. The plain int 0xFFFF is 65535 and does not.
    EXPECT_TRUE(CmdWalk(&r, Routed::cmds, 7, (short)0xFFFF, 8));
    EXPECT_FALSE(CmdWalk(&r, Routed::cmds, 7, 0xFFFF, 9));
    EXPECT_FALSE(CmdWalk(&r, Routed::cmds, 1016, BN_DBLCLK, 9));
    // Id 0, code 0 matches the {0} end row's fields, yet no route is found.
    EXPECT_FALSE(CmdWalk(&r, Routed::cmds, 0, 0, 9)); // the end mark is no route
    EXPECT_EQ(r.ran, (std::vector<std::string>{"B5", "A6", "B8"}));
}

TEST(CommandLine, TailAfterTheProgramName)
{
    // The program name ends at the closing quote or at a blank, and blanks before the tail are
    // skipped. The table shows a leading space ending an empty name, the bytes 0xE9, 0xA0 and 0xFF
    // counted as blanks, and an unclosed quote giving "".
    const char* table[][2] = {
        {"\"C:\\Program Files\\x\\setup.exe\"  /x", "/x"},
        {"setup.exe", ""},
        {"\"C:\\no closing quote", ""},
        {" setup.exe arg", "setup.exe arg"},
        {"", ""},
        {"set\xE9up.exe arg", "up.exe arg"},
        {"setup.exe \xA0\xFF arg", "arg"},
        {"\"a b\"arg", "arg"},
    };
    for (auto& row : table)
        EXPECT_STREQ(CmdTail(row[0]), row[1]) << "[" << row[0] << "]";
    const char* empty = "setup.exe";
    // The result is a pointer into the argument: 9 characters on is the terminator of "setup.exe".
    EXPECT_EQ(CmdTail(empty), empty + 9) << "points at the terminating NUL";
}

// Tips: the relay hook and the tooltip's settings.
namespace {
std::vector<UINT> relayed;
LRESULT CALLBACK FakeTip(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Logs the message carried by each relayed MSG, so the test sees exactly what CtlTip::Hook
    // forwarded.
    if (msg == TTM_RELAYEVENT)
        relayed.push_back(((MSG*)lp)->message);
    return DefWindowProcA(w, msg, wp, lp);
}
} // namespace

class Tips : public Framework {};

TEST_F(Tips, HookRelaysSingleClicksAndMovesOverDescendants)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = FakeTip;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "FakeTip";
    RegisterClassA(&wc);
    HWND parent = PlainWindow(), child = PlainWindow(parent), grandchild = PlainWindow(child);
    HWND stranger = PlainWindow();
    App.tipParent = parent;
    // A FakeTip window serves as App.tipWindow, so relays land in relayed.
    App.tipWindow = CreateWindowExA(0, "FakeTip", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, 0);
    relayed.clear();
    auto hook = [](int code, HWND w, UINT msg) {
        MSG m{w, msg, 0, 0, 0, {0, 0}};
        // Every message goes through the hook as a removed message; code is the hook code under
        // test.
        CtlTip::Hook(code, PM_REMOVE, (LPARAM)&m);
    };
    for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP})
        hook(0, child, msg);
    hook(0, grandchild, WM_MOUSEMOVE);
    hook(0, child, WM_LBUTTONDBLCLK);
    hook(0, child, WM_MBUTTONDOWN);
    hook(0, child, WM_MOUSEWHEEL);
    hook(0, parent, WM_MOUSEMOVE);
    hook(0, stranger, WM_MOUSEMOVE);
    hook(-1, child, WM_MOUSEMOVE);
    // Only a move or a left/right button down/up over a descendant of tipParent is relayed. Double
    // clicks, the middle button, the wheel, tipParent itself, an unrelated window and a negative
    // hook code relay nothing.
    EXPECT_EQ(relayed, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                          WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE}));
    for (HWND w : {grandchild, child, parent, stranger, App.tipWindow})
        DestroyWindow(w);
}

TEST_F(Tips, TooltipGetsItsDelayWidthFontAndTools)
{
    // Loading comctl32 registers tooltips_class32 for the test process.
    LoadLibraryA("comctl32.dll"); // the program gets the class through its manifest
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, 0);
    HWND edit = PlainWindow(parent);
    CtlTip::Init(parent);
    ASSERT_NE(App.tipWindow, nullptr);
    char cls[64];
    GetClassNameA(App.tipWindow, cls, sizeof(cls));
    EXPECT_STREQ(cls, "tooltips_class32");
    EXPECT_EQ(GetWindow(App.tipWindow, GW_OWNER), parent);
    // Autopop set to 32767 ms.
    EXPECT_EQ(SendMessageA(App.tipWindow, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 32767);
    ASSERT_NE(CtlTip::Font(), nullptr);
    // Tips wrap at 70 average characters of the tip font.
    EXPECT_EQ(SendMessageA(App.tipWindow, TTM_GETMAXTIPWIDTH, 0, 0), 70 * CtlTip::Font()->aveWidth);
    // The tooltip may keep its own copy of the font: compare what it is.
    LOGFONTA set{}, got{};
    GetObjectA(CtlTip::Font()->font, sizeof(set), &set);
    GetObjectA((HFONT)SendMessageA(App.tipWindow, WM_GETFONT, 0, 0), sizeof(got), &got);
    EXPECT_EQ(got.lfHeight, set.lfHeight);
    EXPECT_STREQ(got.lfFaceName, "Courier New");
    EXPECT_NE(App.tipHook, nullptr);
    EXPECT_TRUE(CtlTip::Add(edit, "line one\r\nline two"));
    EXPECT_EQ(SendMessageA(App.tipWindow, TTM_GETTOOLCOUNT, 0, 0), 1);
    // Init installed the message hook; it is removed here so it does not outlive the test.
    UnhookWindowsHookEx(App.tipHook);
    DestroyWindow(parent);
}

TEST(Fonts, NinePointsAt96DpiIsTwelvePixelsHigh)
{
    HDC dc = GetDC(0);
    // The expected numbers hold at 96 DPI only: 9 points × 96 / 72 = 12 pixels, stored as -12
    // (character height).
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    {
        GDIFont f(dc);
        LOGFONTA lf{};
        GetObjectA(f.font, sizeof(lf), &lf);
        EXPECT_EQ(lf.lfHeight, -12);
        EXPECT_STREQ(lf.lfFaceName, "Courier New");
        EXPECT_EQ(lf.lfPitchAndFamily, FIXED_PITCH | FF_DONTCARE);
        TEXTMETRICA tm;
        HGDIOBJ old = SelectObject(dc, f.font);
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        EXPECT_EQ(f.aveWidth, tm.tmAveCharWidth);
        // lineHeight adds the font's external leading to its height.
        EXPECT_EQ(f.lineHeight, tm.tmHeight + tm.tmExternalLeading);
        EXPECT_GT(f.aveWidth, 0);
    }
    ReleaseDC(0, dc);
}
