// Drives the real installer as a user would: finds its windows, reads and
// fills the dialog, presses buttons with BM_CLICK and answers message boxes.
// Steps come from the command line and run in order; the first that fails
// ends the run with exit code 1 (and ends the installer).
//
//   start EXE | run COMMAND-LINE | dialog | edit-is TEXT | check-is 0|1 | set-edit TEXT |
//   set-edit-w TEXT (sent as Unicode) | uncheck
//   click ID | box CAPTION TEXT-PREFIX | answer CAPTION TEXT-PREFIX BUTTON-ID
//   (any-box, any-answer: a box of any process, such as the uninstaller an installer runs)
//   picker ok|cancel | product NAME
//   close | exit CODE | no-dialog MS | no-box MS | sleep MS | hold PATH | release
//   regset KEY NAME DATA | regbin KEY NAME HEX | regput ROOT KEY NAME DATA |
//   regdword ROOT KEY NAME N | regunset ROOT KEY
//   NAME | regdel ROOT KEY layout | no-key KEY | file-has PATH TEXT | no-file PATH TEXT | rm PATH |
//   shell-open VERB FILE | crash-thread | second EXE | second-run COMMAND-LINE |
//   second-box CAPTION TEXT-PREFIX | topmost CAPTION | answers MS |
//   second-exit CODE MS | dialogs N | wait-box CAPTION TEXT-PREFIX | end-process EXE-NAME
//   launch EXE | hold-read PATH | wm-close | any-wait-box CAPTION TEXT-PREFIX |
//   open-to-users PATH
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <aclapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

PROCESS_INFORMATION installer{}, second{};
HWND dialog;
HANDLE held = INVALID_HANDLE_VALUE;

[[noreturn]] void Fail(const std::string& why)
{
    printf("FAIL: %s\n", why.c_str());
    fflush(stdout);
    if (installer.hProcess)
        TerminateProcess(installer.hProcess, 0xDEAD);
    exit(1);
}

// WM_GETTEXT, not GetWindowText: across processes only the message reaches
// a control's own text.
std::string Text(HWND w)
{
    char buf[2048] = "";
    DWORD_PTR got = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof(buf), (LPARAM)buf, SMTO_NORMAL, 10000, &got);
    return buf;
}

std::string ClassOf(HWND w)
{
    char buf[256] = "";
    GetClassNameA(w, buf, sizeof(buf));
    return buf;
}

struct Search {
    DWORD pid;         // 0: any process
    std::string title; // empty: any title
    HWND except;
    HWND found;
};

BOOL CALLBACK Visit(HWND w, LPARAM lp)
{
    Search* s = (Search*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if ((s->pid && pid != s->pid) || w == s->except || !IsWindowVisible(w) ||
        ClassOf(w) != "#32770" || (!s->title.empty() && Text(w) != s->title))
        return TRUE;
    s->found = w;
    return FALSE;
}

// A visible dialog-class window, waiting up to ms for it.
HWND Find(DWORD pid, const std::string& title, HWND except = 0, DWORD ms = 30000)
{
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < ms; Sleep(100)) {
        Search s{pid, title, except, 0};
        EnumWindows(Visit, (LPARAM)&s);
        if (s.found)
            return s.found;
    }
    return 0;
}

// A visible dialog-class window as it is now, without waiting.
HWND FindNow(DWORD pid, const std::string& title, HWND except = 0)
{
    Search s{pid, title, except, 0};
    EnumWindows(Visit, (LPARAM)&s);
    return s.found;
}

// Whether the window is gone within ms.
bool Gone(HWND w, DWORD ms)
{
    for (DWORD t0 = GetTickCount(); IsWindow(w); Sleep(20))
        if (GetTickCount() - t0 >= ms)
            return false;
    return true;
}

