#ifndef LOGTALLY_NODELIST_NODELIST_STAGE_H_
#define LOGTALLY_NODELIST_NODELIST_STAGE_H_

// The nodelist stage as the set-up check sees it: the index files of the
// nodelist directory, the nodelists NODEINC.RA names, and whether the
// index still fits them.

#include <string_view>

#include "nodelist/nodelist_index.h"
#include "platform/platform.h"
#include "platform/stage_report.h"

namespace logtally {

// Tells `report` where NODEINC.RA, NODEIDX.RA and each nodelist lie, what
// they hold and what is wrong, and the stop a run would make on them.
// Where a run would get past them, the index is loaded into *index as a
// run loads it, for the names of the sessions; true when it was.
bool CheckNodelist(const Platform& platform, StageReport& report, std::string_view nodelist_path,
                   NodelistIndex* index);

}  // namespace logtally

#endif  // LOGTALLY_NODELIST_NODELIST_STAGE_H_
