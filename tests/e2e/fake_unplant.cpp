// An earlier installation's uninstaller, for the tests: it notes its command
// line in C:\unplant.log (it may run from a copy in a folder of its own),
// takes a while, then notes its end.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const char* log = "C:\\unplant.log";
    FILE* f = fopen(log, "ab");
    fprintf(f, "started: %s\n", GetCommandLineA());
    fclose(f);
    Sleep(1500);
    f = fopen(log, "ab");
    fprintf(f, "ended\n");
    fclose(f);
    return 0;
}
