#include "report/report_files.h"

#include <iterator>

#include "base/program_identity.h"
#include "report/bulletin_layout.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/utf8_report.h"
#include "report/week_report.h"

namespace logtally {

namespace {

class StyledRenderer : public ReportRenderer {
 public:
  explicit StyledRenderer(ReportStyle style) : style_(style) {}
  void Page(int page, const ReportInputs& inputs, PageSink& sink) const override {
    WriteReportPage(style_, page, inputs, sink);
  }

 private:
  ReportStyle style_;
};

const StyledRenderer kPlainRenderer(ReportStyle::kPlain);
const StyledRenderer kColouredRenderer(ReportStyle::kColoured);

const ReportFile kBulletinFiles[] = {
    {"ASC", "ASCII", &kPlainRenderer},
    {"ANS", "ANSI", &kColouredRenderer},
};

const Utf8Report kUtf8Renderer;
const HtmlReport kHtmlRenderer;
const JsonReport kJsonRenderer;
const WeekReport kWeekPlainRenderer(ReportStyle::kPlain);
const WeekReport kWeekColouredRenderer(ReportStyle::kColoured);

const ReportFile kOptionalFiles[] = {
    {"UTF", "UTF-8", &kUtf8Renderer, "utf8"},
    {"HTM", "HTML", &kHtmlRenderer, "html"},
    {"JSN", "JSON", &kJsonRenderer, "json"},
    {"ASC", "week ASCII", &kWeekPlainRenderer, "week", {}, "LOGWEEK"},
    {"ANS", "week ANSI", &kWeekColouredRenderer, "week", {}, "LOGWEEK"},
};

std::string_view Trimmed(std::string_view word) {
  size_t start = word.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return word.substr(start, word.find_last_not_of(' ') - start + 1);
}

}  // namespace

std::span<const ReportFile> BulletinFiles() { return kBulletinFiles; }

std::span<const ReportFile> OptionalReportFiles() { return kOptionalFiles; }

bool ChooseReportFiles(std::string_view also, std::vector<ReportFile>* files, std::string* error) {
  bool chosen[std::size(kOptionalFiles)] = {};
  for (size_t start = 0; start <= also.size();) {
    size_t comma = also.find(',', start);
    if (comma == std::string_view::npos) comma = also.size();
    std::string_view word = Trimmed(also.substr(start, comma - start));
    start = comma + 1;
    if (word.empty()) continue;
    bool known = false;
    for (size_t i = 0; i < std::size(kOptionalFiles); ++i) {
      if (word == kOptionalFiles[i].option) chosen[i] = known = true;
    }
    if (!known) {
      *error = "'" + std::string(word) + "' names no report file (utf8, html, json, week)";
      return false;
    }
  }
  files->assign(kBulletinFiles, kBulletinFiles + std::size(kBulletinFiles));
  for (size_t i = 0; i < std::size(kOptionalFiles); ++i)
    if (chosen[i]) files->push_back(kOptionalFiles[i]);
  return true;
}

std::string ReportFileName(const ReportFile& file) {
  return std::string(file.base.empty() ? kProgramName : file.base) + "." + std::string(file.extension);
}

std::string WritingReportFilesLine(std::span<const ReportFile> files, size_t width) {
  std::vector<std::string> names, labels;
  std::string_view base;
  for (const ReportFile& file : files) {
    if (!file.path.empty()) continue;
    // A file of another base name is named whole.
    names.push_back(names.empty() || file.base != base ? ReportFileName(file) : "." + std::string(file.extension));
    labels.push_back(std::string(file.label));
    base = file.base;
  }
  const std::string lead = " Writing report files: ";
  if (names.empty()) return lead;
  auto joined = [](const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) text += (text.empty() ? "" : " / ") + piece;
    return text;
  };
  std::string line = lead + joined(names) + "  ( " + joined(labels) + " )";
  if (line.size() < width) return line;
  // Too wide for the window: `pieces` from `column` on, each line broken
  // after a " /" where the next piece would reach the window's edge and
  // going on at `indent`.
  auto flowed = [width](const std::vector<std::string>& pieces, size_t column, size_t indent) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const std::string piece = pieces[i] + (i + 1 < pieces.size() ? " /" : "");
      if (i > 0 && column + 1 + piece.size() >= width) {
        text += "\r\n" + std::string(indent, ' ');
        column = indent;
      } else if (i > 0) {
        text += ' ';
        ++column;
      }
      text += piece;
      column += piece.size();
    }
    return text;
  };
  // The names after the lead, the labels on a line of their own: under the
  // names where they fit there, else from the window's second column.
  std::vector<std::string> bracketed = labels;
  bracketed.front() = "( " + bracketed.front();
  bracketed.back() += " )";
  const size_t labels_at = lead.size() + joined(bracketed).size() < width ? lead.size() : 1;
  return lead + flowed(names, lead.size(), lead.size()) + "\r\n" + std::string(labels_at, ' ') +
         flowed(bracketed, labels_at, labels_at);
}

}  // namespace logtally
