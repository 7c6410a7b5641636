// The options, the variables and the exit codes are written in one place,
// the man page, and summed up by --help: the two name the same options, the
// man page the codes of base/exit_code.h, and the Markdown guides point at
// the man page instead of holding tables of their own, and name no option
// that the program does not have.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "support/fake_platform.h"
#include "support/man_page.h"

namespace logtally {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = LOGTALLY_SOURCE_DIR;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t next = text.find(separator, at);
    parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return parts;
    at = next + separator.size();
  }
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Shown(const std::set<std::string>& names) {
  std::string shown;
  for (const std::string& name : names) shown += (shown.empty() ? "" : " ") + name;
  return shown;
}

std::vector<std::string> HelpOf(ManVariant variant) {
  FakePlatform fake;
  fake.env.windows_conventions = variant == ManVariant::kWindows;
  EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{"--help"}), 0);
  return fake.console.output_lines;
}

// The options --help describes, each as its line gives it ("--drive X=DIR"),
// and the other words it says ask for help ("/?", on Windows "/h" too).
struct HelpOptions {
  std::set<std::string> names;    // "-h", "--drive", "/?"
  std::set<std::string> entries;  // "--drive X=DIR"
};

HelpOptions OptionsOfHelp(const std::vector<std::string>& help) {
  HelpOptions options;
  for (const std::string& line : help) {
    size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && start > 0 && line[start] == '-') {
      // "  -h, --help         show this help": the entries end at two blanks.
      std::string listed = line.substr(start, line.find("  ", start) - start);
      for (const std::string& entry : Split(listed, ", ")) {
        options.entries.insert(entry);
        options.names.insert(Words(entry)[0]);
      }
    }
    // "/?, /h, /help and -? are --help" and "/? is --help".
    if (line.find(" --help") != std::string::npos) {
      for (std::string word : Words(line.substr(0, line.find(" --help")))) {
        while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
        if (StartsWith(word, "/") || word == "-?") options.names.insert(word);
      }
    }
  }
  return options;
}

// The options of the man page's OPTIONS, each entry of a tag ("--drive
// X=DIR", "--drive=X=DIR") and its name.
HelpOptions OptionsOfManPage(ManVariant variant) {
  HelpOptions options;
  for (const std::string& tag : ManSectionTags("OPTIONS", variant)) {
    for (const std::string& entry : Split(tag, ", ")) {
      options.entries.insert(entry);
      std::string name = Words(entry)[0];
      if (StartsWith(name, "--")) name = name.substr(0, name.find('='));
      options.names.insert(name);
    }
  }
  return options;
}

const char* VariantName(ManVariant variant) { return variant == ManVariant::kWindows ? "Windows" : "Linux"; }

TEST(CommandLineDocsTest, TheHelpAndTheManPageNameTheSameOptions) {
  for (ManVariant variant : {ManVariant::kLinux, ManVariant::kWindows}) {
    SCOPED_TRACE(VariantName(variant));
    HelpOptions help = OptionsOfHelp(HelpOf(variant));
    HelpOptions man = OptionsOfManPage(variant);
    ASSERT_GE(help.names.size(), 10u) << Shown(help.names);
    EXPECT_EQ(help.names, man.names) << "--help: " << Shown(help.names) << "\nman page: " << Shown(man.names);
    // An option's value is called the same in both: "--date YYYY-MM-DD".
    for (const std::string& entry : help.entries)
      EXPECT_TRUE(man.entries.count(entry)) << "the man page's OPTIONS has no \"" << entry << "\"";
  }
}

// The names of the variables in the environment paragraph of --help.
std::set<std::string> VariablesOfHelp(const std::vector<std::string>& help) {
  std::set<std::string> names;
  bool inside = false;
  for (const std::string& line : help) {
    if (StartsWith(line, "Environment:")) inside = true;
    if (line.empty()) inside = false;
    if (!inside) continue;
    // A word of capitals alone: "D'Bridge" and "Config.Ra" are no names.
    std::string word;
    for (char c : line + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        word += c;
        continue;
      }
      if (word.size() >= 2 && std::none_of(word.begin(), word.end(), [](char w) {
            return std::islower(static_cast<unsigned char>(w));
          }))
        names.insert(word);
      word.clear();
    }
  }
  return names;
}

