#include "support/man_page.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace logtally {

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The escapes and font changes of a man text.
std::string Unescaped(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    char next = text[++i];
    if (next == '-') plain += '-';
    else if (next == 'e') plain += '\\';
    else if (next == '&') continue;
    else if (next == 'f' && i + 1 < text.size()) ++i;  // \fB, \fR, \fP...
    else if (next == '(' && i + 2 < text.size()) {
      std::string name = text.substr(i + 1, 2);
      i += 2;
      if (name == "lq" || name == "rq") plain += '"';
      else if (name == "aq") plain += '\'';
      else if (name == "co") plain += "(c)";
      else if (name == "bu") plain += '*';
    } else {
      plain += next;
    }
  }
  return plain;
}

// The words of a macro line: blanks separate them, double quotes hold
// blanks inside one.
std::vector<std::string> MacroWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

}  // namespace

std::string ManText(const std::string& line) {
  std::string text = line;
  if (!StartsWith(text, ".")) return Unescaped(text);
  size_t blank = text.find(' ');
  std::string macro = text.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
  std::vector<std::string> words =
      MacroWords(blank == std::string::npos ? std::string() : text.substr(blank + 1));
  bool alternating = macro.size() == 2 && std::string("BIR").find(macro[0]) != std::string::npos &&
                     std::string("BIR").find(macro[1]) != std::string::npos;
  if (!alternating && macro != "B" && macro != "I") return "";
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0 && !alternating) joined += ' ';
    joined += words[i];
  }
  return Unescaped(joined);
}

std::vector<std::string> ManPageLines() {
  std::ifstream in(std::string(LOGTALLY_SOURCE_DIR) + "/man/logtally.1.in");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ManSectionLines(const std::string& name, ManVariant variant) {
  const bool windows = variant == ManVariant::kWindows;
  std::vector<std::string> section;
  bool inside = false;
  // The blocks ".ie \nW \{\" ... ".\}" open: whether each is the variant's.
  std::vector<bool> blocks;
  bool last_if = false;  // the condition of the last .ie, for its .el
  for (std::string line : ManPageLines()) {
    bool ours = true;
    bool condition = false;
    for (const char* start : {".ie \\nW ", ".if \\nW ", ".ie !\\nW ", ".if !\\nW ", ".el "}) {
      if (!StartsWith(line, start)) continue;
      std::string test = start;
      bool holds = test == ".el " ? !last_if : (test.find('!') == std::string::npos) == windows;
      if (StartsWith(test, ".ie")) last_if = holds;
      ours = holds;
      condition = true;
      line = line.substr(test.size());
      break;
    }
    if (condition && line == "\\{\\") {
      blocks.push_back(ours);
      continue;
    }
    if (line == ".\\}") {
      if (!blocks.empty()) blocks.pop_back();
      continue;
    }
    for (bool block : blocks) ours = ours && block;
    if (!ours) continue;
    if (StartsWith(line, ".SH ")) {
      std::string title = line.substr(4);
      if (title.size() >= 2 && title.front() == '"' && title.back() == '"') title = title.substr(1, title.size() - 2);
      inside = title == name;
      continue;
    }
    if (inside) section.push_back(line);
  }
  return section;
}

std::vector<std::string> ManSectionTags(const std::string& name, ManVariant variant) {
  std::vector<std::string> lines = ManSectionLines(name, variant);
  std::vector<std::string> tags;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == ".TP") tags.push_back(ManText(lines[i + 1]));
  return tags;
}

std::set<int> ManExitCodes() {
  std::set<int> codes;
  for (ManVariant variant : {ManVariant::kLinux, ManVariant::kWindows}) {
    for (const std::string& tag : ManSectionTags("EXIT STATUS", variant)) {
      for (size_t at = 0; at < tag.size();) {
        if (!std::isdigit(static_cast<unsigned char>(tag[at]))) {
          ++at;
          continue;
        }
        size_t end = at;
        while (end < tag.size() && std::isdigit(static_cast<unsigned char>(tag[end]))) ++end;
        codes.insert(std::stoi(tag.substr(at, end - at)));
        at = end;
      }
    }
  }
  return codes;
}

}  // namespace logtally
