#ifndef LOGTALLY_REPORT_REPORT_WRITER_H_
#define LOGTALLY_REPORT_REPORT_WRITER_H_

// The bulletin: LOGTALLY.ASC in plain text and LOGTALLY.ANS with ANSI colour
// and clear-screen sequences (and any further report file of
// report_files.h), written side by side, three pages each
// (today's callers, mail calls made, mail calls received). Every page ends
// in a prompt followed by Ctrl-A, RemoteAccess's wait for the Enter key.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "activity/activity_lists.h"
#include "base/civil_date.h"
#include "platform/platform.h"

namespace logtally {

// The size of each report file's output buffer: the pages are made straight
// into it, and each write call hands the file this many bytes, or the rest
// of a page.
constexpr size_t kReportBufferSize = 256 * 1024;

enum class ReportStyle {
  kPlain,     // LOGTALLY.ASC
  kColoured,  // LOGTALLY.ANS
};

// What the pages are made of. `report_title` is the first part of each
// page's title, up to the version text (the 80286 build has its own).
// `date` is the day the lists are of; the bulletin itself prints no date,
// only the files that carry the day as data or name it in their title do.
struct ReportInputs {
  std::string_view system_name;
  std::string_view report_title;
  const ActivityLists& lists;
  CivilDate date{};
};

// Where a page's bytes are made: a buffer of a fixed capacity whose text is
// handed on to Deliver in full buffers as soon as it fills, and the rest at
// Drain.
class PageSink {
 public:
  // The most a caller may write at once into Room.
  static constexpr size_t kMaxRoom = 256;

  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;
  virtual ~PageSink() = default;

  void Append(std::string_view bytes);
  // Room for up to kMaxRoom bytes at the end of the text; the caller writes
  // there and then counts its bytes in with Added.
  char* Room() { return buffer_.get() + used_; }
  void Added(size_t bytes);

 protected:
  explicit PageSink(size_t capacity);
  // Hands on what the buffer holds and empties it.
  void Drain();
  virtual void Deliver(std::string_view bytes) = 0;

 private:
  std::unique_ptr<char[]> buffer_;  // capacity_ + kMaxRoom bytes
  size_t capacity_;
  size_t used_ = 0;  // always below capacity_ between calls
};

// A text gathered whole, for tests and the pieces of a page.
class StringSink : public PageSink {
 public:
  // Gathers into `room`, emptied first: a text made before, whose room is
  // used again.
  explicit StringSink(std::string room = std::string());
  std::string Finish();

 private:
  void Deliver(std::string_view bytes) override { text_ += bytes; }
  std::string text_;
};

// A part of a page: what stands before the entries if `head`, the entries
// from `from` to before `to` (cut to those there are), and what stands after
// them if `tail`. The whole page is the one part of its default.
struct PagePart {
  bool head = true;
  size_t from = 0;
  size_t to = SIZE_MAX;
  bool tail = true;

  // Of a list of `count` entries, the part holds those from First to
  // before Last.
  size_t Last(size_t count) const { return std::min(to, count); }
  size_t First(size_t count) const { return std::min(from, Last(count)); }
};

// Makes page `page` (1 callers, 2 mail calls made, 3 mail calls received)
// of one report file, or the part `part` of it, into `sink`. The entry fields
// are printed as stored; the counts show the number of entries kept, also
// past 255. The heading is the page's prefix followed by the system name,
// cut to 255 bytes, and its underline has the length of the heading as
// written.
void WriteReportPage(ReportStyle style, int page, const ReportInputs& inputs, PageSink& sink,
                     const PagePart& part = PagePart());
// The same page as one text.
std::string ReportPage(ReportStyle style, int page, const ReportInputs& inputs);

// An output file written through a buffer of kReportBufferSize bytes: a
// full buffer is written out, and Flush writes out what is left. After the
// first failure nothing more is written, and status() keeps that failure.
class ReportBuffer : public PageSink {
 public:
  explicit ReportBuffer(OutputFile& file) : PageSink(kReportBufferSize), file_(file) {}

  Status Flush();
  const Status& status() const { return status_; }

 private:
  void Deliver(std::string_view bytes) override;

  OutputFile& file_;
  Status status_;
};

// How long a run waits for another run that holds the report directory,
// and how often it looks again.
constexpr int kReportLockWaitMs = 30000;
constexpr int kReportLockPollMs = 100;

struct ReportFile;

// How the report files are made. In one thread, page by page: page 1 of
// every file, then page 2 of every file, and so on, each file synced in
// turn at the end. Side by side: each file made whole and synced on a
// thread of its own (the long pages of a file beside the bulletin made in
// parts on further threads, see kPartEntries), the names then replaced as
// in one thread and the copies of yesterday's files removed side by side
// again. The result is the same either way, bytes and failure alike; only
// the order of the file operations differs. kBySize makes a day of
// kSideBySideEntries entries or more side by side: starting a thread and
// waking the one that waits for it cost some 0.15 ms, which the making of
// the files earns back from about that many entries (the syncs aside,
// which gain at any size on a disk but cost next to nothing on a file
// system in memory).
enum class ReportThreads { kBySize, kOne, kSideBySide };
constexpr size_t kSideBySideEntries = 8000;
// Side by side, the pages of a file beside the bulletin are made in parts
// of this many entries, on threads of their own, and each part is written
// once it and those before it are made: these files make several times the
// bulletin's bytes an entry (markup, escapes, UTF-8), and made on their one
// thread each would take several times as long as the bulletin's. The
// bulletin's two files are made whole, within the memory a run promises.
constexpr size_t kPartEntries = 2048;

// Writes the report files `files` into `report_path` (the directory used
// as stored): `report_path` + "\LOGTALLY." + each file's extension. The
// directory is locked first, waiting up to kReportLockWaitMs for another
// run to let go (then its error 32 is returned); a directory that cannot
// be locked at all is written without. Every new file is created (all
// before any result is looked at), the pages written to each, flushing
// each after every page, and then all put in place of their names
// together (FileReplacement). The pages are made straight into the
// buffers, so a long list is never held whole in memory.
// The first failure ends the writing at that step and is returned (an
// unchecked failure); every name then holds what it held before the run.
// Side by side, the failure returned is the one the files would have met
// first in one thread, whatever the others wrote meanwhile.
Status WriteReportFiles(const Platform& platform, std::string_view report_path,
                        std::string_view system_name, std::string_view report_title,
                        const ActivityLists& lists, std::span<const ReportFile> files,
                        ReportThreads threads = ReportThreads::kBySize);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_REPORT_WRITER_H_
