#ifndef LOGTALLY_BASE_WARNINGS_H_
#define LOGTALLY_BASE_WARNINGS_H_

// What a run passed over that leaves the bulletin short of what the BBS
// has (a log that is not there, a nodelist that cannot be read, two names
// that differ only in letter case): each a line that says what is missing
// and what to change. A run that ends with 0 writes them on standard error,
// "logtally: warning: " before each, so that cron mails them and an event
// batch can log them; the exit code stays as it is.

#include <string>
#include <vector>

namespace logtally {

class Warnings {
 public:
  // The same line twice is kept once.
  void Add(std::string line) {
    for (const std::string& held : lines_)
      if (held == line) return;
    lines_.push_back(std::move(line));
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_WARNINGS_H_
