#ifndef LOGTALLY_PLATFORM_STEADY_READ_H_
#define LOGTALLY_PLATFORM_STEADY_READ_H_

// Reading an input as it stood at one moment. Another program may rewrite
// an input while the run reads it: the BBS its LASTCALL.BBS at a caller's
// log-off, an unzip of the week's nodelist over the old one. What the run
// read is then half the old file and half the new. The file's size and
// modification time are taken before and after the read; where they
// differ the file is opened and read again, and a file that changes under
// every one of the attempts stops the run with a read error that names
// it.

#include <functional>
#include <memory>

#include "platform/platform.h"

namespace logtally {

// How many times in all an input that keeps changing is read.
inline constexpr int kSteadyReadAttempts = 3;

// Reads `*file` (open, at its start) with `read`, which reads it from its
// start and replaces whatever an earlier attempt gathered. When the file
// changed meanwhile, `*file` is replaced by `reopen`'s and read again, up
// to kSteadyReadAttempts reads in all; then error 100 naming the file. A
// failure of `read` is returned as it is when the file did not change
// meanwhile (else it is read again); one of `reopen` or of the host's
// stamp is returned as it is.
Status ReadSteadily(std::unique_ptr<InputFile>* file,
                    const std::function<Status(std::unique_ptr<InputFile>*)>& reopen,
                    const std::function<Status(InputFile&)>& read);

// The failure of a file that changed under every attempt to read it.
Status ChangedWhileRead(const std::string& name);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_STEADY_READ_H_
