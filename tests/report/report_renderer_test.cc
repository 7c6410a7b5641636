#include "report/report_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/report_days.h"
#include "report/report_files.h"

namespace logtally {
namespace {

// The entries of `day` over and over, `times` times.
ActivityLists Repeated(const ActivityLists& day, int times) {
  ActivityLists lists;
  for (int t = 0; t < times; ++t) {
    for (const CallerEntry& e : day.callers) lists.callers.push_back(e);
    for (const MailSessionEntry& e : day.outbound.sessions) lists.outbound.sessions.push_back(e);
    for (const MailSessionEntry& e : day.inbound.sessions) lists.inbound.sessions.push_back(e);
  }
  lists.caller_count = uint32_t(lists.callers.size());
  lists.outbound.count = uint32_t(lists.outbound.sessions.size());
  lists.inbound.count = uint32_t(lists.inbound.sessions.size());
  return lists;
}

size_t EntriesOf(const ActivityLists& lists, int page) {
  return PageEntries(lists, page);
}

// A page as the writer makes a long one: parts of `size` entries, each made
// apart, joined in order; from the first part that may not be followed, the
// rest of the page in one part. Counts those parts in `stops`.
std::string JoinedParts(const ReportRenderer& renderer, int page, const ReportInputs& inputs, size_t size,
                        int* stops) {
  size_t entries = EntriesOf(inputs.lists, page);
  size_t parts = entries == 0 ? 1 : (entries + size - 1) / size;
  std::string joined;
  for (size_t i = 0; i < parts; ++i) {
    PagePart part{i == 0, i * size, i + 1 == parts ? SIZE_MAX : (i + 1) * size, i + 1 == parts};
    StringSink sink;
    if (!renderer.Part(page, inputs, part, sink) && !part.tail) {
      ++*stops;
      part.to = SIZE_MAX;
      part.tail = true;
      StringSink rest;
      renderer.Part(page, inputs, part, rest);
      return joined + rest.Finish();
    }
    joined += sink.Finish();
  }
  return joined;
}

// Every report file's page made in parts, each apart from the others, is
// the page made whole. Only data that leaves a page otherwise than an entry
// does (an ANSI sequence stored raw in a field, for the HTML file's screen)
// stops a page's parts: the writer then makes the rest from there.
TEST(ReportRendererTest, PagesMadeInPartsAreThePagesMadeWhole) {
  struct Day {
    const char* what;
    ActivityLists lists;
    bool parts_follow;  // every part may be followed by the next
  };
  const Day days[] = {
      {"ordinary day", Repeated(report_days::OrdinaryDay(), 9), true},
      {"hostile day", Repeated(report_days::HostileDay(), 2), true},
      {"raw hostile day", Repeated(report_days::RawHostileDay(), 2), false},
      {"empty day", ActivityLists(), true},
  };
  std::vector<ReportFile> files;
  std::string error;
  ASSERT_TRUE(ChooseReportFiles("utf8,html,json", &files, &error)) << error;
  for (const ReportFile& file : files) {
    for (const Day& day : days) {
      ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, day.lists, CivilDate{1993, 4, 19}};
      int stops = 0;
      for (int page = 1; page <= 3; ++page) {
        StringSink whole;
        file.renderer->Page(page, inputs, whole);
        std::string want = whole.Finish();
        for (size_t size : {1, 4, 1000}) {
          SCOPED_TRACE(std::string(file.extension) + ", " + day.what + ", page " + std::to_string(page) +
                       ", parts of " + std::to_string(size));
          EXPECT_EQ(JoinedParts(*file.renderer, page, inputs, size, &stops), want);
        }
      }
      if (day.parts_follow || file.extension != "HTM") {
        EXPECT_EQ(stops, 0) << file.extension << ", " << day.what;
      } else {
        EXPECT_GT(stops, 0) << file.extension << ", " << day.what;
      }
    }
  }
}

}  // namespace
}  // namespace logtally
