#include "activity/dbridge_log.h"

#include "activity/mail_stage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "activity/session_fields.h"
#include "base/bbs_file_names.h"
#include "base/cp437.h"
#include "base/record_codec.h"
#include "platform/record_reader.h"
#include "base/decimal_text.h"
#include "base/side_by_side.h"
#include "base/text_helpers.h"
#include "platform/open_with_retries.h"

namespace logtally {

namespace {

// Today's date as a record's first bytes hold it: a length byte of 6 or
// more (above 6 taken as 6) and the six characters "yymmdd".
class RecordDate {
 public:
  // `yymmdd` is today's date as FormatToday makes it: six characters.
  explicit RecordDate(std::string_view yymmdd) { std::memcpy(date_, yymmdd.data(), 6); }
  // `record` holds at least 7 bytes.
  bool Matches(const uint8_t* record) const {
    return record[0] >= 6 && std::memcmp(record + 1, date_, 6) == 0;
  }
  // The offset of the first record dated today at `at` or after it in
  // `block` (whole records of `record_size` bytes), or the block's size.
  size_t Next(std::span<const uint8_t> block, size_t at, size_t record_size) const {
    while (at < block.size() && !Matches(block.data() + at)) at += record_size;
    return at;
  }

 private:
  char date_[6];
};

int32_t Absolute(int16_t value) { return value < 0 ? -int32_t(value) : value; }

struct Direction {
  std::string_view file_name;
  std::string_view log_name;  // for messages
  std::string_view page;      // the report page it fills, for messages
  size_t record_size;
  bool outbound;
  MailSessionLists* lists;
};

// The two logs, outbound first; each direction's lists are the caller's.
constexpr Direction kDirections[] = {
    {kOutboundLogName, kOutboundLogLabel, "the page of mail calls made", kOutboundRecordSize, true, nullptr},
    {kInboundLogName, kInboundLogLabel, "the page of mail calls received", kInboundRecordSize, false, nullptr},
};

// The finding of a log that is not in the D'Bridge directory: `where` it
// was looked for, and how the page `is` ("is", "would be") for it.
Finding AbsentLog(const Direction& d, const std::string& where, std::string_view is) {
  return {"no " + std::string(d.log_name) + " at " + where + ": " + std::string(d.page) + " " + std::string(is) +
              " empty",
          "set DB to the directory of D'Bridge's logs", ';'};
}

// Blocks of a log that hold records of today, as a first reading found
// them: where each starts, its bytes, and how many of its records are
// today's.
struct TodaysBlock {
  uint64_t offset = 0;
  uint32_t bytes = 0;
  uint32_t today = 0;
};

// A stretch of a log's records and today's sessions found there: the
// whole log, a part of it that a thread searches for today's blocks
// beside the others, or a share of those blocks that a thread lists.
struct LogPart {
  std::unique_ptr<RecordReader> own_reader;  // a part's
  RecordReader* reader = nullptr;
  uint64_t begin = 0;  // where a part starts in the file
  std::vector<TodaysBlock> blocks;  // a part's blocks of today, or a share's
  MailSessionLists lists;
  // The address of each session listed, for its name, and how many of
  // them have their names.
  std::vector<FidoAddress> addresses;
  size_t named = 0;
  // How the reading of the records ended (or a lookup, where the names
  // are looked up as the records are read).
  Status read;
};

// One log from its opening to its names: the open file past its first
// record, today's date as its records hold it, its parts, and then the
// shares of today's blocks to list, in file order.
struct OpenLog {
  std::unique_ptr<InputFile> file;
  std::unique_ptr<RecordReader> reader;
  std::optional<RecordDate> today;  // none: nothing to read
  std::vector<std::unique_ptr<LogPart>> parts;
  // Where the log is searched in parts: the failure that ended the
  // search, in file order (the shares hold the blocks before it).
  Status search;

