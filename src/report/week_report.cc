/*
 * Turns the recent days' summaries into the complete text of the week's bulletin, plain or
 * coloured. WeekPages opens each page on one WeekText, lets a function per section add its lines,
 * and closes the page; WeekReport::Begin hands the finished string to the sink in one piece.
 * WeekText drops the colours for the plain file and counts the lines, which decides where the list
 * of quiet links goes on to a new page. Days are addressed by how far they lie back from the last
 * one, 0 being the last day itself, and a day without a summary is kept apart from a day with no
 * calls.
 */
#include "report/week_report.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "base/program_identity.h"
#include "base/text_helpers.h"
#include "report/report_colours.h"

namespace logtally {

namespace {

constexpr uint8_t kWidth = 79;
constexpr int kWeekDays = 7;
constexpr int kTopCallers = 10;
constexpr size_t kBarWidth = 50;     // the longest bar of calls per day
constexpr int kChartRows = 6;        // the hours chart, two steps a row
constexpr size_t kNameWidth = 26;    // a top caller's name
constexpr size_t kSystemWidth = 36;  // a quiet link's system name

// Code page 437 bytes, one column each; as UTF-8 they would take several bytes and upset the
// column widths.
constexpr char kFullBlock = '\xDB';
constexpr char kLowerHalf = '\xDC';
constexpr char kLeftHalf = '\xDD';

const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// 1970-01-01 was a Thursday.
const char* Weekday(CivilDate date) {
  // The list starts with Monday, so day 0, a Thursday, has to land on index 3.
  long n = DayNumber(date) + 3;
  // The remainder of a negative number is negative in C++, so 7 is added for dates before 1970:
  // 1969-12-28 is day -4, n is -1, and the index becomes 6, Sunday.
  return kWeekdays[((n % 7) + 7) % 7];
}

// A text from a day file or a caller shown on a caller's screen: its
// control bytes blanked, cut to `width`, padded to it.
std::string Shown(std::string_view text, size_t width) {
  std::string out;
  for (char c : text.substr(0, std::min(text.size(), width))) out += BlankControl(c);
  out.resize(width, ' ');
  return out;
}

// Right-aligns a number. One wider than its column keeps all its digits and pushes the rest of the
// line along: 42 in 5 columns gets three blanks before it, 123456 stays as it is.
std::string Right(int64_t value, size_t width) {
  std::string text = std::to_string(value);
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The pages of one file: lines counted, the colours only in the coloured
// file, each page begun with the bulletin's title and heading.
class WeekText {
 public:
  // Keeps views of the title and the system name, not copies, so both texts must outlive this
  // object.
  WeekText(ReportStyle style, std::string_view title, std::string_view system_name)
      : coloured_(style == ReportStyle::kColoured), title_(title), system_name_(system_name) {}

  WeekText& Color(std::string_view colour) {
    if (coloured_) text_ += colour;
    return *this;
  }
  WeekText& Text(std::string_view text) {
    text_ += text;
    return *this;
  }
  // Lines are counted here alone; a line end put in through Text does not change what Room
  // returns.
  WeekText& EndLine() {
    text_ += "\r\n";
    ++lines_;
    return *this;
  }
  bool coloured() const { return coloured_; }
  // Lines still free on the page before its blank line and prompt.
  int Room() const { return kWeekPageLines - 2 - lines_; }

  void BeginPage(std::string_view heading_prefix) {
    lines_ = 0;
    if (coloured_) {
      text_ += AnsiClearScreen();
      Color(kYellow).Text(title_).Text(kVersion).Text("\n\r").EndLine();
    } else {
      Text(title_).Text(kVersion).EndLine().EndLine();
    }
    // The width asked for is never more than the name's own length, so Shown cuts at 60 but adds
    // no blanks, which would push the centred heading to the left.
    std::string heading = std::string(heading_prefix) + Shown(system_name_, std::min<size_t>(system_name_.size(), 60));
    Color(kWhite).Text(CenterText(heading, kWidth)).EndLine();
    Color(kRed).Text(CenterTextFill(RepeatChar(coloured_ ? '\xC4' : '-', uint8_t(heading.size())), ' ', kWidth));
    EndLine().EndLine();
  }
  void EndPage() {
    EndLine();
    Color(kBlue).Text("Press ");
    // The word blinks (5); the 0 in the sequence after it resets all attributes, so the blinking
    // ends with the word.
    if (coloured_) Color("\x1b[5;33m").Text("[ENTER]").Color("\x1b[0;34m").Color(kBlue);
    else Text("[ENTER]");
    Text(" To Continue:\x01").EndLine();
  }
  void Rule() { Color(kGreen).Text(RepeatChar(coloured_ ? '\xC4' : '-', kWidth)).EndLine(); }

  // Moves the text out, so this is the last call on the object.
  std::string Finish() { return std::move(text_); }

 private:
  bool coloured_;
  std::string_view title_;
  std::string_view system_name_;
  std::string text_;
  int lines_ = 0;
};

// Goes over the days twice, since the bars cannot be scaled before the largest count is known.
void CallsPerDay(WeekText& page, const RecentDays& recent) {
  page.Color(kGreen).Text("Calls per day").EndLine();
  uint64_t most = 0;
  for (int back = 0; back < kWeekDays; ++back)
    if (const DaySummary* day = recent.DaysBack(back); day && day->callers)
      most = std::max<uint64_t>(most, day->callers->count);
  for (int back = kWeekDays - 1; back >= 0; --back) {
    CivilDate date = AddDays(recent.last, -back);
    page.Color(kCyan).Text(IsoDate(date)).Text(" ").Text(Weekday(date)).Text("  ");
    const DaySummary* day = recent.DaysBack(back);
    // A known day with no calls shows 0 and no bar; only a day without caller data is unknown.
    if (day == nullptr || !day->callers) {
      page.Color(kMagenta).Text("unknown").EndLine();
      continue;
    }
    uint32_t count = day->callers->count;
    page.Color(kWhite).Text(Right(count, 5)).Text(" ");
    // Half a block's steps, the largest day the whole bar.
    size_t halves = most == 0 ? 0 : size_t((uint64_t(count) * kBarWidth * 2 + most / 2) / most);
    // Rounding would leave a very quiet day without a bar: 2 calls against 1000 give (200 + 500) /
    // 1000 = 0. It gets half a block, so that an empty bar means no calls.
    if (count > 0 && halves == 0) halves = 1;
    // With 40 calls on the busiest day, 13 calls make (1300 + 20) / 40 = 33 halves: 16 full
    // blocks, and a left half for the odd one.
    page.Color(kYellow).Text(std::string(halves / 2, kFullBlock));
    if (halves % 2) page.Text(std::string(1, kLeftHalf));
    page.EndLine();
  }
}

void BusiestHours(WeekText& page, const RecentDays& recent) {
  std::array<uint64_t, 24> hours{};
  int known = 0;
  for (int back = 0; back < kWeekDays; ++back)
    if (const DaySummary* day = recent.DaysBack(back); day && day->callers) {
      // Days without caller data add nothing to the sums, so the chart's title tells how many days
      // it rests on.
      ++known;
      for (size_t h = 0; h < 24; ++h) hours[h] += day->callers->per_hour[h];
    }
  uint64_t most = *std::max_element(hours.begin(), hours.end());
  page.Color(kGreen).Text("Calls by hour of the week");
  if (known < kWeekDays) page.Text(" (" + std::to_string(known) + " of 7 days known)");
  page.EndLine();
  // Drawn from the top down; row r shows steps 2r - 1 and 2r of each column.
  for (int row = kChartRows; row >= 1; --row) {
    page.Color(kWhite).Text(row == kChartRows ? Right(int64_t(most), 4) + " " : std::string(5, ' '));
    page.Color(kYellow);
    std::string line;
    for (size_t h = 0; h < 24; ++h) {
      // Two steps a row: a full block, a lower half, or nothing.
      uint64_t steps = most == 0 ? 0 : (hours[h] * kChartRows * 2 + most / 2) / most;
      if (hours[h] > 0 && steps == 0) steps = 1;
      // Signed, as it falls below zero in rows above the column's top. An hour with 7 of the
      // busiest hour's 12 calls has 7 steps: row 5 gets -1 and stays blank, row 4 gets 1, a lower
      // half, and row 3 gets 3, a full block.
      int64_t in_row = int64_t(steps) - (row - 1) * 2;
      char c = in_row >= 2 ? kFullBlock : in_row == 1 ? kLowerHalf : ' ';
      // Two characters and a blank an hour, the same spacing as the two-digit hours of the axis.
      line += std::string(2, c) + " ";
    }
    size_t end = line.find_last_not_of(' ');
    page.Text(end == std::string::npos ? std::string() : line.substr(0, end + 1)).EndLine();
  }
  // Five blanks, as wide as the scale at the left of the chart rows.
  std::string axis = "     ";
  for (int h = 0; h < 24; ++h) axis += (h < 10 ? "0" : "") + std::to_string(h) + (h < 23 ? " " : "");
  page.Color(kCyan).Text(axis).EndLine();
}

void TopCallersPage(WeekText& page, const RecentDays& recent) {
  // The two lists are ranked apart, so the names beside each other in a row need not be the same
  // caller.
  std::vector<CallerCount> week = TopCallers(recent, kWeekDays, kTopCallers),
                           month = TopCallers(recent, kRecentDays, kTopCallers);
  page.Color(kGreen).Text(PadRight("Most calls, last 7 days", 40)).Text("Most calls, last 30 days").EndLine();
  page.Color(kGreen).Text(PadRight("Name                       Calls", 40)).Text("Name                       Calls").EndLine();
  page.Rule();
  auto cell = [&page](const std::vector<CallerCount>& list, size_t i, bool last) {
    // Where the week's list is the shorter one, its cell is filled with 40 blanks to keep the
    // month's column in place.
    if (i >= list.size()) {
      if (!last) page.Text(std::string(40, ' '));
      return;
    }
    page.Color(kCyan).Text(Shown(list[i].name, kNameWidth)).Color(kWhite).Text(Right(int64_t(list[i].calls), 6));
    if (!last) page.Text(std::string(40 - kNameWidth - 6, ' '));
  };
  if (week.empty() && month.empty()) page.Color(kMagenta).Text("No calls known.").EndLine();
  for (size_t i = 0; i < std::max(week.size(), month.size()); ++i) {
    cell(week, i, month.size() <= i);
    cell(month, i, true);
    page.EndLine();
  }
}

void MailPerDay(WeekText& page, const RecentDays& recent) {
  // Each word ends where its column's numbers end.
  page.Color(kGreen).Text(std::string(11, ' ')).Text(CenterTextFill(" Mail calls made ", '-', 30)).Text(" ");
  page.Text(CenterTextFill(" Mail calls received ", '-', 32)).EndLine();
  page.Color(kGreen).Text("Day").Text(PadLeft("Calls", 14)).Text(PadLeft("Sent", 12)).Text(PadLeft("Received", 12));
  page.Text(PadLeft("Calls", 9)).Text(PadLeft("Sent", 12)).Text(PadLeft("Received", 12)).EndLine();
  page.Rule();
  for (int back = kWeekDays - 1; back >= 0; --back) {
    CivilDate date = AddDays(recent.last, -back);
    page.Color(kCyan).Text(IsoDate(date));
    const DaySummary* day = recent.DaysBack(back);
    // Mail does not depend on the caller data, so a day whose callers are unknown still shows its
    // mail.
    if (day == nullptr) {
      page.Text("  ").Color(kMagenta).Text("unknown").EndLine();
      continue;
    }
    for (const DayMail* mail : {&day->outbound, &day->inbound}) {
      // The first inbound column is two wider than the outbound one, which sets the two groups
      // apart.
      page.Color(kWhite).Text(Right(mail->count, mail == &day->outbound ? 7 : 9));
      page.Color(kYellow).Text(Right(mail->sent, 12)).Text(Right(mail->received, 12));
    }
    page.EndLine();
  }
}

}  // namespace

std::vector<CallerCount> TopCallers(const RecentDays& recent, int days, size_t count) {
  std::map<std::string, uint64_t> calls;
  for (int back = 0; back < days; ++back)
    if (const DaySummary* day = recent.DaysBack(back); day && day->callers)
      for (const DayCaller& caller : day->callers->by_name) calls[caller.name] += caller.calls;
  std::vector<CallerCount> top;
  for (auto& [name, calls_of] : calls) top.push_back({name, calls_of});
  // The map gave the callers in order of name, and a stable sort keeps that order among equal
  // counts; a plain sort would not promise it.
  std::stable_sort(top.begin(), top.end(), [](const CallerCount& a, const CallerCount& b) { return a.calls > b.calls; });
  // Cut only after sorting, or callers with many calls could be lost.
  if (top.size() > count) top.resize(count);
  return top;
}

std::vector<QuietLink> QuietLinks(const RecentDays& recent) {
  std::map<std::string, QuietLink> heard;
  std::map<std::string, bool> this_week;
  // From the oldest day to the newest, so that each later entry overwrites the earlier one and the
  // last day heard remains. Within a day, inbound overwrites outbound.
  for (int back = kRecentDays - 1; back >= 0; --back) {
    const DaySummary* day = recent.DaysBack(back);
    if (day == nullptr) continue;
    for (const DayMail* mail : {&day->outbound, &day->inbound})
      for (const DayLink& link : mail->links) {
        heard[link.address] = {link.address, link.system_name, day->date};
        if (back < kWeekDays) this_week[link.address] = true;
      }
  }
  std::vector<QuietLink> quiet;
  // A link heard 20 and 9 days back is listed with the day 9 back; heard 3 days back as well, it
  // is left out. The order is that of the address as text, so 10/1 comes before 9/1.
  for (auto& [address, link] : heard)
    if (!this_week.count(address)) quiet.push_back(std::move(link));
  return quiet;
}

std::string WeekPages(ReportStyle style, const RecentDays& recent, std::string_view report_title,
                      std::string_view system_name) {
  WeekText page(style, report_title, system_name);
  page.BeginPage("This Week's Callers on ");
  CallsPerDay(page, recent);
  page.EndLine();
  BusiestHours(page, recent);
  page.EndPage();

  page.BeginPage("Top Callers on ");
  TopCallersPage(page, recent);
  page.EndPage();

  page.BeginPage("This Week's Mail on ");
  MailPerDay(page, recent);
  std::vector<QuietLink> quiet = QuietLinks(recent);
  page.EndLine();
  auto quiet_head = [&page] {
    page.Color(kGreen).Text("Links heard in the last 30 days, not in the last 7").EndLine();
    page.Color(kGreen).Text("Net/Node        System                                Last heard").EndLine();
    page.Rule();
  };
  quiet_head();
  if (quiet.empty()) page.Color(kMagenta).Text("None: every link of the month was heard this week.").EndLine();
  for (const QuietLink& link : quiet) {
    // Asked before each link, so the blank line and the prompt still fit. In the plain file 19
    // lines are taken when the first link comes, which leaves room for 4 on this page.
    if (page.Room() < 1) {
      page.EndPage();
      page.BeginPage("This Week's Mail on ");
      quiet_head();
    }
    page.Color(kCyan).Text(Shown(link.address, 14)).Text("  ");
    page.Color(kMagenta).Text(Shown(link.system_name, kSystemWidth)).Text("  ");
    page.Color(kWhite).Text(IsoDate(link.last_heard)).EndLine();
  }
  page.EndPage();
  return page.Finish();
}

void WeekReport::Begin(const ReportInputs& inputs, PageSink& sink) const {
  RecentDays none{inputs.date, {}};
  sink.Append(WeekPages(style_, inputs.recent ? *inputs.recent : none, inputs.report_title, inputs.system_name));
}

}  // namespace logtally
