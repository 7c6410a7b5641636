#ifndef LOGTALLY_ACTIVITY_MAIL_STAGE_H_
#define LOGTALLY_ACTIVITY_MAIL_STAGE_H_

// The mail pages' lists from every mailer's log the BBS runs: each source
// (mail_source.h) reads today's sessions, and the stage puts them together.

#include <span>

#include "activity/activity_lists.h"
#include "activity/mail_source.h"
#include "platform/platform.h"

namespace logtally {

// Reads each source in turn into the outbound and inbound lists of *lists:
// a direction holds the first source's sessions in its own order, and each
// further source's merged in by start time (the earlier source's session
// first at equal times); counts and totals are those of all. The
// first failure stops the stage and is returned.
Status ReadTodaysMail(const Platform& platform, std::span<MailSource* const> sources,
                      const SystemNameFunction& lookup, ActivityLists* lists);

// Merges `later` into `earlier` by start time, `earlier`'s first at equal
// times, each list's own order kept, and the entries' own names with them.
void MergeSessions(MailSessionLists* earlier, MailSessionLists&& later);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_MAIL_STAGE_H_
