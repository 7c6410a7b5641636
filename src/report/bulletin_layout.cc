#include "report/bulletin_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/decimal_text.h"
#include "base/program_identity.h"
#include "base/short_string.h"
#include "base/text_helpers.h"
#include "report/report_colours.h"

namespace logtally {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kPlainRule = '-';
constexpr char kBoxRule = '\xC4';  // code page 437 horizontal line
constexpr uint8_t kPageWidth = 79;

constexpr std::string_view kCallersHeader =
    "Name                 Line  BaudRate  LogOn  LogOff  Times Location";
constexpr std::string_view kMailHeader =
    "Net/Node        System                  Time   Duration        Sent    Received";

// What sets the pages apart; the list each shows is kPageSessions'.
struct PageLayout {
  std::string_view heading_prefix;
  std::string_view column_header;
  int plain_empty_lines;  // after the prompt, in the plain file only
};
constexpr PageLayout kPageLayouts[kReportPages] = {
    {"Todays Callers on ", kCallersHeader, 4},
    {"Todays Mail Calls To ", kMailHeader, 2},
    {"Todays Mail Calls From ", kMailHeader, 0},
};
constexpr std::string_view kTotalsLabel = "Totals for Today:                              ";

// Room for any entry line: every field at its capacity, a colour sequence
// before each, the blanks between them and the line end.
constexpr size_t kColourBytes = 7;  // ESC "[1;36m"
constexpr size_t kEntryLineBytes = 256;
static_assert(sizeof(CallerEntry) + 7 * kColourBytes + 32 <= kEntryLineBytes);
static_assert(sizeof(MailSessionEntry) + 7 * kColourBytes + 32 <= kEntryLineBytes);
static_assert(kEntryLineBytes <= PageSink::kMaxRoom);

// Writes one page into the sink, with the colour sequences only in the
// coloured file.
class PageText {
 public:
  PageText(ReportStyle style, PageSink& sink)
      : coloured_(style == ReportStyle::kColoured), sink_(sink) {}

  bool coloured() const { return coloured_; }
  PageText& Color(std::string_view sequence) {
    if (coloured_) sink_.Append(sequence);
    return *this;
  }
  PageText& Text(std::string_view text) {
    sink_.Append(text);
    return *this;
  }
  PageText& EndLine() { return Text(kLineEnd); }
  PageText& OwnText(std::string_view field, std::string_view own) {
    sink_.AppendOwnText(field, own);
    return *this;
  }
  // Room for one entry line of up to kEntryLineBytes, at the end of the
  // text; Added then takes the bytes written there.
  char* EntryRoom() { return sink_.Room(); }
  void Added(size_t bytes) { sink_.Added(bytes); }

 private:
  bool coloured_;
  PageSink& sink_;
};

// Puts an entry's line together in the room PageText::EntryRoom gives,
// which holds any such line whole, so nothing is checked on the way.
class EntryLine {
 public:
  explicit EntryLine(PageText& page) : page_(page), line_(page.EntryRoom()), coloured_(page.coloured()) {}

  EntryLine& Color(std::string_view sequence) {
    if (coloured_) Text(sequence);
    return *this;
  }
  EntryLine& Text(std::string_view text) {
    std::memcpy(line_ + used_, text.data(), text.size());
    used_ += text.size();
    return *this;
  }
  // The field's whole storage is copied in one fixed-size move, and the
  // line then takes only the field's text.
  template <size_t N>
  EntryLine& Field(const ShortString<N>& field) {
    std::memcpy(line_ + used_, field.data(), N);
    used_ += field.size();
    return *this;
  }
  // The field, or where it has an own text (OwnNames), the field with it,
  // handed to the page on its own; the line goes on in new room.
  template <size_t N>
  EntryLine& Field(const ShortString<N>& field, std::string_view own) {
    if (own.empty()) return Field(field);
    page_.Added(used_);
    page_.OwnText(field.view(), own);
    line_ = page_.EntryRoom();
    used_ = 0;
    return *this;
  }
  // Ends the line and adds it to the page.
  void Finish() {
    Text(kLineEnd);
    page_.Added(used_);
  }