  // The whole log as one part, read on from its first record.
  void Whole() {
    parts.push_back(std::make_unique<LogPart>());
    parts.back()->reader = reader.get();
  }
  // Whether the log is searched in parts (see InParts).
  bool searched_in_parts = false;
  // The records after the first in `count` parts of whole records each
  // (the last to the end of the file), where the host reads a file in
  // parts; else the whole log.
  void InParts(size_t count, size_t record_size) {
    if (!today || !file->ReadsAt()) return Whole();
    searched_in_parts = true;
    uint64_t records = (file->Size() - record_size) / record_size;
    for (size_t k = 0; k < count; ++k) {
      uint64_t begin = record_size * (1 + records * k / count);
      uint64_t end = k + 1 == count ? RecordReader::kToTheEnd : record_size * (1 + records * (k + 1) / count);
      auto part = std::make_unique<LogPart>();
      part->own_reader = std::make_unique<RecordReader>(*file, record_size, begin, end, kPartBlockBytes);
      part->reader = part->own_reader.get();
      part->begin = begin;
      parts.push_back(std::move(part));
    }
    reader.reset();  // its buffer is not needed: the parts have their own
  }
  // The blocks of today the parts found, up to the first failure, dealt
  // into `count` shares of about as many records each, in file order;
  // the shares take the parts' place.
  void IntoShares(size_t count) {
    std::vector<TodaysBlock> found;
    uint64_t total = 0;
    for (const std::unique_ptr<LogPart>& part : parts) {
      for (const TodaysBlock& block : part->blocks) {
        found.push_back(block);
        total += block.today;
      }
      if (!part->read.ok()) {
        search = part->read;
        break;
      }
    }
    parts.clear();
    count = size_t(std::clamp<uint64_t>(total, 1, std::max<size_t>(count, 1)));
    uint64_t dealt = 0;
    size_t next = 0;
    for (size_t k = 0; k < count; ++k) {
      auto share = std::make_unique<LogPart>();
      uint64_t up_to = total * (k + 1) / count;
      for (; next < found.size() && dealt < up_to; ++next) {
        share->blocks.push_back(found[next]);
        dealt += found[next].today;
      }
      parts.push_back(std::move(share));
    }
  }
  // A part's reads, in blocks smaller than a whole log's: a large day has
  // many parts at once.
  static constexpr size_t kPartBlockBytes = 64 * 1024;
};

// Finds and opens the log and passes over its first record; today's date
// is taken then. An absent log or one shorter than a record leaves
// log->today empty.
// What a missing D'Bridge directory costs the mail pages.
std::string MissingDirectoryCost(MailPagesShared shared, std::string_view tense) {
  return shared == MailPagesShared::kWithOtherMailers
             ? "the mail pages " + std::string(tense == "are" ? "lack" : "would lack") + " D'Bridge's sessions"
             : "the mail pages " + std::string(tense) + " empty";
}

Status OpenLogFile(const Platform& platform, std::string_view directory, const Direction& d, OpenLog* log,
                   MailPagesShared shared = MailPagesShared::kDBridgeAlone) {
  std::string path = std::string(directory) + std::string(d.file_name);
  FileState state = platform.files.IsFile(path);
  if (state.failed()) return state.status();
  if (state.absent()) {
    HostLocation where = platform.files.Locate(path);
    if (!where.absent_directory.empty())
      Warn(platform, "the D'Bridge directory " + where.absent_directory + " does not exist: " +
                         MissingDirectoryCost(shared, "are") + "; " + kSetDBridgeDirectory);
    else if (!state.status().ok())
      Warn(platform, state.status().message() + ": " + std::string(d.page) +
                         " is empty unless the log is spelt " + std::string(d.file_name) +
                         "; let the user of the run read the D'Bridge directory");
    else
      Warn(platform, AbsentLog(d, where.host_path, "is").Text());
    return Status::Ok();
  }
  if (Status s = OpenWithRetries(platform, path, kMailLogWaitMs, kExitActivityUnusable, &log->file); !s.ok())
    return s;
  log->reader = std::make_unique<RecordReader>(*log->file, d.record_size);
  std::span<const uint8_t> record;
  if (Status s = log->reader->Next(&record); !s.ok()) {
    // Too short to hold one record: no sessions.
    if (log->file->Size() < d.record_size) return Status::Ok();
    return s;
  }
  if (record.empty()) return Status::Ok();
  log->today.emplace(FormatToday("yymmdd", platform.clock.Today()));
  return Status::Ok();
}

// The system's name of each session listed and not yet named, in file
// order, with the counts and totals. The names are asked for a batch at a
// time.
Status NameListed(LogPart* part, const SystemNameFunction& lookup) {
  constexpr size_t kBatch = 256;
  std::array<SystemName, kBatch> names;
  std::span<const FidoAddress> addresses = part->addresses;
  auto entry = part->lists.sessions.begin() + std::ptrdiff_t(part->named);
  while (part->named < addresses.size()) {
    size_t batch = std::min(kBatch, addresses.size() - part->named);
    if (Status s = lookup(addresses.subspan(part->named, batch), std::span(names).first(batch)); !s.ok())
      return s;
    for (size_t i = 0; i < batch; ++i, ++entry) {
      entry->remote_system = names[i].view();
      part->lists.Count(*entry);
    }
    part->named += batch;
  }
  return Status::Ok();
}

// Hands each block of whole records the part's reader gives to `take`,
// until the end; a failed read, or a failure `take` returns, ends the
// part's reading as its status.
template <typename Take>
void EachBlock(LogPart* part, Take take) {
  for (;;) {
    std::span<const uint8_t> block;
    if (Status s = part->reader->NextRecords(&block); !s.ok()) {
      part->read = s;
      return;
    }
    if (block.empty()) return;
    if (Status s = take(block); !s.ok()) {
      part->read = s;
      return;
    }
  }
}

// Lists the records of today among the block's whole records with all
// their fields but the system's name, and keeps their addresses; given a
// lookup, names them too, while their entries are fresh in the
// processor's cache. A failed lookup is returned.
Status ListBlock(const Direction& d, const RecordDate& today, std::span<const uint8_t> block, LogPart* part,
                 const SystemNameFunction* lookup) {
  const size_t size = d.record_size;
  for (size_t at = today.Next(block, 0, size); at < block.size(); at = today.Next(block, at + size, size)) {
    MailLogRecord fields = DecodeMailLogRecord(block.subspan(at, size));
    FormatMailSession(fields, d.outbound, &part->lists.sessions.emplace_back());
    part->addresses.push_back(fields.address);
  }
  return lookup != nullptr ? NameListed(part, *lookup) : Status::Ok();
}

// Lists every record of today in the part with all its fields but the
// system's name, and keeps its address. Touches nothing but the part, so
// that parts can be read at the same time. Given a lookup, it looks up the
// names too, each block's while its entries are fresh in the processor's
// cache.
void ScanPart(const Direction& d, const RecordDate& today, LogPart* part,
              const SystemNameFunction* lookup = nullptr) {
  EachBlock(part, [&](std::span<const uint8_t> block) { return ListBlock(d, today, block, part, lookup); });
}

// The whole log read here.
void ScanLog(const Direction& d, OpenLog* log) {
  log->Whole();
  if (log->today) ScanPart(d, *log->today, log->parts.back().get());
}

// The blocks of the part that hold records of today, found by their
// dates alone.
void FindToday(const Direction& d, const RecordDate& today, LogPart* part) {
  const size_t size = d.record_size;
  uint64_t offset = part->begin;
  EachBlock(part, [&](std::span<const uint8_t> block) {
    uint32_t count = 0;
    for (size_t at = today.Next(block, 0, size); at < block.size(); at = today.Next(block, at + size, size))
      ++count;
    if (count != 0) part->blocks.push_back({offset, uint32_t(block.size()), count});
    offset += block.size();
    return Status::Ok();
  });
}

// Lists today's records of the share's blocks, read again, with all their
// fields; given a lookup, with their names too. A block found shorter than
// before (the log cut meanwhile) gives its whole records.
void ListShare(const Direction& d, const RecordDate& today, InputFile& file, LogPart* share,
               const SystemNameFunction* lookup) {
  const size_t size = d.record_size;
  std::vector<uint8_t> bytes;
  for (const TodaysBlock& block : share->blocks) {
    bytes.resize(block.bytes);
    size_t got = 0;
    if (Status s = file.ReadAt(block.offset, bytes.data(), bytes.size(), &got); !s.ok()) {
      share->read = s;
      return;
    }
    std::span<const uint8_t> records(bytes.data(), got - got % size);
    if (Status s = ListBlock(d, today, records, share, lookup); !s.ok()) {
      share->read = s;
      return;
    }
  }
}

// The names of the sessions not yet named, part by part, and the parts'
// sessions joined in the direction's lists; the first failure in file
// order ends it. A lookup fails only for a session before any failed read
// of its part, and a part's failure ends the reading of the log there; a
// search in parts that failed is returned last, as its shares hold only
// the blocks before the failure.
Status NameSessions(const Direction& d, OpenLog* log, const SystemNameFunction& lookup) {
  for (const std::unique_ptr<LogPart>& part : log->parts) {
    if (Status s = NameListed(part.get(), lookup); !s.ok()) return s;
    if (!part->read.ok()) return part->read;
    d.lists->sessions.Append(std::move(part->lists.sessions));
    d.lists->CountAll(part->lists);
  }
  log->parts.clear();
  log->file.reset();
  return log->search;
}

// Both logs, large, read side by side: the nodelist first, then the logs
// in parts of a few megabytes, as many parts as the machine has processors
// at most, each searched for today's records in a thread of its own; then
// today's blocks dealt out again, as evenly as their records go, and
// listed and named in as many threads (a log's records of today are
// mostly at its end). A host that reads files only in order has each log
// read whole in a thread of its own, the names looked up after.
void ReadSideBySide(const Direction& made, OpenLog* made_log, const Direction& received, OpenLog* received_log,
                    const SystemNameFunction& lookup, const SideBySideReading& how) {
  uint64_t made_bytes = made_log->file->Size(), received_bytes = received_log->file->Size();
  unsigned most = how.max_parts != 0 ? how.max_parts : std::thread::hardware_concurrency();
  most = std::max(2u, most);
  uint64_t parts =
      std::clamp<uint64_t>((made_bytes + received_bytes) / std::max<uint64_t>(how.part_bytes, 1), 2, most);
  uint64_t made_parts = std::clamp<uint64_t>(parts * made_bytes / (made_bytes + received_bytes), 1, parts - 1);
  made_log->InParts(size_t(made_parts), made.record_size);
  received_log->InParts(size_t(parts - made_parts), received.record_size);
  // The nodelist is read first: its memory is free again before the lists
  // grow, and every share can then look up its names as it goes. (Read in
  // a thread of its own beside the search, it saved no measurable time on
  // a hub's day.)
  const SystemNameFunction* names_here = lookup.PrepareForThreads() ? &lookup : nullptr;
  struct Work {
    const Direction* d;
    OpenLog* log;
  } const works[] = {{&made, made_log}, {&received, received_log}};
  {
    SideBySide searching(Threads::kOnePerPiece);
    for (const Work& w : works)
      for (const std::unique_ptr<LogPart>& part : w.log->parts)
        searching.Start([&w, part = part.get()] {
          if (w.log->searched_in_parts)
            FindToday(*w.d, *w.log->today, part);
          else
            ScanPart(*w.d, *w.log->today, part);
        });
  }
  uint64_t made_today = 0, received_today = 0;
  for (const Work& w : works)
    for (const std::unique_ptr<LogPart>& part : w.log->parts)
      for (const TodaysBlock& block : part->blocks)
        (w.log == made_log ? made_today : received_today) += block.today;
  uint64_t all_today = std::max<uint64_t>(made_today + received_today, 1);
  uint64_t made_shares = std::clamp<uint64_t>(most * made_today / all_today, 1, most - 1);
  if (made_log->searched_in_parts) made_log->IntoShares(size_t(made_shares));
  if (received_log->searched_in_parts) received_log->IntoShares(size_t(most - made_shares));
  SideBySide listing(Threads::kOnePerPiece);
  for (const Work& w : works)
    if (w.log->searched_in_parts)
      for (const std::unique_ptr<LogPart>& share : w.log->parts)
        listing.Start([&w, names_here, share = share.get()] {
          ListShare(*w.d, *w.log->today, *w.log->file, share, names_here);
        });
}

}  // namespace

MailLogRecord DecodeMailLogRecord(std::span<const uint8_t> record) {
  MailLogRecord r;
  r.date = DecodeText(record, 0, 6);
  r.time = DecodeText(record, 7, 4);
  r.address.zone = DecodeI16(record, 12);
  r.address.net = DecodeI16(record, 14);
  r.address.node = DecodeI16(record, 16);
  r.address.point = DecodeI16(record, 18);
  r.sent = DecodeI32(record, 20);
  r.received = DecodeI32(record, 24);
  r.seconds = DecodeI32(record, 28);
  return r;
}

namespace {

char* AddressDigits(char* out, const FidoAddress& a, bool outbound) {
  out = WriteDecimal(out, outbound ? Absolute(a.zone) : a.zone);
  *out++ = ':';
  out = WriteDecimal(out, outbound ? Absolute(a.net) : a.net);
  *out++ = '/';
  out = WriteDecimal(out, outbound ? Absolute(a.node) : a.node);
  if (a.point != 0) {
    *out++ = '.';
    out = WriteDecimal(out, a.point);
  }
  return out;
}

// "hhmm" as seconds after midnight; 0 for anything else.
uint32_t StartSecond(std::string_view hhmm) {
  if (hhmm.size() != 4) return 0;
  for (char c : hhmm)
    if (c < '0' || c > '9') return 0;
  uint32_t hours = uint32_t(hhmm[0] - '0') * 10 + uint32_t(hhmm[1] - '0');
  uint32_t minutes = uint32_t(hhmm[2] - '0') * 10 + uint32_t(hhmm[3] - '0');
  if (hours > 23 || minutes > 59) return 0;
  return hours * 3600 + minutes * 60;
}

}  // namespace

void FormatMailSession(const MailLogRecord& r, bool outbound, MailSessionEntry* entry) {
  static const MailerNumber kMailer = NumberMailer(DbridgeLogSource::kName);
  entry->mailer = kMailer;
  // Address: padded with blanks to 14, then cut to 14.
  char address[40];
  char* end = AddressDigits(address, r.address, outbound);
  SetPaddedRight(std::string_view(address, size_t(end - address)), &entry->address);
  // Time: characters 1 and 2, ":", characters 3 and 4; control bytes blanked.
  char time[5];
  size_t n = 0;
  for (size_t i = 0; i < r.time.size() && i < 2; ++i) time[n++] = r.time[i];
  time[n++] = ':';
  for (size_t i = 2; i < r.time.size() && i < 4; ++i) time[n++] = r.time[i];
  for (size_t i = 0; i < n; ++i) time[i] = BlankControl(time[i]);
  entry->time = std::string_view(time, n);
  SetDuration(r.seconds, &entry->duration);  // cut to 8
  SetPaddedNumber(r.received, &entry->received);
  SetPaddedNumber(r.sent, &entry->sent);
  entry->start_second = StartSecond(r.time);
  entry->seconds = r.seconds;
  entry->sent_bytes = r.sent;
  entry->received_bytes = r.received;
}

Status DbridgeLogSource::ReadToday(const Platform& platform, const SystemNameFunction& lookup,
                                   MailSessionLists* outbound, MailSessionLists* inbound) {
  Direction made = kDirections[0], received = kDirections[1];
  made.lists = outbound;
  received.lists = inbound;
  OpenLog made_log, received_log;
  if (Status s = OpenLogFile(platform, directory_, made, &made_log, shared_); !s.ok()) return s;
  const bool large = made_log.today && made_log.file->Size() >= side_by_side_.from_bytes;
  if (!large) {
    // One log after the other, as a small day's are read.
    ScanLog(made, &made_log);
    if (Status s = NameSessions(made, &made_log, lookup); !s.ok()) return s;
    if (Status s = OpenLogFile(platform, directory_, received, &received_log, shared_); !s.ok()) return s;
    ScanLog(received, &received_log);
    return NameSessions(received, &received_log, lookup);
  }
  // A large log: the other one is opened now, its warnings held back so
  // that they come after those of the first log's names, and the two are
  // read side by side when it is large too. The nodelist is then read
  // first, and where every file of it is held whole, the names are looked
  // up in the reading threads as well.
  Warnings held_back;
  const Platform holding{platform.env, platform.files, platform.clock, platform.console, &held_back};
  Status received_open = OpenLogFile(holding, directory_, received, &received_log, shared_);
  const bool side_by_side = received_open.ok() && received_log.today &&
                            received_log.file->Size() >= side_by_side_.from_bytes;
  if (side_by_side) {
    ReadSideBySide(made, &made_log, received, &received_log, lookup, side_by_side_);
  } else {
    ScanLog(made, &made_log);
  }
  if (Status s = NameSessions(made, &made_log, lookup); !s.ok()) return s;
  for (const std::string& line : held_back.lines()) Warn(platform, line);
  if (!received_open.ok()) return received_open;
  if (!side_by_side) ScanLog(received, &received_log);
  return NameSessions(received, &received_log, lookup);
}

void DbridgeLogSource::Check(const Platform& platform, const SystemNameFunction& lookup, StageReport& report) {
  FileSystem& files = platform.files;
  std::vector<std::string> listed;
  if (Status listing = files.ListDirectory(directory_, &listed); !listing.ok()) {
    // A directory that is there but may not be listed still gives up logs
    // whose names are spelt as the run spells them.
    if (listing.error_number() == kDosAccessDenied) {
      report.Problem({"the D'Bridge directory " + Cp437ToUtf8(directory_) + ": " + listing.message() +
                          "; a log there is found only when its name is spelt " + std::string(kOutboundLogName) +
                          " or " + std::string(kInboundLogName),
                      "let the user of the run read the directory"});
    } else {
      report.Problem({"the D'Bridge directory " + Cp437ToUtf8(directory_) + ": " + listing.message() + "; " +
                          MissingDirectoryCost(shared_, "would be"),
                      kSetDBridgeDirectory});
      return;
    }
  }
  for (const Direction& d : kDirections) {
    std::string path = directory_ + std::string(d.file_name);
    report.CaseTwins(platform, path);
    FileState state = files.IsFile(path);
    if (state.failed()) report.Unreached(state, 0);
    else if (state.absent()) report.Problem(AbsentLog(d, report.Where(path), "would be"));
  }
  std::vector<bool> named;  // of each session, in the order read: outbound first
  MailSessionLists lists[2];
  Status read = ReadToday(
      platform,
      [&](const FidoAddress& address, SystemName* name) {
        Status looked = lookup(address, name);
        named.push_back(name->view() != kUnknownNode);
        return looked;
      },
      &lists[0], &lists[1]);
  if (read.is_fatal()) {
    // The stop names the log that did not open.
    for (const Direction& d : kDirections)
      if (directory_ + std::string(d.file_name) == read.file()) report.NotOpened(d.log_name, read);
  } else if (!read.ok()) {
    report.Problem({read.message(), "a run stops there"});
  }
  if (!read.ok()) {
    report.Stop(read.error_number());
    return;
  }
  auto first = named.begin();
  for (int i = 0; i < 2; ++i) {
    auto last = first + long(lists[i].count);
    std::string path = directory_ + std::string(kDirections[i].file_name);
    if (files.IsFile(path).is_file())
      report.Summary(std::string(kDirections[i].log_name) + ": " + report.Where(path) + ", " +
                     Plural(SizeOf(files, path) / kDirections[i].record_size, "record", "records") + ", " +
                     Plural(lists[i].count, "session", "sessions") + " of today, " +
                     std::to_string(std::count(first, last, true)) + " of their addresses named by the nodelist");
    first = last;
  }
  if (files.IsFile(kScratchFileName).is_file())
    report.Summary(std::string(kScratchFileName) + " in the current directory (host path " +
                   files.Locate(kScratchFileName).host_path + "): a run deletes it");
}

Status ReadTodaysMailSessions(const Platform& platform, std::string_view dbridge_directory,
                              const SystemNameFunction& lookup, ActivityLists* lists) {
  DbridgeLogSource source(dbridge_directory);
  MailSource* sources[] = {&source};
  return ReadTodaysMail(platform, sources, lookup, lists);
}

}  // namespace logtally
