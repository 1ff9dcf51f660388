// File operations that ride out a short hold: a scanner's or an indexer's
// handle on a file that has just appeared or changed, or the image of a
// program that has just ended, which the system lets go a moment later.
#pragma once

// How long a hold is waited out: pauses of 50, 100, ... 500 ms, 2750 ms in
// all; for the image of a process that has just ended, which a copy of the
// uninstaller deletes once its original is gone, 50 ... 1000 ms, 10.5 s.
enum { PATIENT_TRIES = 10, PATIENT_IMAGE_TRIES = 20, PATIENT_STEP_MS = 50 };

// Each first clears the read-only attribute of the file it removes or
// replaces (Probe: of the file Remove would take), then returns 0 when done,
// else the system's error of its last try. One that fails with a sharing
// violation, a lock violation or access denied is tried again after a pause,
// each pause traced, until the pauses are spent: a file held for longer (the
// product running) gets its error as before, late.
unsigned long MovePatiently(const char* from, const char* to); // replaces to
unsigned long RemovePatiently(const char* path, unsigned tries = PATIENT_TRIES);
// Whether path could be deleted now: opened for deletion, shared with nobody,
// and marked for deletion, then unmarked; the file stays. ERROR_RUNNING: a
// program runs from it (the product left open), which only its end lets go.
unsigned long ProbePatiently(const char* path);
enum { ERROR_RUNNING = 170 /* ERROR_BUSY */ };
