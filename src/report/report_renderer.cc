#include "report/report_renderer.h"

namespace logtally {

std::string RenderWhole(const ReportRenderer& renderer, const ReportInputs& inputs) {
  StringSink sink;
  renderer.Begin(inputs, sink);
  for (int page = 1; page <= kReportPages; ++page) renderer.Page(page, inputs, sink);
  renderer.End(inputs, sink);
  return sink.Finish();
}

}  // namespace logtally
