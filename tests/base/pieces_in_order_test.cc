#include "base/pieces_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace logtally {
namespace {

// Pieces made out of order by threads that take turns at random are taken
// in their order, each whole, with never more than the window made ahead of
// the one taken and every text given to make empty; with no thread they are
// made in the calling thread, one before each take.
TEST(PiecesInOrderTest, TakenInTheirOrderWithinTheWindow) {
  struct Case {
    size_t pieces, threads, window;
  };
  const Case cases[] = {{0, 4, 8}, {1, 4, 8}, {57, 1, 1}, {57, 3, 2}, {200, 8, 16}, {40, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pieces " + std::to_string(c.pieces) + ", threads " + std::to_string(c.threads) +
                 ", window " + std::to_string(c.window));
    std::atomic<size_t> taken{0};
    std::atomic<bool> beyond_window{false}, given_text{false};
    std::mutex mutex;
    std::set<std::thread::id> makers;
    std::vector<size_t> order;
    MakePiecesInOrder(
        c.pieces, c.threads, c.window,
        [&](size_t i, std::string* text) {
          if (i >= taken.load() + c.window) beyond_window = true;
          if (!text->empty()) given_text = true;
          {
            std::lock_guard<std::mutex> lock(mutex);
            makers.insert(std::this_thread::get_id());
          }
          // Later pieces often end first.
          if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          *text = "piece " + std::to_string(i) + std::string(i % 7 * 100, '.');
        },
        [&](size_t i, const std::string& text) {
          EXPECT_EQ(text, "piece " + std::to_string(i) + std::string(i % 7 * 100, '.'));
          order.push_back(i);
          taken = i + 1;
          return true;
        });
    std::vector<size_t> want(c.pieces);
    for (size_t i = 0; i < c.pieces; ++i) want[i] = i;
    EXPECT_EQ(order, want);
    EXPECT_FALSE(beyond_window);
    EXPECT_FALSE(given_text);
    if (c.threads == 0 && c.pieces > 0) {
      EXPECT_EQ(makers, std::set<std::thread::id>({std::this_thread::get_id()}));
    }
    if (c.threads > 0) {
      EXPECT_EQ(makers.count(std::this_thread::get_id()), 0u);
    }
  }
}

// Once take has said no, nothing more is taken, no piece past the window is
// begun, and every piece begun has ended by the time the call returns.
TEST(PiecesInOrderTest, StopsWhereTakeSaysSo) {
  for (size_t threads : {size_t(0), size_t(1), size_t(4)}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::atomic<int> begun{0}, ended{0};
    std::atomic<size_t> highest{0};
    std::vector<size_t> order;
    MakePiecesInOrder(
        1000, threads, 4,
        [&](size_t i, std::string* text) {
          ++begun;
          size_t seen = highest.load();
          while (i > seen && !highest.compare_exchange_weak(seen, i)) {
          }
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          *text = std::to_string(i);
          ++ended;
        },
        [&](size_t i, const std::string& text) {
          EXPECT_EQ(text, std::to_string(i));
          order.push_back(i);
          return i < 9;
        });
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_LT(highest.load(), 9u + 4u + 1u);
    EXPECT_EQ(begun.load(), ended.load());
  }
}

// A piece that runs out of memory on a thread is out of memory in the
// caller, once every thread has ended; the pieces before it are taken.
TEST(PiecesInOrderTest, OutOfMemoryOnAThreadReachesTheCaller) {
  for (size_t threads : {size_t(0), size_t(4)}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::atomic<int> begun{0}, ended{0};
    std::vector<size_t> order;
    EXPECT_THROW(MakePiecesInOrder(
                     100, threads, 4,
                     [&](size_t i, std::string* text) {
                       ++begun;
                       struct Ended {
                         std::atomic<int>& ended;
                         ~Ended() { ++ended; }
                       } counted{ended};
                       if (i == 5) throw std::bad_alloc();
                       *text = std::to_string(i);
                     },
                     [&](size_t i, const std::string&) {
                       order.push_back(i);
                       return true;
                     }),
                 std::bad_alloc);
    // In their order, none from the one that failed on; on threads the
    // failure may be seen before all those ahead of it are taken.
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], k);
    EXPECT_LE(order.size(), 5u);
    if (threads == 0) {
      EXPECT_EQ(order.size(), 5u);
    }
    EXPECT_EQ(begun.load(), ended.load());
  }
}

}  // namespace
}  // namespace logtally
