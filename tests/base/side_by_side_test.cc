#include "base/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace logtally {
namespace {

TEST(SideBySideTest, WithoutThreadsEachPieceIsDoneWhenStarted) {
  SideBySide work(Threads::kCallersOnly);
  std::vector<int> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool same_thread = true;
  for (int i = 0; i < 3; ++i)
    work.Start([&, i] {
      order.push_back(i);
      same_thread = same_thread && std::this_thread::get_id() == caller;
    });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(same_thread);
}

TEST(SideBySideTest, WithThreadsThePiecesRunAtTheSameTime) {
  // The first piece waits for the second: done one after the other in one
  // thread, it would give up after its ten seconds without seeing it.
  std::atomic<bool> second_ran{false};
  std::atomic<bool> first_saw_second{false};
  {
    SideBySide work(Threads::kOnePerPiece);
    work.Start([&] {
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!second_ran.load() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
      first_saw_second = second_ran.load();
    });
    work.Start([&] { second_ran = true; });
    work.Wait();
    EXPECT_TRUE(first_saw_second);
  }
}

TEST(SideBySideTest, EveryPieceHasEndedWhenTheWorkGoes) {
  std::atomic<int> ended{0};
  {
    SideBySide work(Threads::kOnePerPiece);
    for (int i = 0; i < 4; ++i)
      work.Start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++ended;
      });
  }
  EXPECT_EQ(ended.load(), 4);
}

// A piece that runs out of memory on its thread is out of memory where
// the work is waited for, after every piece has ended.
TEST(SideBySideTest, OutOfMemoryOnAThreadIsThrownByWait) {
  for (Threads threads : {Threads::kOnePerPiece, Threads::kCallersOnly}) {
    std::atomic<int> ended{0};
    auto run = [&] {
      SideBySide work(threads);
      work.Start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++ended;
      });
      work.Start([] { throw std::bad_alloc(); });
      work.Wait();
    };
    EXPECT_THROW(run(), std::bad_alloc);
    EXPECT_EQ(ended.load(), 1);
  }
}

}  // namespace
}  // namespace logtally