 private:
  PageText& page_;
  char* line_;
  bool coloured_;
  size_t used_ = 0;
};

void AppendCaller(PageText& page, const CallerEntry& entry) {
  EntryLine line(page);
  line.Color(kCyan).Field(entry.name).Text(" ");
  line.Color(kWhite).Field(entry.line).Text("  ");
  line.Color(kRed).Field(entry.baud_rate).Text("    ");
  line.Color(kYellow).Field(entry.log_on).Text("  ");
  line.Field(entry.log_off).Text("   ");
  line.Color(kMagenta).Field(entry.times).Text("  ");
  line.Color(kYellow).Field(entry.location).Finish();
}

void AppendSession(PageText& page, const MailSessionEntry& entry, std::string_view own_name) {
  EntryLine line(page);
  line.Color(kCyan).Field(entry.address).Text("  ");
  line.Color(kMagenta).Field(entry.remote_system, own_name).Text("  ");
  line.Color(kWhite).Field(entry.time).Text("  ");
  line.Color(kRed).Field(entry.duration).Text("  ");
  line.Color(kYellow).Field(entry.sent).Text("  ");
  line.Field(entry.received).Finish();
}

// The exact sums, each byte total right-aligned in its column and wider
// where it needs more than the column's 10 characters.
void AppendTotals(PageText& page, const MailSessionLists& sessions) {
  char duration[kMaxExactDurationChars];
  page.Color(kBlue).Text(kTotalsLabel).Color(kWhite);
  page.Text(std::string_view(duration, size_t(WriteExactDuration(duration, sessions.seconds) - duration)));
  page.Text("  ").Text(PadLeft(std::to_string(sessions.sent), 10)).Text("  ");
  page.Text(PadLeft(std::to_string(sessions.received), 10)).EndLine().EndLine();
}

}  // namespace

std::string ReportPage(ReportStyle style, int page, const ReportInputs& inputs) {
  StringSink sink;
  WriteReportPage(style, page, inputs, sink);
  return sink.Finish();
}

namespace {

// Every entry of `list`, each appended by `append`.
template <typename Entry, typename Append>
void AppendEntries(PageText& page, const ActivityList<Entry>& list, Append append) {
  for (const Entry& entry : list) append(page, entry);
}

}  // namespace

void WriteReportPage(ReportStyle style, int page_number, const ReportInputs& inputs, PageSink& sink) {
  PageText page(style, sink);
  const PageLayout& layout = kPageLayouts[page_number - 1];
  const MailSessionLists* sessions = PageSessions(inputs.lists, page_number);

  // The title, and in the coloured file its LF CR ending.
  if (page.coloured()) {
    page.Text(AnsiClearScreen()).Color(kYellow).Text(inputs.report_title).Text(kVersion);
    page.Text("\n\r").EndLine();
  } else {
    page.Text(inputs.report_title).Text(kVersion).EndLine().EndLine();
  }

  // The heading and its underline, centred by the same rule.
  ShortString<kMaxText> heading(std::string(layout.heading_prefix) + std::string(inputs.system_name));
  char rule = page.coloured() ? kBoxRule : kPlainRule;
  page.Color(kWhite).Text(CenterText(heading, kPageWidth)).EndLine();
  page.Color(kRed)
      .Text(CenterTextFill(RepeatChar(rule, uint8_t(heading.size())), ' ', kPageWidth))
      .EndLine();
  page.EndLine();

  // The column header and the rule below it.
  page.Color(kGreen).Text(layout.column_header).EndLine();
  page.Color(kGreen).Text(RepeatChar(rule, kPageWidth)).EndLine();

  // The entries, the totals and the count.
  if (sessions == nullptr) {
    AppendEntries(page, inputs.lists.callers, AppendCaller);
  } else {
    OwnNameCursor own_names(sessions->own_names);
    for (const MailSessionEntry& entry : sessions->sessions) AppendSession(page, entry, own_names.Next(entry.own_name));
  }
  page.EndLine();
  if (sessions != nullptr) AppendTotals(page, *sessions);
  uint32_t count = sessions == nullptr ? inputs.lists.caller_count : sessions->count;
  page.Color(kMagenta).Text("Total of ").Color(kWhite).Text(std::to_string(count));
  page.Color(kMagenta).Text(" call(s) today.").EndLine();
  page.EndLine();

  // The prompt with its Ctrl-A, and the plain file's empty lines.
  page.Color(kBlue).Text("Press ").Color(kBlinkingYellow).Text("[ENTER]").Color(kPlainBlue).Color(kBlue);
  page.Text(" To Continue:\x01").EndLine();
  if (!page.coloured())
    for (int i = 0; i < layout.plain_empty_lines; ++i) page.EndLine();
}

}  // namespace logtally
