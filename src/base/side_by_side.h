#ifndef LOGTALLY_BASE_SIDE_BY_SIDE_H_
#define LOGTALLY_BASE_SIDE_BY_SIDE_H_

// Pieces of work that touch nothing of each other's, done at the same time:
// each on a thread of its own, or one after the other in the calling
// thread. The caller chooses: a small day's thread starts would cost more
// than they save, and a test that counts file operations wants them in one
// order. Where the host gives no more threads (a process limit), the work
// is done in the calling thread all the same.
//
// Each piece keeps its own result; the caller looks at the results, in
// the order it would have done the pieces, once Wait has returned.

#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace logtally {

// Where the pieces are done: each on a thread of its own, or one after the
// other in the calling thread.
enum class Threads { kOnePerPiece, kCallersOnly };

class SideBySide {
 public:
  explicit SideBySide(Threads threads) : threads_(threads == Threads::kOnePerPiece) {}
  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;
  ~SideBySide() { Wait(); }

  // Starts the piece on a thread of its own, or does it now.
  void Start(std::function<void()> piece) {
    if (threads_) {
      try {
        running_.emplace_back(piece);
        return;
      } catch (const std::system_error&) {
        // No thread to be had: done here instead.
      }
    }
    piece();
  }

  // Returns once every piece started has ended.
  void Wait() {
    for (std::thread& thread : running_) thread.join();
    running_.clear();
  }

 private:
  bool threads_;
  std::vector<std::thread> running_;
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_SIDE_BY_SIDE_H_
