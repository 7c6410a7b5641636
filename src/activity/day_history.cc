/*
 * Finds, reads and checks the stored day files, one per date. A date becomes a file name, the name
 * a path, and the file's text a summary that must hold that same date. A file that fails on the
 * way costs one warning and an empty slot, never the whole history. ReadPastDays lists the
 * directory once and opens only what it finds there, falling back to ReadDayFile for each date
 * when the listing fails.
 */
#include "activity/day_history.h"

#include <algorithm>
#include <memory>

namespace logtally {

namespace {

void Skip(const Platform& platform, const std::string& path, const std::string& why) {
  Warn(platform, "history: " + platform.files.PathText(path) + " is skipped: " + why +
                     "; that day shows as unknown");
}

}  // namespace

std::string DayFileName(CivilDate date) { return CompactDate(date) + ".JSN"; }

std::string DayFilePath(std::string_view directory, CivilDate date) {
  std::string path(directory);
  bool host = !path.empty() && path[0] == '/';
  // A directory that already ends in a separator or a drive's colon gets none added: "/days" gives
  // "/days/20240305.JSN", "C:\DAYS" gives "C:\DAYS\20240305.JSN", and "C:" gives "C:20240305.JSN".
  if (!path.empty() && path.back() != '/' && path.back() != '\\' && path.back() != ':') path += host ? '/' : '\\';
  return path + DayFileName(date);
}

namespace {

// The day file at `path`, known to be there or not looked for.
std::optional<DaySummary> ReadDayFileAt(const Platform& platform, const std::string& path, CivilDate date) {
  std::unique_ptr<InputFile> file;
  if (Status s = platform.files.OpenInput(path, ShareMode::kDenyNone, &file); !s.ok()) {
    Skip(platform, path, "it cannot be read (" + s.message() + ")");
    return std::nullopt;
  }
  // Checked before the buffer is made, so an oversized file never claims that much memory.
  if (file->Size() > kDayFileMaxBytes) {
    Skip(platform, path, "it is larger than any day file (" + std::to_string(file->Size()) + " bytes)");
    return std::nullopt;
  }
  std::string text;
  text.resize(size_t(file->Size()));
  size_t have = 0;
  for (;;) {
    // Once the expected size is read the buffer is full, and a read into no room could not tell
    // the end of the file. The extra space lets the next read return 0, or pick up bytes added
    // since.
    if (have == text.size()) text.resize(text.size() + 4096);
    size_t got = 0;
    if (Status s = file->Read(reinterpret_cast<uint8_t*>(text.data()) + have, text.size() - have, &got); !s.ok()) {
      Skip(platform, path, "it cannot be read (" + s.message() + ")");
      return std::nullopt;
    }
    if (got == 0) break;
    have += got;
    // The limit holds for the bytes really read too, as the file can prove longer than Size()
    // said.
    if (have > kDayFileMaxBytes) {
      Skip(platform, path, "it is larger than any day file");
      return std::nullopt;
    }
  }
  text.resize(have);
  DaySummary day;
  std::string why;
  if (ParseDaySummary(text, &day, &why) != DayFileFault::kNone) {
    Skip(platform, path, why);
    return std::nullopt;
  }
  // A renamed or copied file would otherwise show one day's figures under another date.
  if (!(day.date == date)) {
    Skip(platform, path, "it holds the day " + IsoDate(day.date) + ", not " + IsoDate(date));
    return std::nullopt;
  }
  return day;
}

}  // namespace

Status ListDayFileNames(const Platform& platform, std::string_view directory, std::vector<std::string>* names) {
  if (Status listed = platform.files.ListDirectory(directory, names); !listed.ok()) return listed;
  for (std::string& name : *names)
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return Status::Ok();
}

std::optional<DaySummary> ReadDayFile(const Platform& platform, std::string_view directory, CivilDate date) {
  std::string path = DayFilePath(directory, date);
  FileState state = platform.files.IsFile(path);
  // No file for a date is an ordinary gap and gives no warning.
  if (state.absent()) return std::nullopt;
  if (!state.is_file()) {
    Skip(platform, path, "it cannot be read (" + state.status().message() + ")");
    return std::nullopt;
  }
  return ReadDayFileAt(platform, path, date);
}

std::vector<std::optional<DaySummary>> ReadPastDays(const Platform& platform, std::string_view directory,
                                                    CivilDate last, int days) {
  std::vector<std::optional<DaySummary>> read;
  // A count of zero or less reserves nothing, skips the loop and gives an empty result.
  read.reserve(size_t(days > 0 ? days : 0));
  // The directory listed once, so that only the day files there are looked
  // up and opened; a directory that cannot be listed is looked into a day
  // at a time.
  std::vector<std::string> present;
  bool listed = ListDayFileNames(platform, directory, &present).ok();
  // Counts down so the oldest day comes first: with 3 days ending on 10 March, i runs 2, 1, 0 for
  // the 8th, 9th and 10th.
  for (int i = days - 1; i >= 0; --i) {
    CivilDate date = AddDays(last, -i);
    if (!listed) {
      read.push_back(ReadDayFile(platform, directory, date));
    } else if (std::find(present.begin(), present.end(), DayFileName(date)) == present.end()) {
      // An unknown day still takes its slot, since a day's place in the result is what tells its
      // date.
      read.emplace_back();
    } else {
      read.push_back(ReadDayFileAt(platform, DayFilePath(directory, date), date));
    }
  }
  return read;
}

}  // namespace logtally
