#include "report/report_files.h"

#include "base/program_identity.h"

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

}  // namespace

std::span<const ReportFile> BulletinFiles() { return kBulletinFiles; }

std::string ReportFileName(const ReportFile& file) {
  return std::string(kProgramName) + "." + std::string(file.extension);
}

std::string WritingReportFilesLine(std::span<const ReportFile> files) {
  std::string names, labels;
  for (const ReportFile& file : files) {
    if (names.empty()) {
      names = ReportFileName(file);
      labels = std::string(file.label);
    } else {
      names += " / ." + std::string(file.extension);
      labels += " / " + std::string(file.label);
    }
  }
  return " Writing report files: " + names + "  ( " + labels + " )";
}

}  // namespace logtally
