#include "base/program_identity.h"

namespace logtally {

const ProgramTitles kStandardTitles = {
    " \xFA RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xFA ",
    " \xF9 RemoteAccess & D'Bridge Calls Today \xF9 ",
    "        RemoteAccess(tm) & D'Bridge(tm) Callers Today! \xF9 ",
    "logtally",
    "the standard build",
};

const ProgramTitles k286Titles = {
    "/286 \xFA RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xFA ",
    "/286\xF9RemoteAccess & D'Bridge Calls Today\xF9",
    "     RemoteAccess(tm) & D'Bridge(tm) Callers Today! (286) \xF9 ",
    "logtally286",
    "the 286 build (titles of the build for 80286-class processors)",
};

}  // namespace logtally
