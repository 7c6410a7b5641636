#include "nodelist/nodelist_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace logtally {
namespace {

std::vector<std::string> AllLines(NodelistLineReader& reader) {
  std::vector<std::string> lines;
  for (;;) {
    std::string_view line;
    bool got = false;
    EXPECT_TRUE(reader.ReadLine(&line, &got).ok());
    if (!got) return lines;
    lines.emplace_back(line);
  }
}

// The lines of bytes held in memory and of the same bytes read from a file
// through buffers of several sizes (a line end split across two reads
// included) must be the lines written out by hand.
TEST(NodelistLinesTest, LineEndsAlikeInMemoryAndFromAFile) {
  const std::string long_line(300, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> want;
  } cases[] = {
      {"CR LF", "a,1\r\nb,2\r\n", {"a,1", "b,2"}},
      {"bare LF", "a\nb\n", {"a", "b"}},
      {"bare CR", "a\rb\r", {"a", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"no final line end", "a\r\nlast", {"a", "last"}},
      {"empty lines", "\r\n\r\nz", {"", "", "z"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1A" "c\r\nd", {"a", "b"}},
      {"Ctrl-Z at a line's start", "a\r\n\x1A" "b", {"a"}},
      {"empty file", "", {}},
      {"a long line cut to 255", long_line + "\r\nnext", {long_line.substr(0, 255), "next"}},
      {"a line past one search step", std::string(700, 'y') + "\nz", {std::string(255, 'y'), "z"}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    NodelistLineReader in_memory{std::span<const uint8_t>(bytes)};
    EXPECT_EQ(AllLines(in_memory), c.want) << c.what << ", in memory";
    for (size_t buffer : {1, 2, 3, 7, 256, 8192}) {
      MemoryInputFile file(c.bytes, "NODELIST.TST");
      NodelistLineReader from_file(file, buffer);
      EXPECT_EQ(AllLines(from_file), c.want) << c.what << ", buffer " << buffer;
    }
  }
}

TEST(NodelistLinesTest, FinishSystemName) {
  const struct {
    std::string field;
    std::string want;
  } cases[] = {
      {"Fido_Hub_One", "Fido Hub One          "},
      {"", std::string(22, ' ')},
      {"exactly_twenty_two_ch_", "exactly twenty two ch "},
      {"longer than twenty-two characters", "longer than twenty-two"},
      {std::string("a\x01\x1F\x7F" "b\x80\xFF", 7), "a   b\x80\xFF" + std::string(15, ' ')},
  };
  for (const auto& c : cases) EXPECT_EQ(FinishSystemName(c.field).str(), c.want) << c.field;
}

}  // namespace
}  // namespace logtally
