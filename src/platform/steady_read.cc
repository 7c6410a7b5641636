#include "platform/steady_read.h"

#include <string>

namespace logtally {

Status ChangedWhileRead(const std::string& name) {
  return Status::Error(kDosReadError,
                       "cannot read " + name + ": another program changed it while it was read, " +
                           std::to_string(kSteadyReadAttempts) +
                           " times over: run again once that program has written it whole (error 100)")
      .SaysWhatToDo();
}

Status ReadSteadily(std::unique_ptr<InputFile>* file,
                    const std::function<Status(std::unique_ptr<InputFile>*)>& reopen,
                    const std::function<Status(InputFile&)>& read) {
  for (int attempt = 1;; ++attempt) {
    FileStamp before, after;
    if (Status s = (*file)->Stamp(&before); !s.ok()) return s;
    // A file already other than it was at its open counts as changed too.
    bool steady = before.size == (*file)->Size();
    // A read that failed on what another program was writing (a record
    // cut short) is made again as well.
    Status read_status = read(**file);
    if (Status s = (*file)->Stamp(&after); !s.ok()) return read_status.ok() ? s : read_status;
    if (steady && after == before) return read_status;
    if (attempt == kSteadyReadAttempts) return ChangedWhileRead((*file)->Name());
    file->reset();
    if (Status s = reopen(file); !s.ok()) return s;
  }
}

}  // namespace logtally
