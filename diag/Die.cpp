// The end of the process on a fatal failure: the trace, the page, the exit code.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "diag/Die.h"
#include "diag/Trace.h"
#include "sys/Format.h"
#include "sys/Str.h"

// Reports nested inside reports (a page whose own write fails again and
// again) stop here and end the process without another page.
enum { MAX_DIE_NESTING = 3 };
static volatile LONG dieDepth;
volatile bool dying;
void (*writePage)(const char* msg, const char* msg2);

void Die(const char* msg, const char* msg2, int rc, bool exit)
{
    if (exit)
        dying = true;
    DBGF("{ Die msg=%s msg2=%s rc=%d ExitProcess=%c", msg, msg2 ? msg2 : "(null)", rc,
         exit ? 'y' : 'n');
    if (InterlockedIncrement(&dieDepth) > MAX_DIE_NESTING)
        DBG("die: nested report, no page");
    else if (writePage)
        writePage(msg, msg2);
    DBG("} Die");
    if (exit || dieDepth > MAX_DIE_NESTING)
        TerminateProcess(GetCurrentProcess(), rc);
    InterlockedDecrement(&dieDepth);
}

void Err(const char* msg, int rc)
{
    char text[PATHBUF];
    SysText(GetLastError(), text);
    Die(msg, text, rc, true);
}