// A file, or a folder with everything in it (read-only members too), gone;
// what is not there is no error.
void Remove(const std::string& path)
{
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return;
    if (attr & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path.c_str());
        return;
    }
    if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
        for (BOOL more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &fd))
            if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, ".."))
                Remove(path + "\\" + fd.cFileName);
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

// The longest static text in a message box is its message.
BOOL CALLBACK Longest(HWND w, LPARAM lp)
{
    std::string* best = (std::string*)lp;
    std::string t = Text(w);
    if (ClassOf(w) == "Static" && t.size() > best->size())
        *best = t;
    return TRUE;
}

std::string BoxText(HWND box)
{
    std::string best;
    EnumChildWindows(box, Longest, (LPARAM)&best);
    return best;
}

HWND Item(int id)
{
    HWND w = GetDlgItem(dialog, id);
    if (!w)
        Fail("no control " + std::to_string(id));
    return w;
}

void Start(const std::string& exe, PROCESS_INFORMATION* pi = &installer)
{
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    std::string cmd = "\"" + exe + "\"";
    if (!CreateProcessA(0, &cmd[0], 0, 0, FALSE, 0, 0, 0, &si, pi))
        Fail("cannot start " + exe);
    printf("started %s (%lu)\n", exe.c_str(), pi->dwProcessId);
}

// A command line as it stands, without quotes added.
void Run(std::string cmd, PROCESS_INFORMATION* pi = &installer)
{
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    if (!CreateProcessA(0, &cmd[0], 0, 0, FALSE, 0, 0, 0, &si, pi))
        Fail("cannot run " + cmd);
}

BOOL CALLBACK CountDialogs(HWND w, LPARAM lp)
{
    if (IsWindowVisible(w) && ClassOf(w) == "#32770" && Text(w) == "SETUP Tunewrangler")
        ++*(int*)lp;
    return TRUE;
}

