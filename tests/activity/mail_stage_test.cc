// The mail stage puts the sessions of several mailers together.

#include "activity/mail_stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace logtally {
namespace {

// A source whose sessions are given: "hh:mm:ss address bytes" each.
class GivenSource : public MailSource {
 public:
  GivenSource(std::vector<std::pair<uint32_t, std::string>> outbound, Status result = Status::Ok())
      : outbound_(std::move(outbound)), result_(std::move(result)) {}
  std::string Name() const override { return "given"; }
  Status ReadToday(const Platform&, const SystemNameFunction&, MailSessionLists* outbound,
                   MailSessionLists* inbound) override {
    for (const auto& [start, address] : outbound_) {
      MailSessionEntry entry;
      entry.address = address;
      entry.start_second = start;
      entry.seconds = 60;
      entry.sent_bytes = 1000;
      entry.received_bytes = 10;
      outbound->Add(entry);
    }
    MailSessionEntry in;
    in.address = "in";
    in.start_second = 0;
    in.seconds = 1;
    inbound->Add(in);
    return result_;
  }
  void Check(const Platform&, const SystemNameFunction&, StageReport&) override {}

 private:
  std::vector<std::pair<uint32_t, std::string>> outbound_;
  Status result_;
};

std::vector<std::string> Addresses(const ActivityList<MailSessionEntry>& list) {
  std::vector<std::string> addresses;
  for (const MailSessionEntry& e : list) addresses.emplace_back(e.address.view());
  return addresses;
}

// Each source's own order is kept (a log need not be in time order); the
// second source's sessions go in by start, after the first's at equal
// times; counts and totals are of all.
TEST(MailStageTest, SourcesAreMergedByStartKeepingEachOrder) {
  FakePlatform fake;
  GivenSource dbridge({{600, "a"}, {300, "b"}, {900, "c"}});
  GivenSource binkd({{100, "x"}, {300, "y"}, {1000, "z"}});
  MailSource* sources[] = {&dbridge, &binkd};
  ActivityLists lists;
  ASSERT_TRUE(ReadTodaysMail(fake.platform(), sources, nullptr, &lists).ok());
  EXPECT_EQ(Addresses(lists.outbound.sessions),
            std::vector<std::string>({"x", "y", "a", "b", "c", "z"}));
  EXPECT_EQ(lists.outbound.count, 6u);
  EXPECT_EQ(lists.outbound.seconds, 360);
  EXPECT_EQ(lists.outbound.sent, 6000);
  EXPECT_EQ(lists.outbound.received, 60);
  EXPECT_EQ(Addresses(lists.inbound.sessions), std::vector<std::string>({"in", "in"}));
  EXPECT_EQ(lists.inbound.count, 2u);
  EXPECT_EQ(lists.inbound.seconds, 2);
}

TEST(MailStageTest, AFailingSourceStopsTheStage) {
  FakePlatform fake;
  GivenSource first({{1, "a"}}, Status::Error(kDosReadError, "cannot read the log (error 100)"));
  GivenSource second({{2, "b"}});
  MailSource* sources[] = {&first, &second};
  ActivityLists lists;
  Status s = ReadTodaysMail(fake.platform(), sources, nullptr, &lists);
  EXPECT_EQ(s.error_number(), kDosReadError);
  EXPECT_EQ(Addresses(lists.outbound.sessions), std::vector<std::string>({"a"}));
}

}  // namespace
}  // namespace logtally
