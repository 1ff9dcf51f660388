// The end of the process on a fatal failure: traced, reported, ended. The
// report that writes the error page is named by the program at its entry;
// this file needs only the trace and the string helpers below it.
#pragma once

// Traces msg and msg2 (may be null), has the page written, and ends the
// process with rc when exit is set (a report nested too deep ends it too).
void Die(const char* msg, const char* msg2, int rc, bool exit);
// Die with the system's text for the thread's last error.
void Err(const char* msg, int rc);

// Writes and shows the error page; none until the program names one (a
// test's program, a failure before the entry): the trace alone tells.
extern void (*writePage)(const char* msg, const char* msg2);
// Set while a fatal report is on its way to the end of the process: the
// loops its boxes and the shell run in dispatch what was posted to our
// windows, and no command of theirs may start.
extern volatile bool dying;
