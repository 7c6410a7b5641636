#include "activity/mail_stage.h"

#include <utility>

namespace logtally {

void MergeSessions(MailSessionLists* earlier, MailSessionLists&& later) {
  if (later.sessions.empty()) return;
  if (earlier->sessions.empty()) {
    // A board with one mailer: its lists as they are, nothing copied.
    *earlier = std::move(later);
    return;
  }
  ActivityList<MailSessionEntry> merged;
  OwnNames names;
  OwnNameCursor a_names(earlier->own_names), b_names(later.own_names);
  auto a = earlier->sessions.begin(), a_end = earlier->sessions.end();
  auto b = later.sessions.begin(), b_end = later.sessions.end();
  while (a != a_end || b != b_end) {
    const bool from_a = b == b_end || (a != a_end && a->start_second <= b->start_second);
    auto& from = from_a ? a : b;
    if (from->own_name) names.Add((from_a ? a_names : b_names).Next(true));
    merged.push_back(std::move(*from++));
  }
  earlier->sessions = std::move(merged);
  earlier->own_names = std::move(names);
  earlier->CountAll(later);
}

Status ReadTodaysMail(const Platform& platform, std::span<MailSource* const> sources,
                      const SystemNameFunction& lookup, ActivityLists* lists) {
  MailSessionLists outbound, inbound;
  Status status;
  for (MailSource* source : sources) {
    MailSessionLists source_outbound, source_inbound;
    status = source->ReadToday(platform, lookup, &source_outbound, &source_inbound);
    MergeSessions(&outbound, std::move(source_outbound));
    MergeSessions(&inbound, std::move(source_inbound));
    if (!status.ok()) break;
  }
  lists->outbound = std::move(outbound);
  lists->inbound = std::move(inbound);
  return status;
}

}  // namespace logtally
