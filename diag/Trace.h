// Debug trace: one indented line per call on the debugger output.
#pragma once

enum { TRACE_LINE = 16000, MAX_TRACE_THREADS = 10 };

void DBG(const char* text);
void DBGF(const char* fmt, ...);
