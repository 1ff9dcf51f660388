// Information box and fatal error report, with the trace and the end of
// the process beneath them.
#pragma once
#include "diag/Die.h"
#include "diag/Trace.h"

void Hey(const char* text, const char* caption);

// Set by the crash handler before its report: a process that has crashed
// asks no shell, and starts no browser with its own rights: a box names the
// page instead.
extern volatile bool inCrashHandler;
// Set for a run no one watches (a package manager's): the page is written
// and traced, and no box waits for a click that never comes.
extern bool unattended;
// The diagnostics directory, or the empty string when it cannot be had or
// leaves no room for a file name of ETC_FILE_ROOM characters after it.
enum { ETC_FILE_ROOM = 10 };
char* EtcDir(char* buf);
// The error page: written where EtcDir says (else "c:"), then opened by the
// user's own shell or named in a box. Die's writePage, named at entry.
void WritePage(const char* msg, const char* msg2);
