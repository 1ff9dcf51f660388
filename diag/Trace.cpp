// Debug trace: one indented line per call on the debugger output.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdarg.h>

#include "diag/Die.h"
#include "diag/Trace.h"
#include "sys/Str.h"

struct TraceSlot {
    volatile LONG tid; // 0: free
    unsigned short level;
};

static TraceSlot slots[MAX_TRACE_THREADS];
static volatile LONG refused; // set once an eleventh thread has been refused

// Deepest indentation printed; deeper scopes still count, they just print here.
enum { MAX_INDENT = 2000 };

static TraceSlot* Slot(LONG tid)
{
    for (int i = 0; i < MAX_TRACE_THREADS; ++i) {
        if (slots[i].tid == tid)
            return &slots[i];
        // Two new threads may race for one free slot; only one wins it.
        if (!slots[i].tid && !InterlockedCompareExchange(&slots[i].tid, tid, 0))
            return &slots[i];
    }
    return 0;
}

// The thread's id and level spaces of indent into line; its length.
static unsigned Prefix(char* line, LONG tid, unsigned level)
{
    wsprintfA(line, "%d ", tid);
    unsigned indent = level < (unsigned)MAX_INDENT ? level : (unsigned)MAX_INDENT;
    unsigned p = StrLen(line);
    for (unsigned i = 0; i < indent; ++i, p += 2)
        line[p] = line[p + 1] = ' ';
    line[p] = 0;
    return p;
}

// Text of t bytes after the prefix of p; what would not fit ends in "...".
static void Append(char* line, unsigned p, const char* text, unsigned t)
{
    if (p + t < TRACE_LINE) {
        MemCopy(line + p, text, t + 1);
        return;
    }
    MemCopy(line + p, text, TRACE_LINE - 1 - p);
    line[TRACE_LINE - 1] = 0;
    StrAppend(line, "...", 4);
}

void DBG(const char* text)
{
    char line[TRACE_LINE];
    LONG tid = (LONG)GetCurrentThreadId();
    TraceSlot* slot = Slot(tid);
    // The eleventh thread: reported once. The report traces too, from this
    // same slotless thread, so its lines go out unindented instead of asking
    // for a slot (and a report) again.
    if (!slot && !InterlockedExchange(&refused, 1))
        Die("too many threads to debug", 0, 99, true);
    unsigned level = slot ? slot->level : 0;
    // The last character, not byte: a path ending in a two-byte character
    // whose second byte is that of a brace opens or closes no scope.
    char last = *StrLast(text);
    // A closing brace at level 0 stays at 0 rather than wrapping round.
    if ((text[0] == '}' || last == '}') && level)
        --level;
    Append(line, Prefix(line, tid, level), text, StrLen(text));
    OutputDebugStringA(line);
    if ((text[0] == '{' || last == '{') && level < 0xFFFF)
        ++level;
    if (slot)
        slot->level = (unsigned short)level;
}

void DBGF(const char* fmt, ...)
{
    char buf[TRACE_LINE];
    buf[1024] = 0; // wvsprintfA writes at most 1024 bytes
    va_list args;
    va_start(args, fmt);
    wvsprintfA(buf, fmt, args);
    va_end(args);
    DBG(buf);
}