HKEY Root(const std::string& r)
{
    return r == "HKCU" ? HKEY_CURRENT_USER : r == "HKCR" ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> a(argv + 1, argv + argc);
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& step = a[i];
        auto arg = [&]() -> std::string {
            if (++i >= a.size())
                Fail(step + " needs an argument");
            return a[i];
        };
        if (step == "start") {
            Start(arg());
        } else if (step == "run") {
            // A command line as stored, unchanged: as a package manager runs it.
            Run(arg());
        } else if (step == "dialog") {
            // A fresh prefix may still be settling on its first runs: be patient.
            dialog = Find(installer.dwProcessId, "SETUP Tunewrangler", 0, 120000);
            if (!dialog) {
                HWND box = Find(installer.dwProcessId, "", 0, 100);
                DWORD code = 0;
                GetExitCodeProcess(installer.hProcess, &code);
                Fail("the setup dialog did not appear" +
                     (box ? ": a box [" + Text(box) + "] says " + BoxText(box)
                          : "; exit code " + std::to_string(code)));
            }
            // Usable once its thread answers messages: the dialog's opening
            // (and any uninstaller it waits for) is over.
            DWORD_PTR r;
            if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &r))
                Fail("the setup dialog does not answer");
            printf("dialog up\n");
        } else if (step == "wait-box") {
            // A box of the program that is up, left unanswered.
            std::string caption = arg(), prefix = arg();
            HWND box = Find(installer.dwProcessId, caption, dialog);
            if (!box || BoxText(box).compare(0, prefix.size(), prefix))
                Fail("no message box [" + caption + "] beginning [" + prefix + "]");
        } else if (step == "second") {
            // Another start of a program while the first runs.
            Start(arg(), &second);
        } else if (step == "second-run") {
            // The same with a command line as stored (a package manager's).
            Run(arg(), &second);
        } else if (step == "topmost") {
            // A box of any process, left open, that no topmost window covers.
            std::string caption = arg();
            HWND box = Find(0, caption, dialog);
            if (!box)
                Fail("no message box [" + caption + "]");
            if (!(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST))
                Fail("the box [" + caption + "] is not topmost");
        } else if (step == "answers") {
            // The dialog answers within MS: its thread is not blocked.
            DWORD_PTR r;
            if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, atoi(arg().c_str()),
                                     &r))
                Fail("the setup dialog does not answer");
        } else if (step == "second-exit") {
            DWORD want = strtoul(arg().c_str(), 0, 0), ms = strtoul(arg().c_str(), 0, 0), got = 0;
            if (WaitForSingleObject(second.hProcess, ms) != WAIT_OBJECT_0)
                Fail("the second start did not end");
            GetExitCodeProcess(second.hProcess, &got);
            printf("second exit code %lu\n", got);
            if (got != want)
                Fail("second exit code " + std::to_string(got));
        } else if (step == "dialogs") {
            int want = atoi(arg().c_str()), got = 0;
            EnumWindows(CountDialogs, (LPARAM)&got);
            if (got != want)
                Fail(std::to_string(got) + " setup dialogs");
        } else if (step == "no-box") {
            // No box of the installer's own beside its dialog within MS.
            if (HWND box = Find(installer.dwProcessId, "", dialog, atoi(arg().c_str())))
                Fail("a box appeared: " + BoxText(box));
        } else if (step == "no-dialog") {
            // None within MS; an installer that has ended shows none later.
            DWORD ms = atoi(arg().c_str());
            for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < ms;) {
                if (FindNow(installer.dwProcessId, "SETUP Tunewrangler"))
                    Fail("a dialog appeared");
                if (WaitForSingleObject(installer.hProcess, 100) == WAIT_OBJECT_0)
                    break;
            }
        } else if (step == "edit-is") {
            std::string want = arg(), got = Text(Item(1025));
            printf("edit: %s\n", got.c_str());
            if (got != want)
                Fail("edit holds [" + got + "], not [" + want + "]");
        } else if (step == "check-is") {
            LRESULT got = SendMessageA(Item(1027), BM_GETCHECK, 0, 0);
            if (got != atoi(arg().c_str()))
                Fail("check box state " + std::to_string(got));
        } else if (step == "set-edit") {
            SendMessageA(Item(1025), WM_SETTEXT, 0, (LPARAM)arg().c_str());
        } else if (step == "set-edit-w") {
            // As typed, in Unicode: letters the ANSI code page may lack.
            arg();
            int n = 0;
            LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
            if (!wide || (int)i + 1 >= n)
                Fail("no wide argument");
            SendMessageW(Item(1025), WM_SETTEXT, 0, (LPARAM)wide[i + 1]);
            LocalFree(wide);
        } else if (step == "uncheck") {
            PostMessageA(Item(1027), BM_CLICK, 0, 0);
            Sleep(300);
            if (SendMessageA(Item(1027), BM_GETCHECK, 0, 0) != BST_UNCHECKED)
                Fail("the check box did not clear");
        } else if (step == "click") {
            PostMessageA(Item(atoi(arg().c_str())), BM_CLICK, 0, 0);
        } else if (step == "box" || step == "answer" || step == "any-box" || step == "any-answer" ||
                   step == "second-box") {
            // answer names the button of a box with others: IDYES 6, IDNO 7,
            // IDRETRY 4, IDCANCEL 2; box presses OK.
            bool any = step.compare(0, 4, "any-") == 0;
            std::string caption = arg(), prefix = arg();
            int button = step.find("answer") != std::string::npos ? atoi(arg().c_str()) : IDOK;
            DWORD pid = any ? 0 : step == "second-box" ? second.dwProcessId : installer.dwProcessId;
            HWND box = Find(pid, caption, dialog);
            if (!box)
                Fail("no message box [" + caption + "]");
            std::string text = BoxText(box);
            printf("box [%s]: %s\n", caption.c_str(), text.c_str());
            if (text.compare(0, prefix.size(), prefix))
                Fail("box text does not begin with [" + prefix + "]");
            PostMessageA(box, WM_COMMAND, button, 0);
            // Gone before the next step looks for a box of the same caption.
            for (int waited = 0; IsWindow(box) && waited < 10000; waited += 50)
                Sleep(50);
        } else if (step == "picker") {
            std::string how = arg();
            HWND picker = Find(installer.dwProcessId, "", dialog);
            if (!picker)
                Fail("the folder picker did not open");
            printf("picker: %s\n", Text(picker).c_str());
            // The folder it was given is selected while it opens (the
            // installer's callback sends it before the picker shows): once
            // its thread answers, it is ready.
            DWORD_PTR r;
            SendMessageTimeoutA(picker, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
            PostMessageA(picker, WM_COMMAND, how == "ok" ? IDOK : IDCANCEL, 0);
            if (!Gone(picker, 10000))
                Fail("the folder picker did not close");
            // The dialog's thread answers again once the picker has returned
            // and the edit holds what it gave (or a box says why not).
            SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
        } else if (step == "product") {
            std::string name = arg();
            HWND box = Find(0, name, 0, 30000);
            if (!box)
                Fail("the product " + name + " did not start");
            printf("product: %s\n", BoxText(box).c_str());
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        } else if (step == "close") {
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (step == "exit") {
            DWORD want = strtoul(arg().c_str(), 0, 0), got = 0;
            if (WaitForSingleObject(installer.hProcess, 60000) != WAIT_OBJECT_0)
                Fail("the installer did not end");
            GetExitCodeProcess(installer.hProcess, &got);
            printf("exit code %lu\n", got);
            if (got != want)
                Fail("exit code " + std::to_string(got) + ", not " + std::to_string(want));
            installer = PROCESS_INFORMATION{};
        } else if (step == "sleep") {
            Sleep(atoi(arg().c_str()));
        } else if (step == "end-process") {
            // Every process of that file name, ended by its id: a desktop
            // without Explorer.
            std::string name = arg();
            HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
            PROCESSENTRY32 pe;
            pe.dwSize = sizeof(pe);
            for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe)) {
                if (_stricmp(pe.szExeFile, name.c_str()))
                    continue;
                HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pe.th32ProcessID);
                if (!p || !TerminateProcess(p, 1))
                    Fail("cannot end " + name);
                WaitForSingleObject(p, 10000);
                CloseHandle(p);
                printf("ended %s (%lu)\n", name.c_str(), pe.th32ProcessID);
            }
            CloseHandle(snap);
        } else if (step == "hold") {
            // As a running program holds its own file.
            held = CreateFileA(arg().c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
            if (held == INVALID_HANDLE_VALUE)
                Fail("cannot hold " + a[i]);
        } else if (step == "launch") {
            // A program started and left running, as a user leaves the product open.
            PROCESS_INFORMATION pi{};
            Start(arg(), &pi);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        } else if (step == "hold-read") {
            // Open for reading, as a viewer holds a file: it may be copied, not replaced.
            held =
                CreateFileA(arg().c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
            if (held == INVALID_HANDLE_VALUE)
                Fail("cannot hold " + a[i]);
        } else if (step == "wm-close") {
            // As Task Manager's End task or the taskbar's Close sends it.
            PostMessageA(dialog, WM_CLOSE, 0, 0);
        } else if (step == "any-wait-box") {
            // A box of any process, left unanswered.
            std::string caption = arg(), prefix = arg();
            HWND box = Find(0, caption, dialog);
            if (!box || BoxText(box).compare(0, prefix.size(), prefix))
                Fail("no message box [" + caption + "] beginning [" + prefix + "]" +
                     (box ? ": " + BoxText(box) : ""));
            printf("box [%s]: %s\n", caption.c_str(), BoxText(box).c_str());
        } else if (step == "open-to-users") {
            // Everyone may change it: a folder made by hand where any user writes.
            std::string path = arg();
            EXPLICIT_ACCESSA ea{};
            ea.grfAccessPermissions = GENERIC_ALL;
            ea.grfAccessMode = SET_ACCESS;
            ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
            ea.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
            ea.Trustee.ptstrName = (LPSTR) "EVERYONE";
            PACL acl = 0;
            if (SetEntriesInAclA(1, &ea, 0, &acl) ||
                SetNamedSecurityInfoA(&path[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, 0, 0,
                                      acl, 0))
                Fail("cannot open " + path + " to users");
            LocalFree(acl);
        } else if (step == "release") {
            CloseHandle(held);
        } else if (step == "regset") {
            std::string key = arg(), name = arg(), data = arg();
            HKEY h;
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
            if (name[0] == '#') { // a number, not a string
                DWORD n = atoi(data.c_str());
                RegSetValueExA(h, name.c_str() + 1, 0, REG_DWORD, (BYTE*)&n, 4);
            } else {
                RegSetValueExA(h, name.c_str(), 0, REG_SZ, (const BYTE*)data.c_str(),
                               DWORD(data.size() + 1));
            }
            RegCloseKey(h);
        } else if (step == "regput") {
            std::string root = arg(), key = arg(), name = arg(), data = arg();
            HKEY h;
            RegCreateKeyExA(Root(root), key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
            RegSetValueExA(h, name.c_str(), 0, REG_SZ, (const BYTE*)data.c_str(),
                           DWORD(data.size() + 1));
            RegCloseKey(h);
        } else if (step == "regbin") {
            // A binary value of HKLM, given in hex (a digest).
            std::string key = arg(), name = arg(), hex = arg();
            std::string bytes;
            for (size_t k = 0; k + 1 < hex.size(); k += 2)
                bytes += (char)strtoul(hex.substr(k, 2).c_str(), 0, 16);
            HKEY h;
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
            RegSetValueExA(h, name.c_str(), 0, REG_BINARY, (const BYTE*)bytes.data(),
                           DWORD(bytes.size()));
            RegCloseKey(h);
        } else if (step == "regdword") {
            std::string root = arg(), key = arg(), name = arg();
            DWORD n = strtoul(arg().c_str(), 0, 0);
            HKEY h;
            RegCreateKeyExA(Root(root), key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0);
            RegSetValueExA(h, name.c_str(), 0, REG_DWORD, (BYTE*)&n, 4);
            RegCloseKey(h);
        } else if (step == "regdel") {
            std::string root = arg(), key = arg();
            RegDeleteTreeA(Root(root), key.c_str());
            RegDeleteKeyA(Root(root), key.c_str());
        } else if (step == "regdel64") {
            // The 64-bit view from a 32-bit driver: what a 64-bit program left.
            std::string key = arg();
            HKEY h;
            if (!RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                               &h)) {
                RegDeleteTreeA(h, 0);
                RegCloseKey(h);
                RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
            }
        } else if (step == "regunset") {
            std::string root = arg(), key = arg(), name = arg();
            HKEY h;
            if (!RegOpenKeyExA(Root(root), key.c_str(), 0, KEY_ALL_ACCESS, &h)) {
                RegDeleteValueA(h, name.c_str());
                RegCloseKey(h);
            }
        } else if (step == "no-key") {
            HKEY h;
            if (!RegOpenKeyExA(HKEY_LOCAL_MACHINE, arg().c_str(), 0, KEY_READ, &h)) {
                RegCloseKey(h);
                Fail("the key " + a[i] + " exists");
            }
        } else if (step == "file-has") {
            std::string path = arg(), want = arg();
            FILE* f = fopen(path.c_str(), "rb");
            std::string got;
            char buf[4096];
            while (f && !feof(f))
                got.append(buf, fread(buf, 1, sizeof(buf), f));
            if (f)
                fclose(f);
            if (got.find(want) == std::string::npos)
                Fail(path + " lacks [" + want + "]: [" + got + "]");
        } else if (step == "layout") {
            // The dialog's size, and every control inside its client area:
            // at any DPI, none may be cut. One pixel is rounding: the Install
            // button ends on the template's last dialog unit, and each
            // coordinate is rounded to pixels on its own.
            RECT w, c;
            GetWindowRect(dialog, &w);
            GetClientRect(dialog, &c);
            printf("layout dialog %ld %ld client %ld %ld\n", w.right - w.left, w.bottom - w.top,
                   c.right, c.bottom);
            for (HWND ctl = GetWindow(dialog, GW_CHILD); ctl; ctl = GetWindow(ctl, GW_HWNDNEXT)) {
                RECT r;
                GetWindowRect(ctl, &r);
                MapWindowPoints(0, dialog, (POINT*)&r, 2);
                int id = GetDlgCtrlID(ctl);
                printf("layout control %d %ld %ld %ld %ld\n", id, r.left, r.top, r.right, r.bottom);
                if (r.left < 0 || r.top < 0 || r.right > c.right + 1 || r.bottom > c.bottom + 1 ||
                    r.right <= r.left || r.bottom <= r.top)
                    Fail("control " + std::to_string(id) + " is cut");
            }
        } else if (step == "no-file") {
            if (GetFileAttributesA(arg().c_str()) != INVALID_FILE_ATTRIBUTES)
                Fail(a[i] + " exists");
        } else if (step == "shell-open") {
            // As Explorer runs a verb of a file: the registered command line.
            std::string verb = arg(), file = arg();
            if ((INT_PTR)ShellExecuteA(0, verb.c_str(), file.c_str(), 0, 0, SW_SHOWNORMAL) <= 32)
                Fail("the shell cannot " + verb + " " + file);
        } else if (step == "crash-thread") {
            // A thread of the installer that starts at address 0: its fault
            // reaches the filter the installer's entry set.
            DWORD id;
            HANDLE t = CreateRemoteThread(installer.hProcess, 0, 0, 0, 0, 0, &id);
            if (!t)
                Fail("cannot start a thread in the installer");
            CloseHandle(t);
        } else if (step == "rm") {
            // In this process: a command interpreter started for it costs a
            // second or two under qemu-i386.
            Remove(arg());
            // The random walks' steps (tests/e2e/walk.py), which decide as
            // they go:
            //   serve | next MS SKIP | press HWND ID | post-close | dialog-exists |
            //   gone PID MS | settle MS NAMES | regdump KEYS | open-folder PATH
        } else if (step == "serve") {
            // Further steps from standard input, one line each, tab-separated;
            // "ready" before each line is read, and the run ends at its end.
            printf("ready\n");
            fflush(stdout);
            char line[8192];
            if (!fgets(line, sizeof(line), stdin))
                break;
            std::vector<std::string> more;
            std::string cur;
            for (const char* p = line; *p && *p != '\n' && *p != '\r'; ++p) {
                if (*p == '\t') {
                    more.push_back(cur);
                    cur.clear();
                } else {
                    cur += *p;
                }
            }
            if (!cur.empty() || !more.empty()) // an empty line only asks for "ready"
                more.push_back(cur);
            more.push_back("serve");
            a.insert(a.begin() + i + 1, more.begin(), more.end());
        } else if (step == "next") {
            // What happens next within MS, on one line: a visible box (a
            // dialog-class window of any process but the setup dialog and the
            // windows in SKIP, handles joined by commas): "event box HWND PID
            // CAPTION TEXT BUTTONS", tab-separated, line breaks as \n, each
            // button as ID=TEXT joined by ";"; else the program started last
            // has ended: "event exit CODE"; else "event none". A backslash in
            // a text is doubled, a tab and a line break written \t and \n.
            DWORD ms = strtoul(arg().c_str(), 0, 0);
            std::string skip = "," + arg() + ",";
            auto flat = [](std::string s) {
                std::string out;
                for (size_t k = 0; k < s.size(); ++k)
                    if (s[k] == '\r')
                        continue;
                    else if (s[k] == '\n')
                        out += "\\n";
                    else if (s[k] == '\t')
                        out += "\\t";
                    else if (s[k] == '\\')
                        out += "\\\\";
                    else
                        out += s[k];
                return out;
            };
            std::string event;
            for (DWORD t0 = GetTickCount(); event.empty(); Sleep(50)) {
                for (HWND w = FindWindowExA(0, 0, "#32770", 0); w && event.empty();
                     w = FindWindowExA(0, w, "#32770", 0)) {
                    std::string id = std::to_string((unsigned long long)(UINT_PTR)w);
                    if (w == dialog || !IsWindowVisible(w) ||
                        skip.find("," + id + ",") != std::string::npos)
                        continue;
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    std::string buttons;
                    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                        if (ClassOf(c) == "Button" && IsWindowVisible(c))
                            buttons += (buttons.empty() ? "" : ";") +
                                       std::to_string(GetDlgCtrlID(c)) + "=" + flat(Text(c));
                    event = "box\t" + id + "\t" + std::to_string(pid) + "\t" + flat(Text(w)) +
                            "\t" + flat(BoxText(w)) + "\t" + buttons;
                }
                DWORD code = 0;
                if (event.empty() && installer.hProcess &&
                    WaitForSingleObject(installer.hProcess, 0) == WAIT_OBJECT_0) {
                    GetExitCodeProcess(installer.hProcess, &code);
                    CloseHandle(installer.hProcess);
                    CloseHandle(installer.hThread);
                    installer = PROCESS_INFORMATION{};
                    event = "exit\t" + std::to_string(code);
                }
                if (event.empty() && GetTickCount() - t0 >= ms)
                    event = "none";
            }
            printf("event\t%s\n", event.c_str());
        } else if (step == "press") {
            // A button of a box named by its handle; waits for the box to go.
            HWND w = (HWND)(UINT_PTR)strtoull(arg().c_str(), 0, 10);
            int id = atoi(arg().c_str());
            PostMessageA(w, WM_COMMAND, id, 0);
            for (int waited = 0; IsWindow(w) && IsWindowVisible(w) && waited < 10000; waited += 50)
                Sleep(50);
            printf("pressed %d%s\n", id, IsWindow(w) && IsWindowVisible(w) ? ", still there" : "");
        } else if (step == "post-close") {
            // WM_CLOSE itself, as Task Manager's End Task or a logoff asks a
            // window to close, whatever the window is doing.
            PostMessageA(dialog, WM_CLOSE, 0, 0);
        } else if (step == "dialog-exists") {
            // Whether the setup dialog is still a window (shown or not).
            printf("dialog %s\n", IsWindow(dialog) ? "exists" : "gone");
        } else if (step == "gone") {
            // The process PID has ended within MS (one that is not there is).
            DWORD pid = strtoul(arg().c_str(), 0, 0), ms = strtoul(arg().c_str(), 0, 0);
            HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
            bool gone = !p || WaitForSingleObject(p, ms) == WAIT_OBJECT_0;
            if (p)
                CloseHandle(p);
            printf("%s %lu\n", gone ? "gone" : "alive", pid);
        } else if (step == "settle") {
            // Waits up to MS for no process of these file names (joined by
            // commas); prints "settled", or "left" and those that still run.
            DWORD ms = strtoul(arg().c_str(), 0, 0);
            std::string names = "," + arg() + ",", left;
            for (DWORD t0 = GetTickCount();; Sleep(100)) {
                left.clear();
                HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
                PROCESSENTRY32 pe;
                pe.dwSize = sizeof(pe);
                for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe)) {
                    std::string n = pe.szExeFile;
                    for (auto& ch : n)
                        ch = (char)tolower((unsigned char)ch);
                    if (names.find("," + n + ",") != std::string::npos)
                        left += " " + n + "(" + std::to_string(pe.th32ProcessID) + ")";
                }
                CloseHandle(snap);
                if (left.empty() || GetTickCount() - t0 >= ms)
                    break;
            }
            printf("%s%s\n", left.empty() ? "settled" : "left", left.c_str());
        } else if (step == "regdump") {
            // Every key and value under these keys of HKLM (joined by commas),
            // in the 64-bit view: "K PATH" and "V NAME TYPE HEX-DATA" lines,
            // tab-separated, names in UTF-8. The registry as it is now: the
            // wine server writes its files only now and then.
            std::string keys = arg() + ",";
            auto utf8 = [](const wchar_t* w) {
                char buf[4096] = "";
                WideCharToMultiByte(CP_UTF8, 0, w, -1, buf, sizeof(buf), 0, 0);
                return std::string(buf);
            };
            std::vector<std::wstring> todo;
            for (size_t from = 0, comma; (comma = keys.find(',', from)) != std::string::npos;
                 from = comma + 1) {
                wchar_t w[1024] = L"";
                MultiByteToWideChar(CP_UTF8, 0, keys.substr(from, comma - from).c_str(), -1, w,
                                    1024);
                if (*w)
                    todo.push_back(w);
            }
            while (!todo.empty()) {
                std::wstring path = todo.back();
                todo.pop_back();
                HKEY h;
                if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                                  &h))
                    continue;
                printf("K\t%s\n", utf8(path.c_str()).c_str());
                wchar_t name[1024];
                static BYTE data[65536];
                for (DWORD k = 0;; ++k) {
                    DWORD n = 1024, len = sizeof(data), type = 0;
                    if (RegEnumValueW(h, k, name, &n, 0, &type, data, &len))
                        break;
                    std::string hex;
                    for (DWORD b = 0; b < len; ++b) {
                        char two[3];
                        sprintf(two, "%02x", data[b]);
                        hex += two;
                    }
                    printf("V\t%s\t%lu\t%s\n", utf8(name).c_str(), type, hex.c_str());
                }
                for (DWORD k = 0;; ++k) {
                    DWORD n = 1024;
                    if (RegEnumKeyExW(h, k, name, &n, 0, 0, 0, 0))
                        break;
                    todo.push_back(path + L"\\" + name);
                }
                RegCloseKey(h);
            }
        } else if (step == "open-folder") {
            // A folder (and the folders on its way) that every user may
            // change, as a folder made in a drive's root by a user is: full
            // control for Everyone, Users and Authenticated Users besides
            // Administrators and SYSTEM, inherited by what is made inside.
            std::string path = arg();
            for (size_t k = 3; k <= path.size(); ++k)
                if (k == path.size() || path[k] == '\\')
                    CreateDirectoryA(path.substr(0, k).c_str(), 0);
            SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY,
                                     nt = SECURITY_NT_AUTHORITY;
            PSID sid[5]{};
            AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid[0]);
            AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0,
                                     0, 0, 0, 0, 0, &sid[1]);
            AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                     &sid[2]);
            AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                     0, 0, 0, 0, 0, &sid[3]);
            AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &sid[4]);
            static DWORD acl[256];
            SECURITY_DESCRIPTOR sd;
            bool ok = InitializeAcl((PACL)acl, sizeof(acl), ACL_REVISION) &&
                      InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
            for (int k = 0; k < 5; ++k)
                ok = ok && AddAccessAllowedAceEx((PACL)acl, ACL_REVISION,
                                                 OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                                 FILE_ALL_ACCESS, sid[k]);
            ok = ok && SetSecurityDescriptorDacl(&sd, TRUE, (PACL)acl, FALSE) &&
                 SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, &sd);
            printf("open folder %s: %s\n", path.c_str(), ok ? "done" : "the system refused");
            for (int k = 0; k < 5; ++k)
                FreeSid(sid[k]);
        } else {
            Fail("unknown step " + step);
        }
        fflush(stdout);
    }
    printf("PASS\n");
    return 0;
}
