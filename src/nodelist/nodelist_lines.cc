#include "nodelist/nodelist_lines.h"

#include <algorithm>
#include <cstring>

#include "base/text_helpers.h"
#include "platform/dos_path.h"

namespace logtally {

namespace {

constexpr int kCtrlZ = 0x1A;
// How far one step of the search for a line's end looks ahead: a little
// more than most nodelist lines, so that a file with no CR (or no LF) at all
// is never searched to its end for each line.
constexpr size_t kSearchStep = 256;

// The position in [from, to) of the first CR, LF or Ctrl-Z byte, or `to`.
size_t FindLineStop(const uint8_t* data, size_t from, size_t to) {
  while (from < to) {
    size_t stop = to - from < kSearchStep ? to : from + kSearchStep;
    for (int byte : {int('\n'), int('\r'), kCtrlZ}) {
      const void* found = std::memchr(data + from, byte, stop - from);
      if (found != nullptr) stop = size_t(static_cast<const uint8_t*>(found) - data);
    }
    if (stop < to && (data[stop] == '\n' || data[stop] == '\r' || data[stop] == kCtrlZ)) return stop;
    from = stop;
  }
  return to;
}

}  // namespace

NodelistLineReader::NodelistLineReader(InputFile& file, size_t buffer_bytes)
    : file_(&file), buffer_(buffer_bytes == 0 ? 1 : buffer_bytes) {
  data_ = buffer_.data();
}

Status NodelistLineReader::Refill() {
  pos_ = 0;
  end_ = 0;
  size_t got = 0;
  Status status = file_->Read(buffer_.data(), buffer_.size(), &got);
  if (!status.ok()) return status;
  end_ = got;
  return Status::Ok();
}

Status NodelistLineReader::Peek(int* byte) {
  if (pos_ == end_ && file_ != nullptr) {
    if (Status s = Refill(); !s.ok()) return s;
  }
  *byte = pos_ < end_ ? data_[pos_] : -1;
  return Status::Ok();
}

void NodelistLineReader::ReadLineInMemory(std::string_view* line, bool* got) {
  *line = {};
  *got = false;
  if (pos_ == end_ || data_[pos_] == kCtrlZ) return;
  *got = true;
  size_t at = FindLineStop(data_, pos_, end_);
  *line = std::string_view(reinterpret_cast<const char*>(data_) + pos_,
                           std::min(at - pos_, line_.size()));
  pos_ = at;
  if (pos_ == end_ || data_[pos_] == kCtrlZ) return;
  if (data_[pos_++] == '\r' && pos_ < end_ && data_[pos_] == '\n') ++pos_;
}

Status NodelistLineReader::ReadLine(std::string_view* line, bool* got) {
  if (file_ == nullptr) {
    ReadLineInMemory(line, got);
    return Status::Ok();
  }
  *line = {};
  *got = false;
  int c = 0;
  if (Status s = Peek(&c); !s.ok()) return s;
  if (c < 0 || c == kCtrlZ) return Status::Ok();
  *got = true;
  size_t length = 0;
  for (;;) {
    // Take the bytes up to the next line end or Ctrl-Z in one sweep.
    size_t at = FindLineStop(data_, pos_, end_);
    if (length < line_.size()) {
      size_t keep = std::min(at - pos_, line_.size() - length);
      std::memcpy(line_.data() + length, data_ + pos_, keep);
      length += keep;
    }
    pos_ = at;
    if (Status s = Peek(&c); !s.ok()) return s;
    if (c < 0 || c == kCtrlZ) break;
    if (c != '\r' && c != '\n') continue;  // the buffer was refilled
    ++pos_;
    if (c == '\r') {
      if (Status s = Peek(&c); !s.ok()) return s;
      if (c == '\n') ++pos_;
    }
    break;
  }
  *line = std::string_view(line_.data(), length);
  return Status::Ok();
}

std::string_view AfterFirstComma(std::string_view line) {
  size_t comma = line.find(',');
  return comma == std::string_view::npos ? line : line.substr(comma + 1);
}

std::string_view TakeField(std::string_view* rest) {
  size_t comma = rest->find(',');
  if (comma == std::string_view::npos) return {};
  std::string_view field = rest->substr(0, comma);
  rest->remove_prefix(comma + 1);
  return field;
}

ParsedInteger NodelistNumber(std::string_view field) {
  ParsedInteger number = ParseInteger(field);
  if (number.whole < 0 || number.whole > 0xFFFF) number.ok = false;
  return number;
}

bool StartsNet(std::string_view line) {
  std::string_view keyword = line.substr(0, line.find(','));
  while (!keyword.empty() && keyword.front() == ' ') keyword.remove_prefix(1);
  while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
  return EqualsIgnoringCase(keyword, "Zone") || EqualsIgnoringCase(keyword, "Region") ||
         EqualsIgnoringCase(keyword, "Host");
}

SystemName FinishSystemName(std::string_view field) {
  char name[kSystemNameWidth];
  std::memset(name, ' ', kSystemNameWidth);
  if (!field.empty()) std::memcpy(name, field.data(), std::min(field.size(), kSystemNameWidth));
  // One pass over all 22 characters, the padding blanks included.
  for (char& c : name) c = c == '_' ? ' ' : BlankControl(c);
  return SystemName(std::string_view(name, kSystemNameWidth));
}

}  // namespace logtally
