#include "report/golden_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace logtally {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  ADD_FAILURE() << "bad hex digit " << c;
  return 0;
}

}  // namespace

std::string DecodeGolden(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '#') continue;
    for (size_t i = 0; i < line.size();) {
      if (line[i] != '\\') {
        out += line[i++];
        continue;
      }
      char kind = i + 1 < line.size() ? line[i + 1] : '?';
      if (kind == 'e' || kind == 'r' || kind == 'n' || kind == '\\') {
        out += kind == 'e' ? '\x1b' : kind == 'r' ? '\r' : kind == 'n' ? '\n' : '\\';
        i += 2;
      } else if (kind == 'x') {
        out += char(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
        i += 4;
      } else if (kind == '{') {
        size_t colon = line.find(':', i);
        size_t close = line.find('}', colon + 2);
        std::string what = line.substr(colon + 1, close - colon - 1);
        char c = what.size() == 3 && what[0] == 'x'
                     ? char(HexValue(what[1]) * 16 + HexValue(what[2]))
                     : what[0];
        out.append(std::stoul(line.substr(i + 2, colon - i - 2)), c);
        i = close + 1;
      } else {
        ADD_FAILURE() << "bad escape in golden line: " << line;
        break;
      }
    }
  }
  return out;
}

std::string ReadGolden(const std::string& name) {
  std::string path = std::string(LOGTALLY_SOURCE_DIR) + "/tests/report/golden/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::stringstream text;
  text << in.rdbuf();
  return DecodeGolden(text.str());
}

// The first line where two reports differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  auto show = [&](const std::string& s) {
    std::string piece = s.substr(std::min(line_start, s.size()), 100);
    std::string shown;
    for (char c : piece) {
      unsigned char b = static_cast<unsigned char>(c);
      if (b < 0x20 || b >= 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        shown += hex;
      } else {
        shown += c;
      }
    }
    return shown;
  };
  return "first difference at byte " + std::to_string(at) + "\n   got: " + show(got) +
         "\n  want: " + show(want);
}

}  // namespace logtally
