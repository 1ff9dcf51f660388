// Debug trace, information box and fatal error report.
#pragma once

enum { TRACE_LINE = 16000, MAX_TRACE_THREADS = 10 };

void DBG(const char* text);
void DBGF(const char* fmt, ...);
void Hey(const char* text, const char* caption);

void Die(const char* msg, const char* msg2, int rc, bool exit);
// Set by the crash handler before its report: a process that has crashed
// asks no shell, and starts no browser with its own rights: a box names the
// page instead.
extern volatile bool inCrashHandler;
// Set for a run no one watches (a package manager's): the page is written
// and traced, and no box waits for a click that never comes.
extern bool unattended;
// Set while a fatal report is on its way to the end of the process: the
// loops its boxes and the shell run in dispatch what was posted to our
// windows, and no command of theirs may start.
extern volatile bool dying;
void Err(const char* msg, int rc);
// The diagnostics directory, or the empty string when it cannot be had or
// leaves no room for a file name of ETC_FILE_ROOM characters after it.
enum { ETC_FILE_ROOM = 10 };
char* EtcDir(char* buf);

// The system's text for an error code, or "GetLastError=%d" when it has none.
char* SysText(unsigned long code, char* buf260);
