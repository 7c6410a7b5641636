// LOGTALLY: today's callers and mail sessions of a RemoteAccess and D'Bridge
// system, written as the BBS's bulletin.

#include <string_view>
#include <vector>

#include "platform/real_platform.h"
#include "run/command_line.h"

#ifndef LOGTALLY_TITLES
#define LOGTALLY_TITLES kStandardTitles
#endif

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  int code;
  {
    logtally::RealPlatform host;
    code = logtally::RunCommandLine(host.platform(), logtally::LOGTALLY_TITLES, args);
  }
  return code;
}
