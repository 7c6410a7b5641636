#include "report/report_writer.h"

#include <cstdint>

#include "report/short_string.h"
#include "report/text_helpers.h"
#include "run/program_run.h"

namespace logtally {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kPlainRule = '-';
constexpr char kBoxRule = '\xC4';  // code page 437 horizontal line
constexpr uint8_t kPageWidth = 79;

constexpr std::string_view kHeadingPrefix[] = {
    "Todays Callers on ",
    "Todays Mail Calls To ",
    "Todays Mail Calls From ",
};
constexpr std::string_view kCallersHeader =
    "Name                 Line  BaudRate  LogOn  LogOff  Times Location";
constexpr std::string_view kMailHeader =
    "Net/Node        System                  Time   Duration        Sent    Received";
constexpr std::string_view kTotalsLabel = "Totals for Today:                              ";

// Writes one page, with the colour sequences only in the coloured file.
class PageText {
 public:
  PageText(ReportStyle style, PageSink& sink)
      : coloured_(style == ReportStyle::kColoured), sink_(sink) {}

  bool coloured() const { return coloured_; }
  PageText& Color(uint8_t a, uint8_t b) {
    if (coloured_) sink_.Append(AnsiColor(a, b));
    return *this;
  }
  PageText& Text(std::string_view text) {
    sink_.Append(text);
    return *this;
  }
  PageText& EndLine() { return Text(kLineEnd); }

 private:
  bool coloured_;
  PageSink& sink_;
};

class StringSink : public PageSink {
 public:
  void Append(std::string_view bytes) override { text += bytes; }
  std::string text;
};

// At least two digits: one "0" in front of a value below 10.
std::string TwoDigits(uint16_t value) {
  std::string text = LongToText(value);
  return value < 10 ? "0" + text : text;
}

// hh:mm.ss of a signed seconds total: the minutes and the seconds each kept
// to their low 16 bits, as a session's duration is.
std::string TotalTime(int32_t seconds) {
  uint16_t minutes = uint16_t(uint32_t(seconds / 60) & 0xFFFF);
  uint16_t rest = uint16_t(uint32_t(seconds % 60) & 0xFFFF);
  return TwoDigits(uint16_t(minutes / 60)) + ":" + TwoDigits(uint16_t(minutes % 60)) + "." +
         TwoDigits(rest);
}

void AppendCaller(PageText& page, const CallerEntry& entry) {
  page.Color(1, 36).Text(entry.Name).Text(" ");
  page.Color(1, 37).Text(entry.Line).Text("  ");
  page.Color(1, 31).Text(entry.BaudRate).Text("    ");
  page.Color(1, 33).Text(entry.LogOn).Text("  ");
  page.Text(entry.LogOff).Text("   ");
  page.Color(1, 35).Text(entry.Times).Text("  ");
  page.Color(1, 33).Text(entry.Location).EndLine();
}

void AppendSession(PageText& page, const MailSessionEntry& entry) {
  page.Color(1, 36).Text(entry.Address).Text("  ");
  page.Color(1, 35).Text(entry.RemoteSystem).Text("  ");
  page.Color(1, 37).Text(entry.Time).Text("  ");
  page.Color(1, 31).Text(entry.Duration).Text("  ");
  page.Color(1, 33).Text(entry.Sent).Text("  ");
  page.Text(entry.Received).EndLine();
}

void AppendTotals(PageText& page, int32_t seconds, int32_t sent, int32_t received) {
  page.Color(1, 34).Text(kTotalsLabel).Color(1, 37);
  page.Text(TotalTime(seconds)).Text("  ").Text(PadLeft(LongToText(sent), 10)).Text("  ");
  page.Text(PadLeft(LongToText(received), 10)).EndLine().EndLine();
}

}  // namespace

std::string ReportPage(ReportStyle style, int page, const ReportInputs& inputs) {
  StringSink sink;
  WriteReportPage(style, page, inputs, sink);
  return sink.text;
}

