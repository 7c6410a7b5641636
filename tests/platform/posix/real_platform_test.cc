#include "platform/real_platform.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace logtally {
namespace {

void (*Handler(int signal))(int) {
  struct sigaction current = {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

void CountingHandler(int) {}

TEST(RealPlatformTest, BreakKeysAreOffDuringTheRunAndGivenBackAfter) {
  struct sigaction counting = {};
  counting.sa_handler = CountingHandler;
  struct sigaction saved_int, saved_quit;
  ::sigaction(SIGINT, &counting, &saved_int);
  ::sigaction(SIGQUIT, &counting, &saved_quit);
  {
    RealPlatform host;
    EXPECT_EQ(Handler(SIGINT), SIG_IGN);
    EXPECT_EQ(Handler(SIGQUIT), SIG_IGN);
  }
  EXPECT_EQ(Handler(SIGINT), &CountingHandler);
  EXPECT_EQ(Handler(SIGQUIT), &CountingHandler);
  ::sigaction(SIGINT, &saved_int, nullptr);
  ::sigaction(SIGQUIT, &saved_quit, nullptr);
}

}  // namespace
}  // namespace logtally
