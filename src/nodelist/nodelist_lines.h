#ifndef LOGTALLY_NODELIST_NODELIST_LINES_H_
#define LOGTALLY_NODELIST_NODELIST_LINES_H_

// Reading a nodelist text file line by line, and the fields of its lines.
//
// A line ends at a CR (an LF right after it belongs to the same line end) or
// at a bare LF; a longer line is cut to its first 255 characters and the rest
// of it is passed over; a Ctrl-Z byte ends the file.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "base/fido_address.h"
#include "base/short_string.h"
#include "base/text_helpers.h"

namespace logtally {

class NodelistLineReader {
 public:
  // Lines of bytes held in memory.
  explicit NodelistLineReader(std::span<const uint8_t> bytes) : data_(bytes.data()), end_(bytes.size()) {}
  // Lines of an open file from its current position, through a buffer.
  NodelistLineReader(InputFile& file, size_t buffer_bytes);

  // Sets *got to false at the end of the file; otherwise *line to the next
  // line (without its line end, cut to 255 characters) and *got to true.
  // The line stays valid until the next call.
  Status ReadLine(std::string_view* line, bool* got);

 private:
  // ReadLine for bytes held in memory: the line is a view of them.
  void ReadLineInMemory(std::string_view* line, bool* got);
  // The next byte, or -1 at the end of the bytes.
  Status Peek(int* byte);
  Status Refill();

  InputFile* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  const uint8_t* data_ = nullptr;
  size_t pos_ = 0;
  size_t end_ = 0;
  std::array<char, kMaxText> line_{};
};

// The line without everything up to and including its first comma; the
// whole line when it has no comma.
std::string_view AfterFirstComma(std::string_view line);
// The text before the next comma of *rest, which then starts after that
// comma. When no comma follows, the field is empty and *rest is unchanged.
std::string_view TakeField(std::string_view* rest);
// The number of a net or node field: as ParseInteger converts it, and only
// within 0 to 65535 (",65543," is no node 7: it names no node at all).
ParsedInteger NodelistNumber(std::string_view field);
// True for a comment line (first character ";").
inline bool IsCommentLine(std::string_view line) { return !line.empty() && line[0] == ';'; }
// True for a line that starts a zone, region or net: its keyword (the text
// before the first comma, blanks trimmed, any letter case) is Zone, Region
// or Host. The nodes of a net are the lines after it until the next such
// line.
bool StartsNet(std::string_view line);
// The name as the report shows it: cut to 22 characters, "_" and the control
// bytes 0x00 to 0x1F and 0x7F made blanks, padded with blanks to 22.
SystemName FinishSystemName(std::string_view field);

}  // namespace logtally

#endif  // LOGTALLY_NODELIST_NODELIST_LINES_H_
