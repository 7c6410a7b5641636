#include "support/literal_lookup.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace logtally {

namespace {

// A text file read through a fixed buffer, one byte at a time.
class BufferedText {
 public:
  explicit BufferedText(InputFile& file) : file_(file), buffer_(8192) {}

  // The next byte without taking it; -1 at the end.
  int Peek() {
    if (pos_ == end_ && !failed_) {
      size_t got = 0;
      Status s = file_.Read(buffer_.data(), buffer_.size(), &got);
      if (!s.ok()) {
        failed_ = true;
        status_ = s;
        got = 0;
      }
      pos_ = 0;
      end_ = got;
    }
    return pos_ < end_ ? buffer_[pos_] : -1;
  }
  void Take() { ++pos_; }
  // The end of the file: no more bytes, or a Ctrl-Z next.
  bool Eof() {
    int c = Peek();
    return c < 0 || c == 0x1A;
  }
  // One line: up to CR (an LF after it skipped) or LF, at most 255 kept.
  std::string ReadLine() {
    std::string line;
    while (!Eof()) {
      int c = Peek();
      Take();
      if (c == '\r') {
        if (Peek() == '\n') Take();
        break;
      }
      if (c == '\n') break;
      if (line.size() < 255) line.push_back(char(c));
    }
    return line;
  }
  const Status& status() const { return status_; }

 private:
  InputFile& file_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool failed_ = false;
  Status status_;
};

// Removes everything up to and including the first comma, if any.
void DropFirstField(std::string& s) {
  size_t comma = s.find(',');
  if (comma != std::string::npos) s.erase(0, comma + 1);
}

// The text before the next comma, removed with its comma; empty when no
// comma follows.
std::string CutField(std::string& s) {
  size_t comma = s.find(',');
  if (comma == std::string::npos) return "";
  std::string field = s.substr(0, comma);
  s.erase(0, comma + 1);
  return field;
}

// The number of a nodelist field as RemoteAccess converts it, worked out
// here without the program's own parser: blanks around it, an optional sign,
// decimal digits within 32 bits signed, or "$" and at most eight hexadecimal
// digits; the result is its low 16 bits. nullopt when it does not convert,
// and when its value lies outside 0 to 65535 (no net or node has it).
std::optional<int16_t> FieldNumber(const std::string& field) {
  size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  std::string text = field.substr(first, field.find_last_not_of(' ') - first + 1);
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.erase(0, 1);
  }
  bool hex = !text.empty() && text[0] == '$';
  if (hex) text.erase(0, 1);
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (hex && magnitude > 0xFFFFFFFFull) return std::nullopt;
  if (!hex && magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
  if ((negative && magnitude != 0) || magnitude > 0xFFFF) return std::nullopt;
  return int16_t(uint16_t(magnitude));
}

bool IsNetLine(const std::string& line) {
  std::string keyword = line.substr(0, line.find(','));
  size_t first = keyword.find_first_not_of(' ');
  size_t last = keyword.find_last_not_of(' ');
  std::string trimmed = first == std::string::npos ? "" : keyword.substr(first, last - first + 1);
  for (char& c : trimmed) c = char(std::tolower(static_cast<unsigned char>(c)));
  return trimmed == "zone" || trimmed == "region" || trimmed == "host";
}

}  // namespace

std::string LiteralLookupSystemName(const Platform& platform, const NodelistIndex& index,
                                    const FidoAddress& address, Status* status) {
  const int16_t zone = address.zone, net = address.net, node = address.node;
  *status = Status::Ok();
  std::string name = "* Unknown Node *";

  // The walk: the zone entry sets the zone, then every entry is tested.
  const NodeIndexEntry* match = nullptr;
  uint16_t current_zone = 0;
  for (size_t i = 0; i + 1 < index.entries.size(); ++i) {
    const NodeIndexEntry& entry = index.entries[i];
    if (entry.entry_type == 0) current_zone = entry.number;
    if (entry.number == uint16_t(net) && current_zone == uint16_t(zone)) {
      match = &entry;
      break;
    }
  }

  if (match != nullptr && match->file_number != 0) {
    std::string path = index.nodelist_path + std::string(index.files.Entry(match->file_number));
    std::unique_ptr<InputFile> file;
    if (platform.files.OpenInput(path, ShareMode::kDenyNone, &file).ok() &&
        match->line_offset >= 0 && file->Seek(uint64_t(match->line_offset)).ok()) {
      BufferedText text(*file);
      std::string line = text.ReadLine();
      DropFirstField(line);
      if (node == 0) {
        std::optional<int16_t> number = FieldNumber(CutField(line));
        if (number && *number == net) name = CutField(line).substr(0, 22);
      } else {
        while (!text.Eof()) {
          line = text.ReadLine();
          if (!line.empty() && line[0] == ';') continue;
          if (IsNetLine(line)) break;
          DropFirstField(line);
          std::optional<int16_t> number = FieldNumber(CutField(line));
          if (number && *number == node) {
            name = CutField(line).substr(0, 22);
            break;
          }
        }
      }
      *status = text.status();
    }
  }

  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '_' || u < 0x20 || u == 0x7F) c = ' ';
  }
  name.resize(22, ' ');
  return name;
}

}  // namespace logtally
