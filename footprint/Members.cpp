// The files an install wrote into its install directory.
#include "footprint/Members.h"

#include "footprint/Footprint.h"

void Members::Forget()
{
    RegRemove("m", MEMBERS_KEY);
}

static const char* Emptied()
{
    Members::Forget();
    return MEMBERS_KEY;
}

Members::Record::Record() : key("m", Emptied()) {}

Members::List::List() : key(MEMBERS_KEY) {}