TEST(CommandLineDocsTest, TheVariablesOfTheHelpAreInTheManPage) {
  for (ManVariant variant : {ManVariant::kLinux, ManVariant::kWindows}) {
    SCOPED_TRACE(VariantName(variant));
    std::set<std::string> man;
    for (const std::string& tag : ManSectionTags("ENVIRONMENT", variant))
      for (const std::string& name : Split(tag, ", ")) man.insert(name);
    std::set<std::string> help = VariablesOfHelp(HelpOf(variant));
    ASSERT_TRUE(help.count("LOGTALLY_DRIVE_X") && help.count("NO_COLOR")) << Shown(help);
    for (const std::string& name : help)
      EXPECT_TRUE(man.count(name)) << "--help names " << name << ", the man page's ENVIRONMENT does not";
  }
}

// The values of the enums of base/exit_code.h: "kExitOk = 0," and the like.
std::map<std::string, std::set<int>> ExitCodeHeader() {
  std::map<std::string, std::set<int>> enums;
  std::string current;
  std::istringstream in(ReadWhole(kSource / "src/base/exit_code.h"));
  for (std::string line; std::getline(in, line);) {
    if (StartsWith(line, "enum ")) current = Words(line)[1];
    if (StartsWith(line, "};")) current.clear();
    size_t equals = line.find(" = ");
    if (current.empty() || equals == std::string::npos) continue;
    enums[current].insert(std::stoi(line.substr(equals + 3)));
  }
  return enums;
}

TEST(CommandLineDocsTest, TheManPageGivesEveryExitCodeOfTheProgramAndNoOther) {
  std::map<std::string, std::set<int>> header = ExitCodeHeader();
  ASSERT_EQ(header.size(), 2u) << "exit_code.h holds the enums ExitCode and DosError";
  std::set<int> program;
  for (const auto& [name, codes] : header) program.insert(codes.begin(), codes.end());
  ASSERT_TRUE(program.count(0) && program.count(64) && program.count(250) && program.count(103));
  std::set<int> man = ManExitCodes();
  EXPECT_EQ(man, program);

  // The summary of --help gives codes of the table (not the seconds and
  // minutes it names beside them).
  for (ManVariant variant : {ManVariant::kLinux, ManVariant::kWindows}) {
    std::string text;
    for (const std::string& line : HelpOf(variant)) text += line + " ";
    std::vector<std::string> words = Words(text.substr(text.find("Exit status:")));
    for (size_t i = 0; i < words.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(words[i][0]))) continue;
      if (i + 1 < words.size() && (StartsWith(words[i + 1], "second") || StartsWith(words[i + 1], "minute")))
        continue;
      int code = std::stoi(words[i]);
      EXPECT_TRUE(man.count(code)) << VariantName(variant) << " --help gives exit code " << code
                                   << ", which the man page's EXIT STATUS does not";
    }
  }
}

