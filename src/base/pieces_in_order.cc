#include "base/pieces_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace logtally {

void MakePiecesInOrder(size_t pieces, size_t threads, size_t window,
                       const std::function<void(size_t, std::string*)>& make,
                       const std::function<bool(size_t, const std::string&)>& take) {
  window = std::max<size_t>(window, 1);
  std::mutex mutex;
  // Each wakes only whom it concerns: the taker when the piece it waits for
  // is made, a thread when a piece taken leaves room for one more.
  std::condition_variable made_one, took_one;
  std::vector<std::string> made(pieces);
  std::vector<char> done(pieces, 0);
  size_t next = 0;   // the first piece no thread has begun
  size_t taken = 0;  // the pieces handed on so far
  bool stopped = false;
  bool out_of_memory = false;      // a piece could not be made on its thread
  std::vector<std::string> spare;  // texts taken, for the next pieces

  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      took_one.wait(lock, [&] { return stopped || next >= pieces || next < taken + window; });
      if (stopped || next >= pieces) return;
      size_t i = next++;
      std::string text;
      if (!spare.empty()) {
        text = std::move(spare.back());
        spare.pop_back();
      }
      lock.unlock();
      text.clear();
      bool made_whole = true;
      try {
        make(i, &text);
      } catch (const std::bad_alloc&) {
        made_whole = false;
      }
      lock.lock();
      if (!made_whole) out_of_memory = true;
      made[i] = std::move(text);
      done[i] = 1;
      if (i == taken || !made_whole) made_one.notify_one();
    }
  };

  std::vector<std::thread> running;
  // However this ends, out of memory included, the threads are stopped and
  // waited for first.
  struct Joined {
    std::function<void()> stop;
    std::vector<std::thread>& running;
    ~Joined() {
      stop();
      for (std::thread& thread : running)
        if (thread.joinable()) thread.join();
    }
  } joined{[&] {
             std::lock_guard<std::mutex> lock(mutex);
             stopped = true;
             took_one.notify_all();
           },
           running};
  for (size_t t = 0; t < std::min(threads, pieces); ++t) {
    try {
      running.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as the host gives
    }
  }

  if (running.empty()) {
    std::string text;
    for (size_t i = 0; i < pieces; ++i) {
      text.clear();
      make(i, &text);
      if (!take(i, text)) break;
    }
    return;
  }
  for (size_t i = 0; i < pieces; ++i) {
    std::string text;
    {
      std::unique_lock<std::mutex> lock(mutex);
      made_one.wait(lock, [&] { return done[i] != 0 || out_of_memory; });
      if (out_of_memory) break;
      text = std::move(made[i]);
    }
    bool more = take(i, text);
    std::lock_guard<std::mutex> lock(mutex);
    spare.push_back(std::move(text));
    taken = i + 1;
    if (!more) {
      stopped = true;
      took_one.notify_all();
      break;
    }
    took_one.notify_one();
  }
  // The threads waiting for room once every piece is begun are let go.
  joined.stop();
  for (std::thread& thread : running) thread.join();
  if (out_of_memory) throw std::bad_alloc();
}

}  // namespace logtally
