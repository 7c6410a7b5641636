// The mailers' names kept once for the process, a session holding a number.

#include "activity/mailer_names.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace logtally {
namespace {

// Numbers are compared only with each other and with 0, because the names last for the whole
// process and the values may depend on what was numbered before.
TEST(MailerNamesTest, ANameKeepsOneNumberAndGivesItBack) {
  const MailerNumber first = NumberMailer("Mailer A of this test");
  // This temporary string is gone after the statement, so the MailerName check below needs the
  // name kept in storage of its own.
  const MailerNumber second = NumberMailer(std::string("Mailer B of this test"));
  EXPECT_NE(first, 0);
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(NumberMailer(std::string("Mailer A of this test")), first);
  EXPECT_EQ(MailerName(first), "Mailer A of this test");
  EXPECT_EQ(MailerName(second), "Mailer B of this test");
  EXPECT_EQ(NumberMailer(""), 0);
  EXPECT_EQ(MailerName(0), "");
  EXPECT_EQ(MailerName(255), "");  // no test names 255 mailers
}

TEST(MailerNamesTest, ThreadsNumberingOneNameAtOnceGetOneNumber) {
  // Sized before the threads start, so the references they hold stay valid; each writes its own
  // element, read only after the joins.
  std::vector<MailerNumber> numbers(8);
  std::vector<std::thread> threads;
  for (MailerNumber& number : numbers)
    threads.emplace_back([&number] { number = NumberMailer("Mailer of the threads"); });
  for (std::thread& thread : threads) thread.join();
  for (MailerNumber number : numbers) EXPECT_EQ(number, numbers[0]);
  EXPECT_EQ(MailerName(numbers[0]), "Mailer of the threads");
}

}  // namespace
}  // namespace logtally