void WriteReportPage(ReportStyle style, int page_number, const ReportInputs& inputs,
                     PageSink& sink) {
  PageText page(style, sink);
  const ActivityLists& lists = inputs.lists;
  size_t index = size_t(page_number - 1);

  // A: the title, and in the coloured file its LF CR ending.
  if (page.coloured()) {
    page.Text(AnsiClearScreen()).Color(1, 33).Text(inputs.report_title).Text(kVersion);
    page.Text("\n\r").EndLine();
  } else {
    page.Text(inputs.report_title).Text(kVersion).EndLine().EndLine();
  }

  // B, C: the heading and its underline, centred by the same rule.
  ShortString<kMaxText> heading(std::string(kHeadingPrefix[index]) +
                                std::string(inputs.system_name));
  char rule = page.coloured() ? kBoxRule : kPlainRule;
  page.Color(1, 37).Text(CenterText(heading, kPageWidth)).EndLine();
  page.Color(1, 31)
      .Text(CenterTextFill(RepeatChar(rule, uint8_t(heading.size())), ' ', kPageWidth))
      .EndLine();
  page.EndLine();

  // E, F: the column header and the rule below it.
  page.Color(1, 32).Text(page_number == 1 ? kCallersHeader : kMailHeader).EndLine();
  page.Color(1, 32).Text(RepeatChar(rule, kPageWidth)).EndLine();

  // G to J: the entries, the totals and the count.
  uint32_t count = 0;
  if (page_number == 1) {
    for (const CallerEntry& entry : lists.Callers) AppendCaller(page, entry);
    page.EndLine();
    count = lists.CallerCount;
  } else if (page_number == 2) {
    for (const MailSessionEntry& entry : lists.OutboundSessions) AppendSession(page, entry);
    page.EndLine();
    AppendTotals(page, lists.OutboundSeconds, lists.OutboundSent, lists.OutboundReceived);
    count = lists.OutboundCount;
  } else {
    for (const MailSessionEntry& entry : lists.InboundSessions) AppendSession(page, entry);
    page.EndLine();
    AppendTotals(page, lists.InboundSeconds, lists.InboundSent, lists.InboundReceived);
    count = lists.InboundCount;
  }
  page.Color(1, 35).Text("Total of ").Color(1, 37).Text(std::to_string(count));
  page.Color(1, 35).Text(" call(s) today.").EndLine();
  page.EndLine();

  // L, M: the prompt with its Ctrl-A, and the plain file's empty lines.
  page.Color(1, 34).Text("Press ").Color(5, 33).Text("[ENTER]").Color(0, 34).Color(1, 34);
  page.Text(" To Continue:\x01").EndLine();
  if (!page.coloured()) {
    int empty_lines = page_number == 1 ? 4 : page_number == 2 ? 2 : 0;
    for (int i = 0; i < empty_lines; ++i) page.EndLine();
  }
}

void ReportBuffer::Append(std::string_view bytes) {
  while (!bytes.empty() && status_.ok()) {
    size_t room = kReportBufferSize - buffer_.size();
    size_t take = bytes.size() < room ? bytes.size() : room;
    buffer_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer_.size() == kReportBufferSize) Flush();
  }
}

Status ReportBuffer::Flush() {
  if (status_.ok() && !buffer_.empty()) status_ = file_.Write(buffer_);
  buffer_.clear();
  return status_;
}

Status WriteReportFiles(const Platform& platform, std::string_view report_path,
                        std::string_view system_name, std::string_view report_title,
                        const ActivityLists& lists) {
  std::string base(report_path);
  base += '\\';
  base += kProgramName;

  std::unique_ptr<OutputFile> plain_file;
  std::unique_ptr<OutputFile> coloured_file;
  Status plain_created = platform.files.CreateOutput(base + ".ASC", &plain_file);
  Status coloured_created = platform.files.CreateOutput(base + ".ANS", &coloured_file);
  if (!plain_created.ok()) return plain_created;
  if (!coloured_created.ok()) return coloured_created;

  ReportBuffer plain(*plain_file);
  ReportBuffer coloured(*coloured_file);
  ReportInputs inputs{system_name, report_title, lists};
  for (int page = 1; page <= 3; ++page) {
    WriteReportPage(ReportStyle::kPlain, page, inputs, plain);
    if (!plain.status().ok()) return plain.status();
    WriteReportPage(ReportStyle::kColoured, page, inputs, coloured);
    if (!coloured.status().ok()) return coloured.status();
    if (Status s = plain.Flush(); !s.ok()) return s;
    if (Status s = coloured.Flush(); !s.ok()) return s;
  }
  if (Status s = plain_file->Close(); !s.ok()) return s;
  return coloured_file->Close();
}

}  // namespace logtally
