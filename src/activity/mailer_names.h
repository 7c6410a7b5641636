#ifndef LOGTALLY_ACTIVITY_MAILER_NAMES_H_
#define LOGTALLY_ACTIVITY_MAILER_NAMES_H_

// The names of the mailers whose logs the sessions come from, each kept
// once for the whole process, so that a session holds its mailer as one
// byte: a source numbers its own name once and sets the number on each of
// its sessions; the files that carry the day as data write the name.

#include <cstdint>
#include <string_view>

namespace logtally {

// 0 is no mailer; the names are numbered from 1 in the order first given.
using MailerNumber = uint8_t;

// The number of the mailer `name`, the same for the same name throughout
// the process; safe from several threads at once. A process names a few
// mailers (one a source); past the 255th name, or for an empty one, 0.
MailerNumber NumberMailer(std::string_view name);

// The name numbered `number`, as given; "" for 0 and for a number never
// given.
std::string_view MailerName(MailerNumber number);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_MAILER_NAMES_H_
