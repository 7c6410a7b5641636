#include "report/report_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "base/pieces_in_order.h"
#include "base/short_string.h"
#include "base/side_by_side.h"
#include "base/text_helpers.h"
#include "base/program_identity.h"
#include "platform/file_replacement.h"
#include "report/report_files.h"
#include "report/report_renderer.h"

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

// The colour sequences of the report, ESC "[" A ";" B "m" as AnsiColor
// makes them, spelt out once: a page of a busy day writes hundreds of
// thousands of them.
constexpr std::string_view kCyan = "\x1b[1;36m";
constexpr std::string_view kWhite = "\x1b[1;37m";
constexpr std::string_view kRed = "\x1b[1;31m";
constexpr std::string_view kYellow = "\x1b[1;33m";
constexpr std::string_view kMagenta = "\x1b[1;35m";
constexpr std::string_view kBlue = "\x1b[1;34m";
constexpr std::string_view kGreen = "\x1b[1;32m";
constexpr std::string_view kBlinkingYellow = "\x1b[5;33m";
constexpr std::string_view kPlainBlue = "\x1b[0;34m";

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

void AppendSession(PageText& page, const MailSessionEntry& entry) {
  EntryLine line(page);
  line.Color(kCyan).Field(entry.address).Text("  ");
  line.Color(kMagenta).Field(entry.remote_system).Text("  ");
  line.Color(kWhite).Field(entry.time).Text("  ");
  line.Color(kRed).Field(entry.duration).Text("  ");
  line.Color(kYellow).Field(entry.sent).Text("  ");
  line.Field(entry.received).Finish();
}

void AppendTotals(PageText& page, int32_t seconds, int32_t sent, int32_t received) {
  page.Color(kBlue).Text(kTotalsLabel).Color(kWhite);
  page.Text(DurationText(seconds)).Text("  ").Text(PadLeft(LongToText(sent), 10)).Text("  ");
  page.Text(PadLeft(LongToText(received), 10)).EndLine().EndLine();
}

}  // namespace

std::string ReportPage(ReportStyle style, int page, const ReportInputs& inputs) {
  StringSink sink;
  WriteReportPage(style, page, inputs, sink);
  return sink.Finish();
}

namespace {

// Entries `part` holds of `list`, each appended by `append`.
template <typename Entry, typename Append>
void AppendEntries(PageText& page, const ActivityList<Entry>& list, const PagePart& part,
                   Append append) {
  for (auto entry = list.begin() + ptrdiff_t(part.First(list.size())),
            end = list.begin() + ptrdiff_t(part.Last(list.size()));
       entry != end; ++entry)
    append(page, *entry);
}

}  // namespace

void WriteReportPage(ReportStyle style, int page_number, const ReportInputs& inputs,
                     PageSink& sink, const PagePart& part) {
  PageText page(style, sink);
  const ActivityLists& lists = inputs.lists;
  size_t index = size_t(page_number - 1);

  if (part.head) {
    // The title, and in the coloured file its LF CR ending.
    if (page.coloured()) {
      page.Text(AnsiClearScreen()).Color(kYellow).Text(inputs.report_title).Text(kVersion);
      page.Text("\n\r").EndLine();
    } else {
      page.Text(inputs.report_title).Text(kVersion).EndLine().EndLine();
    }

    // The heading and its underline, centred by the same rule.
    ShortString<kMaxText> heading(std::string(kHeadingPrefix[index]) +
                                  std::string(inputs.system_name));
    char rule = page.coloured() ? kBoxRule : kPlainRule;
    page.Color(kWhite).Text(CenterText(heading, kPageWidth)).EndLine();
    page.Color(kRed)
        .Text(CenterTextFill(RepeatChar(rule, uint8_t(heading.size())), ' ', kPageWidth))
        .EndLine();
    page.EndLine();

    // The column header and the rule below it.
    page.Color(kGreen).Text(page_number == 1 ? kCallersHeader : kMailHeader).EndLine();
    page.Color(kGreen).Text(RepeatChar(rule, kPageWidth)).EndLine();
  }

  // The entries, the totals and the count.
  if (page_number == 1)
    AppendEntries(page, lists.callers, part, AppendCaller);
  else
    AppendEntries(page, page_number == 2 ? lists.outbound_sessions : lists.inbound_sessions, part,
                  AppendSession);
  if (!part.tail) return;
  page.EndLine();
  uint32_t count = 0;
  if (page_number == 1) {
    count = lists.caller_count;
  } else if (page_number == 2) {
    AppendTotals(page, lists.outbound_seconds, lists.outbound_sent, lists.outbound_received);
    count = lists.outbound_count;
  } else {
    AppendTotals(page, lists.inbound_seconds, lists.inbound_sent, lists.inbound_received);
    count = lists.inbound_count;
  }
  page.Color(kMagenta).Text("Total of ").Color(kWhite).Text(std::to_string(count));
  page.Color(kMagenta).Text(" call(s) today.").EndLine();
  page.EndLine();

  // The prompt with its Ctrl-A, and the plain file's empty lines.
  page.Color(kBlue).Text("Press ").Color(kBlinkingYellow).Text("[ENTER]").Color(kPlainBlue).Color(kBlue);
  page.Text(" To Continue:\x01").EndLine();
  if (!page.coloured()) {
    int empty_lines = page_number == 1 ? 4 : page_number == 2 ? 2 : 0;
    for (int i = 0; i < empty_lines; ++i) page.EndLine();
  }
}

