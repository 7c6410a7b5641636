// LOGTALLY: today's callers and mail sessions of a RemoteAccess and D'Bridge
// system, written as the BBS's bulletin.

#include "platform/real_platform.h"
#include "run/program_run.h"

#ifndef LOGTALLY_TITLES
#define LOGTALLY_TITLES kStandardTitles
#endif

int main() {
  int code;
  {
    logtally::RealPlatform host;
    code = logtally::RunProgram(host.platform(), logtally::LOGTALLY_TITLES);
  }
  return code;
}
