#ifndef LOGTALLY_ACTIVITY_MAIL_SOURCE_H_
#define LOGTALLY_ACTIVITY_MAIL_SOURCE_H_

// The mail pages are made from today's sessions of every mailer the BBS
// runs: each mailer's log is a source that adds its sessions, and the mail
// stage puts them together (see mail_stage.h).

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "activity/activity_lists.h"
#include "base/fido_address.h"
#include "base/status.h"
#include "platform/platform.h"
#include "platform/stage_report.h"

namespace logtally {

// The name of the system at an address, as the nodelist lookup gives it
// (kUnknownNode when the nodelist does not name it): one address at a
// time, or many at once, where the lookup can overlap their fetches from
// memory. Made from a function of one address alone, the many are looked
// up one by one.
class SystemNameFunction {
 public:
  using One = std::function<Status(const FidoAddress& address, SystemName* name)>;
  // Sets names[i] to the name of addresses[i], in order; a failure at an
  // address leaves the later names as they are and is returned.
  using Many = std::function<Status(std::span<const FidoAddress> addresses, std::span<SystemName> names)>;

  SystemNameFunction() = default;
  SystemNameFunction(std::nullptr_t) {}  // NOLINT: as a std::function takes it
  template <typename F>
    requires std::is_invocable_r_v<Status, F&, const FidoAddress&, SystemName*>
  SystemNameFunction(F one) : one_(std::move(one)) {}
  // `prepare` makes the lookup ready for calls from several threads at
  // once, and says whether it could.
  SystemNameFunction(One one, Many many, std::function<bool()> prepare = nullptr)
      : one_(std::move(one)), many_(std::move(many)), prepare_(std::move(prepare)) {}

  Status operator()(const FidoAddress& address, SystemName* name) const { return one_(address, name); }
  Status operator()(std::span<const FidoAddress> addresses, std::span<SystemName> names) const {
    if (many_) return many_(addresses, names);
    for (size_t i = 0; i < addresses.size(); ++i)
      if (Status s = one_(addresses[i], &names[i]); !s.ok()) return s;
    return Status::Ok();
  }
  // True when the lookup may now be called from several threads at once;
  // a lookup that cannot prepare for it is for one thread.
  bool PrepareForThreads() const { return prepare_ && prepare_(); }

 private:
  One one_;
  Many many_;
  std::function<bool()> prepare_;
};

class MailSource {
 public:
  virtual ~MailSource() = default;
  // What the source is, for messages and the set-up check: the mailer's
  // name ("D'Bridge").
  virtual std::string Name() const = 0;
  // Adds today's sessions this system made to *outbound and those other
  // systems made to it to *inbound. A failure stops the run with the
  // status returned.
  virtual Status ReadToday(const Platform& platform, const SystemNameFunction& lookup,
                           MailSessionLists* outbound, MailSessionLists* inbound) = 0;
  // How the set-up check sees the source: reads today's sessions as the run
  // would, and tells `report` where its files lie, what they hold today and
  // what is wrong with them. Nothing is written or deleted.
  virtual void Check(const Platform& platform, const SystemNameFunction& lookup, StageReport& report) = 0;
};

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_MAIL_SOURCE_H_