PageSink::PageSink(size_t capacity)
    : buffer_(std::make_unique_for_overwrite<char[]>(capacity + kMaxRoom)), capacity_(capacity) {}

void PageSink::Append(std::string_view bytes) {
  while (bytes.size() >= capacity_ - used_) {
    size_t take = capacity_ - used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), take);
    bytes.remove_prefix(take);
    used_ = capacity_;
    Drain();
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

// What went past a full buffer into the room behind it starts the next one.
void PageSink::Added(size_t bytes) {
  used_ += bytes;
  if (used_ < capacity_) return;
  Deliver(std::string_view(buffer_.get(), capacity_));
  used_ -= capacity_;
  std::memmove(buffer_.get(), buffer_.get() + capacity_, used_);
}

void PageSink::Drain() {
  if (used_ == 0) return;
  Deliver(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

StringSink::StringSink(std::string room) : PageSink(kEntryLineBytes * 16), text_(std::move(room)) {
  text_.clear();
}

std::string StringSink::Finish() {
  Drain();
  return std::move(text_);
}

void ReportBuffer::Deliver(std::string_view bytes) {
  if (status_.ok()) status_ = file_.Write(bytes);
}

Status ReportBuffer::Flush() {
  Drain();
  return status_;
}

namespace {

size_t EntriesOnPage(const ActivityLists& lists, int page) {
  return page == 1 ? lists.callers.size()
         : page == 2 ? lists.outbound_sessions.size()
                     : lists.inbound_sessions.size();
}

// The three pages in parts made on `threads` threads, written in their
// order, page_made(page) called after each page's last part; returns false
// where the buffer failed or page_made returned false, and nothing more is
// then written. Where a part leaves the page so that the next cannot be
// made apart from it, the rest of the page is made from that part's start
// in this thread, and the page's later parts are dropped.
bool MakePagesInParts(const ReportRenderer& renderer, const ReportInputs& inputs, ReportBuffer& buffer,
                      size_t threads, const std::function<bool(int)>& page_made) {
  struct Piece {
    int page;
    PagePart part;
  };
  std::vector<Piece> pieces;
  for (int page = 1; page <= 3; ++page) {
    size_t parts = std::max<size_t>(1, (EntriesOnPage(inputs.lists, page) + kPartEntries - 1) / kPartEntries);
    for (size_t i = 0; i < parts; ++i)
      pieces.push_back({page, {i == 0, i * kPartEntries, (i + 1) * kPartEntries, i + 1 == parts}});
    pieces.back().part.to = SIZE_MAX;
  }
  std::vector<char> may_follow(pieces.size(), 0);
  int page_made_whole = 0;  // a page whose rest was made in one part here
  bool whole = true;
  MakePiecesInOrder(
      pieces.size(), threads, 2 * threads,
      [&](size_t i, std::string* text) {
        StringSink sink(std::move(*text));
        may_follow[i] = renderer.Part(pieces[i].page, inputs, pieces[i].part, sink);
        *text = sink.Finish();
      },
      [&](size_t i, const std::string& text) {
        const Piece& piece = pieces[i];
        if (piece.page != page_made_whole) {
          if (!may_follow[i] && !piece.part.tail) {
            PagePart rest = piece.part;
            rest.to = SIZE_MAX;
            rest.tail = true;
            renderer.Part(piece.page, inputs, rest, buffer);
            page_made_whole = piece.page;
          } else {
            buffer.Append(text);
          }
          if (!buffer.status().ok()) {
            page_made(piece.page);  // the page's failure, as in one thread
            whole = false;
            return false;
          }
        }
        if (piece.part.tail && !page_made(piece.page)) {
          whole = false;
          return false;
        }
        return true;
      });
  return whole;
}

// Each file made whole and synced on a thread of its own. A file stops at
// its first failure; of those, the one returned is the first in the order
// of the one thread: the steps of WriteReportFiles (the beginnings, each
// page made, each page flushed, the ends), file by file within a step.
Status MakeSideBySide(std::span<const ReportFile> files, const ReportInputs& inputs,
                      const std::vector<std::unique_ptr<ReportBuffer>>& buffers,
                      const std::vector<OutputFile*>& outputs, FileReplacement& replacement) {
  struct Failure {
    int step = 0;
    Status status;
  };
  std::vector<Failure> failures(files.size());
  // The processors the files' own threads leave, shared among the files
  // made in parts, two to four a file: with two, the file's own thread
  // already waits on its writes rather than on its parts, and more threads
  // only cost processor time and memory (a hub day's HTML file, measured).
  size_t in_parts = 0;
  for (const ReportFile& file : files) in_parts += file.option.empty() ? 0 : 1;
  size_t processors = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  size_t part_threads =
      in_parts == 0 ? 0 : std::clamp<size_t>((processors - std::min(processors, files.size())) / in_parts, 2, 4);
  {
    SideBySide work(Threads::kOnePerPiece);
    // The last file is made in the calling thread meanwhile: one thread
    // start fewer, and the coloured file, the larger of the bulletin's
    // two, leaves the calling thread little to wait for.
    auto make = [&](size_t i) {
      const ReportRenderer& renderer = *files[i].renderer;
      ReportBuffer& buffer = *buffers[i];
      Failure& failure = failures[i];
      auto failed = [&failure](int step, const Status& s) {
        if (s.ok()) return false;
        failure = {step, s};
        return true;
      };
      renderer.Begin(inputs, buffer);
      if (failed(0, buffer.status())) return;
      auto page_made = [&](int page) {
        return !failed(2 * page - 1, buffer.status()) && !failed(2 * page, buffer.Flush());
      };
      if (!files[i].option.empty()) {
        if (!MakePagesInParts(renderer, inputs, buffer, part_threads, page_made)) return;
      } else {
        for (int page = 1; page <= 3; ++page) {
          renderer.Page(page, inputs, buffer);
          if (!page_made(page)) return;
        }
      }
      renderer.End(inputs, buffer);
      if (failed(7, buffer.Flush())) return;
      replacement.SyncNow(outputs[i]);
    };
    for (size_t i = 0; i + 1 < files.size(); ++i) work.Start([&make, i] { make(i); });
    if (!files.empty()) make(files.size() - 1);
  }
  const Failure* first = nullptr;
  for (const Failure& failure : failures)
    if (!failure.status.ok() && (first == nullptr || failure.step < first->step)) first = &failure;
  return first == nullptr ? Status::Ok() : first->status;
}

}  // namespace

Status WriteReportFiles(const Platform& platform, std::string_view report_path,
                        std::string_view system_name, std::string_view report_title,
                        const ActivityLists& lists, std::span<const ReportFile> files,
                        ReportThreads threads) {
  std::string base(report_path);
  base += '\\';
  std::string directory = base;
  base += kProgramName;

  // One run at a time replaces the files of a directory; a run that finds
  // it held waits a while for the other to finish.
  std::unique_ptr<DirectoryLock> lock;
  if (Status s = LockForReplacement(platform, directory, kReportLockWaitMs, kReportLockPollMs, &lock);
      !s.ok())
    return s;

  // Every new file is made before any result is looked at.
  FileReplacement replacement(platform.files, platform.clock);
  replacement.SetWarnings(platform.warnings);
  replacement.SetWaitNotice([&platform](const std::string& line) { platform.console.ErrorLine("logtally: " + line); });
  std::vector<OutputFile*> outputs(files.size(), nullptr);
  std::vector<Status> created;
  created.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    created.push_back(replacement.Add(base + "." + std::string(files[i].extension), &outputs[i]));
  for (const Status& s : created)
    if (!s.ok()) return s;

  std::vector<std::unique_ptr<ReportBuffer>> buffers;
  for (OutputFile* output : outputs) buffers.push_back(std::make_unique<ReportBuffer>(*output));
  ReportInputs inputs{system_name, report_title, lists, platform.clock.Today()};
  size_t entries = lists.callers.size() + lists.outbound_sessions.size() + lists.inbound_sessions.size();
  if (threads == ReportThreads::kSideBySide ||
      (threads == ReportThreads::kBySize && entries >= kSideBySideEntries)) {
    replacement.SetSideBySide(Threads::kOnePerPiece);
    if (Status s = MakeSideBySide(files, inputs, buffers, outputs, replacement); !s.ok()) return s;
    return replacement.Commit();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    files[i].renderer->Begin(inputs, *buffers[i]);
    if (!buffers[i]->status().ok()) return buffers[i]->status();
  }
  // Each page is complete in every file before the next is made.
  for (int page = 1; page <= 3; ++page) {
    for (size_t i = 0; i < files.size(); ++i) {
      files[i].renderer->Page(page, inputs, *buffers[i]);
      if (!buffers[i]->status().ok()) return buffers[i]->status();
    }
    for (const std::unique_ptr<ReportBuffer>& buffer : buffers)
      if (Status s = buffer->Flush(); !s.ok()) return s;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    files[i].renderer->End(inputs, *buffers[i]);
    if (Status s = buffers[i]->Flush(); !s.ok()) return s;
  }
  // Every file is whole before any name changes, and all of them change or
  // none.
  return replacement.Commit();
}

}  // namespace logtally
