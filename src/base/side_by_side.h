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

#include <atomic>
#include <exception>
#include <functional>
#include <new>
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
  // Waits as Wait does; a piece that ran out of memory throws here too,
  // unless an exception is on its way out already.
  ~SideBySide() noexcept(false) {
    Join();
    if (out_of_memory_ && std::uncaught_exceptions() == 0) {
      out_of_memory_ = false;
      throw std::bad_alloc();
    }
  }

  // Starts the piece on a thread of its own, or does it now.
  void Start(std::function<void()> piece) {
    if (threads_) {
      try {
        running_.emplace_back([this, piece] {
          try {
            piece();
          } catch (const std::bad_alloc&) {
            out_of_memory_ = true;
          }
        });
        return;
      } catch (const std::system_error&) {
        // No thread to be had: done here instead.
      }
    }
    piece();
  }

  // Returns once every piece started has ended. A piece that ran out of
  // memory on a thread of its own is out of memory here: std::bad_alloc,
  // as it would have been in the calling thread.
  void Wait() {
    Join();
    if (out_of_memory_.exchange(false)) throw std::bad_alloc();
  }

 private:
  void Join() {
    for (std::thread& thread : running_) thread.join();
    running_.clear();
  }

  bool threads_;
  std::vector<std::thread> running_;
  std::atomic<bool> out_of_memory_{false};
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_SIDE_BY_SIDE_H_
