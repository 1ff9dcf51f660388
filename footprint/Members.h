// The files an install wrote into its install directory: one REG_DWORD value
// under MEMBERS_KEY per member, named after it, holding its length. Written
// whole and flushed before any member but the uninstaller is in place; the
// uninstaller removes the files it names and no other file of the folder.
#pragma once
#include "sys/Reg.h"

namespace Members {

// A new record, filled as the archive is walked. An earlier version's names
// go first: left by an uninstaller that did not run, they must not reach the
// new uninstaller, which would delete a user's file of such a name.
class Record {
public:
    Record();
    void Add(const char* name, unsigned len) { key.PutDword(name, len); }
    void Flush() { key.Flush(); }

private:
    RegPut key;
};

// The record gone, once the members are.
void Forget();

// The record as it stands.
class List {
public:
    List();
    // Member i's name; false past the last.
    bool Name(unsigned i, char* buf260) { return key.ValueName(i, buf260); }

private:
    RegGet key;
};

} // namespace Members