std::vector<fs::path> MarkdownFiles() {
  std::vector<fs::path> files = {kSource / "README.md"};
  for (const auto& entry : fs::directory_iterator(kSource / "docs"))
    if (entry.path().extension() == ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> LinesOf(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadWhole(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The options that a command line of `text` gives the program: the words
// after "logtally", "logtally286" or "LOGTALLY.EXE" (a path's last part)
// that start with "-", up to the end of the command (a pipe, a redirection,
// a comment, the end of a code span). The program is the command where it
// starts the text, a code span or a command, or follows the variables set
// for it: "time_pairs 41 logtally --vs ..." gives time_pairs its options.
std::vector<std::string> OptionsGivenIn(const std::string& text) {
  std::vector<std::string> options;
  std::vector<std::string> words = Words(text);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string program = words[i];
    while (!program.empty() && (program.front() == '`' || program.front() == '(')) program.erase(0, 1);
    if (!program.empty() && program.back() == '`') continue;  // "`logtally`": no command
    if (i > 0 && words[i][0] != '`') {
      const std::string& before = words[i - 1];
      bool starts = before == "exec" || before == "sudo" || before == "env" || before == "&&" ||
                    before == "||" || before == ";" || before == "|" || before == "--" || before == "$" ||
                    (before.find('=') != std::string::npos && !StartsWith(before, "-"));
      if (!starts) continue;
    }
    size_t slash = program.find_last_of("/\\");
    if (slash != std::string::npos) program = program.substr(slash + 1);
    if (program != "logtally" && program != "logtally286" && program != "logtally.exe" &&
        program != "LOGTALLY.EXE")
      continue;
    for (size_t j = i + 1; j < words.size(); ++j) {
      std::string word = words[j];
      if (word == "|" || word == ";" || word == "&&" || word == "||" || StartsWith(word, "#") ||
          StartsWith(word, ">") || StartsWith(word, "<") || StartsWith(word, "2>"))
        break;
      bool last = word.back() == '`';
      while (!word.empty() && std::string("`,.;:)'\"").find(word.back()) != std::string::npos) word.pop_back();
      if (StartsWith(word, "-") && word != "-" && word != "--") options.push_back(word.substr(0, word.find('=')));
      if (last) break;
    }
  }
  return options;
}

TEST(CommandLineDocsTest, TheGuidesAndTheManPageGiveOnlyOptionsThatTheProgramHas) {
  std::set<std::string> known;
  for (ManVariant variant : {ManVariant::kLinux, ManVariant::kWindows}) {
    HelpOptions help = OptionsOfHelp(HelpOf(variant));
    known.insert(help.names.begin(), help.names.end());
  }
  std::map<std::string, std::vector<std::string>> texts;  // file: its lines as read
  for (const fs::path& file : MarkdownFiles()) texts[file.filename().string()] = LinesOf(file);
  for (const std::string& line : ManPageLines()) texts["man/logtally.1.in"].push_back(ManText(line));
  int commands = 0;
  for (const auto& [file, lines] : texts) {
    for (const std::string& line : lines) {
      for (const std::string& option : OptionsGivenIn(line)) {
        ++commands;
        EXPECT_TRUE(known.count(option)) << file << " gives the program " << option
                                         << ", which --help does not name: " << line;
      }
    }
  }
  EXPECT_GE(commands, 10) << "the guides' command lines were not found";
}

// A Markdown table's first cell, without its code quotes.
std::string FirstCell(const std::string& line) {
  std::string cell = line.substr(1, line.find('|', 1) - 1);
  cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
  size_t start = cell.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return cell.substr(start, cell.find_last_not_of(' ') + 1 - start);
}

// A table repeats the man page when a row begins with one of the program's
// options or variables, or when its heading calls its first column the
// exit code. A table of another kind may number its rows.
TEST(CommandLineDocsTest, TheGuidesPointAtTheManPageInsteadOfRepeatingItsTables) {
  std::set<std::string> names;  // the options and the variables
  for (ManVariant variant : {ManVariant::kLinux, ManVariant::kWindows}) {
    HelpOptions help = OptionsOfHelp(HelpOf(variant));
    names.insert(help.names.begin(), help.names.end());
    for (const std::string& tag : ManSectionTags("ENVIRONMENT", variant))
      for (const std::string& name : Split(tag, ", ")) names.insert(Words(name)[0]);
  }
  ASSERT_TRUE(names.count("--check") && names.count("LOGTALLY_DRIVE_X"));
  for (const fs::path& file : MarkdownFiles()) {
    std::string heading;  // the first cell of the table's first row
    for (const std::string& line : LinesOf(file)) {
      if (!StartsWith(line, "|")) {
        heading.clear();
        continue;
      }
      std::string cell = FirstCell(line);
      if (cell.find_first_not_of("-: ") == std::string::npos) continue;  // |---|---|
      std::string first = cell.empty() ? "" : Words(cell)[0];
      if (StartsWith(first, "LOGTALLY_DRIVE_")) first = "LOGTALLY_DRIVE_X";
      bool codes = heading == "code" || heading == "exit code" || heading == "exit status";
      if (heading.empty()) heading = cell;
      EXPECT_FALSE(codes || names.count(first))
          << file.filename() << " has a table of options, variables or exit codes, which the man page "
          << "holds: " << line;
    }
  }
}

// GitHub's anchor of a heading: lower case, blanks as hyphens, no
// punctuation but hyphens and underscores.
std::string Anchor(const std::string& heading) {
  std::string anchor;
  for (char c : heading) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
    else if (c == ' ') anchor += '-';
  }
  return anchor;
}

TEST(CommandLineDocsTest, EveryLinkOfTheGuidesFindsItsFileAndSection) {
  int links = 0;
  for (const fs::path& file : MarkdownFiles()) {
    for (const std::string& line : LinesOf(file)) {
      for (size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
        std::string target = line.substr(at + 2, line.find(')', at) - at - 2);
        if (target.find("://") != std::string::npos || StartsWith(target, "mailto:")) continue;
        ++links;
        std::string path = target.substr(0, target.find('#'));
        fs::path linked = path.empty() ? file : file.parent_path() / path;
        ASSERT_TRUE(fs::exists(linked)) << file.filename() << " links to " << target << ", which is not there";
        if (target.find('#') == std::string::npos) continue;
        std::string anchor = target.substr(target.find('#') + 1);
        bool found = false;
        for (const std::string& heading : LinesOf(linked))
          if (StartsWith(heading, "#")) found = found || Anchor(heading.substr(heading.find(' ') + 1)) == anchor;
        EXPECT_TRUE(found) << file.filename() << " links to " << target << ": " << linked.filename()
                           << " has no such heading";
      }
    }
  }
  EXPECT_GE(links, 15);
}

}  // namespace
}  // namespace logtally
