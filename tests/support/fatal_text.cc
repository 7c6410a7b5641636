#include "support/fatal_text.h"

#include "support/fake_platform.h"

namespace logtally {

namespace {

template <typename Stop>
std::string PlainTextOf(Stop stop) {
  RecordingConsole sink;
  ScreenConsole console(sink);
  stop(console);
  return sink.PlainText();
}

}  // namespace

std::string FatalText(int code, const FatalContext& context) {
  return PlainTextOf([&](ScreenConsole& console) { (void)FatalError(console, code, context); });
}

std::string MissingNodelistText(std::string_view file_name, std::string_view nodelist_path) {
  return PlainTextOf(
      [&](ScreenConsole& console) { (void)MissingNodelistStop(console, file_name, nodelist_path); });
}

}  // namespace logtally
