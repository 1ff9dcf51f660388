// Helpers shared by the tests.
#include "TestSupport.h"

#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "diag/Diag.h"

namespace test {

// A fatal failure inside a test writes its page as the programs' entry has it.
static const bool pageNamed = (writePage = WritePage, true);

// Guards traceSink and captured, which Catch touches on whichever thread traces while
// TraceCapture's members run on the test's thread.
static std::mutex traceLock;
// Null outside a TraceCapture's life: Catch then appends nothing.
static std::vector<std::string>* traceSink;

ScratchDir::ScratchDir(const std::string& tag)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // Keeps two folders of one tag in one process apart: "copy" gives tw_copy_<pid>_1, then
    // tw_copy_<pid>_2.
    static unsigned counter;
    path_ = std::string(tmp) + "tw_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++counter);
    // A leftover of the same name from an earlier run is taken away first, so the folder starts
    // empty.
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), 0);
}

ScratchDir::~ScratchDir()
{
    RemoveTree(path_);
}

void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Skipping these keeps the recursion from walking into the folder itself or its
            // parent.
            if (name == "." || name == "..")
                continue;
            std::string full = path + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    // On a plain file RemoveDirectoryA fails and DeleteFileA takes it, so a file path works too; a
    // missing path fails both silently.
    if (!RemoveDirectoryA(path.c_str()))
        DeleteFileA(path.c_str());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

bool IsDir(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string HereDir()
{
    char buf[MAX_PATH];
    GetModuleFileNameA(0, buf, MAX_PATH);
    std::string s = buf;
    // The module's path up to its last backslash, without that backslash.
    return s.substr(0, s.rfind('\\'));
}

std::string Beside(const std::string& exe)
{
    return HereDir() + "\\" + exe;
}

ChildRun RunChild(const std::string& cmdLine, bool debug, DWORD timeoutMs)
{
    // An exit code of ~0u with no trace marks a child that never started.
    ChildRun run{~0u, {}};
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into the command line, so it gets a writable copy.
    std::string cmd = cmdLine;
    if (!CreateProcessA(0, &cmd[0], 0, 0, FALSE, debug ? DEBUG_ONLY_THIS_PROCESS : 0, 0, 0, &si,
                        &pi))
        return run;
    if (!debug) {
        // On timeout the child is ended and its exit code reads 0xDEAD.
        if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, 10000);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return run;
    }
    DWORD start = GetTickCount();
    for (;;) {
        DEBUG_EVENT ev;
        // Waiting a second at a time lets the timeout be checked; after TerminateProcess the exit
        // event still comes and ends the loop.
        if (!WaitForDebugEvent(&ev, 1000)) {
            if (GetTickCount() - start > timeoutMs) {
                TerminateProcess(pi.hProcess, 0xDEAD);
            }
            continue;
        }
        DWORD status = DBG_CONTINUE;
        if (ev.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) {
            const auto& info = ev.u.DebugString;
            std::string text(info.nDebugStringLength, '\0');
            SIZE_T got = 0;
            // got may fall short of the length asked for; text is cut to what was read, then
            // trailing NULs go.
            ReadProcessMemory(pi.hProcess, info.lpDebugStringData, &text[0], text.size(), &got);
            text.resize(got);
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            run.trace.push_back(text);
        } else if (ev.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            // Not ours to handle: let the child's own filters see it.
            if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
        } else if (ev.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
            // The debugger receives file handles for the image and each DLL; left open they would
            // leak and hold those files.
            CloseHandle(ev.u.CreateProcessInfo.hFile);
        } else if (ev.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
            CloseHandle(ev.u.LoadDll.hFile);
        }
        bool done = ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
        if (done)
            run.exitCode = ev.u.ExitProcess.dwExitCode;
        // Every event must be continued or the child stays stopped; the exit event too, before the
        // loop ends.
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
        if (done)
            break;
    }
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}

static LONG CALLBACK Catch(EXCEPTION_POINTERS* e)
{
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    // OutputDebugStringA raises this with the length and the string's address as its first two
    // parameters.
    if (r->ExceptionCode != DBG_PRINTEXCEPTION_C || r->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    std::lock_guard<std::mutex> hold(traceLock);
    if (traceSink)
        traceSink->push_back((const char*)r->ExceptionInformation[1]);
    // The exception counts as handled and execution resumes, whether or not a capture is live.
    return EXCEPTION_CONTINUE_EXECUTION;
}

static std::vector<std::string> captured;

TraceCapture::TraceCapture()
{
    std::lock_guard<std::mutex> hold(traceLock);
    // One static buffer: each capture starts empty, and two alive at once would share it.
    captured.clear();
    traceSink = &captured;
    // First in the handler list, so it sees each trace line before other vectored handlers.
    handler_ = AddVectoredExceptionHandler(1, Catch);
}

TraceCapture::~TraceCapture()
{
    // The handler goes before the sink is cleared, so no line arrives after.
    RemoveVectoredExceptionHandler(handler_);
    std::lock_guard<std::mutex> hold(traceLock);
    traceSink = 0;
}

std::vector<std::string> TraceCapture::lines() const
{
    std::lock_guard<std::mutex> hold(traceLock);
    // A copy taken under the lock, readable while tracing goes on.
    return captured;
}

std::string Body(const std::string& line)
{
    size_t sp = line.find(' ');
    // "1234 opened x" gives "opened x"; a line with no space comes back whole.
    return sp == std::string::npos ? line : line.substr(sp + 1);
}

std::string AppDataDir()
{
    char buf[MAX_PATH];
    SHGetFolderPathA(0, CSIDL_APPDATA, 0, SHGFP_TYPE_CURRENT, buf);
    return buf;
}

RegValue RegRead(HKEY root, const std::string& key, const std::string& name)
{
    RegValue v;
    HKEY h;
    // A nonzero result is failure: the value stays not present.
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h))
        return v;
    char buf[4096];
    DWORD size = sizeof(buf);
    // A value over 4096 bytes fails the query and reads as not present.
    if (!RegQueryValueExA(h, name.c_str(), 0, &v.type, (BYTE*)buf, &size)) {
        v.present = true;
        v.size = size;
        v.bytes.assign(buf, size);
        // One terminating NUL is dropped from data only: stored "ab" plus NUL gives size 3, data
        // "ab".
        v.data.assign(buf, size && buf[size - 1] == 0 ? size - 1 : size);
    }
    RegCloseKey(h);
    return v;
}

} // namespace test
