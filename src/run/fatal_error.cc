#include "run/fatal_error.h"

#include <string>

namespace logtally {

namespace {

struct FatalMessage {
  int code;
  const char* first_line;
  bool names_directory;     // the first line is followed by a directory
  const char* second_line;  // after an empty line; nullptr when none
};

constexpr FatalMessage kMessages[] = {
    {kExitNoRaDirectory, "PANIC! Can't locate CONFIG.RA via \"PATH\" variable in DOS environment!", false, nullptr},
    {kExitNoDBridgeDirectory, "PANIC! Can't locate DBRIDGE directory via \"PATH\" variable in DOS environment!", false,
     nullptr},
    {kExitNoConfigFile, "PANIC! Can't find CONFIG.RA file in specified path ", true, nullptr},
    {kExitConfigUnusable, "PANIC! Problem trying to access configuration file CONFIG.RA", false,
     "Please contact a support site for assistance!"},
    {kExitNoNodeInc, "PANIC! Can't find NODEINC.RA in specified path ", true,
     "Please use RANODE.EXE before proceeding."},
    {kExitNoNodeIdx, "PANIC! Can't find NODEIDX.RA in specified path ", true,
     "Please use RANODE.EXE before proceeding."},
    {kExitNodeIncUnusable, "PANIC! Problem trying to access NODEINC.RA file!", false,
     "Please contact a support site for assistance."},
    {kExitNodeIdxUnusable, "PANIC! Problem trying to access NODEIDX.RA file!", false,
     "Please contact a support site for assistance."},
    {kExitActivityUnusable, "PANIC! Problem trying to access RA / DBRIDGE call information files!", false,
     "Please contact a support site for assistance."},
};

// The closing lines of every stop: the "Aborting!" text in blinking light
// red, an empty line in white, and the normal cursor again.
void WriteAborting(ScreenConsole& console, std::string_view text) {
  console.SetColor(kBlinkingLightRed);
  console.WriteLine(text);
  console.SetColor(kWhite);
  console.WriteLine();
  console.RestoreCursor();
}

}  // namespace

int FatalError(ScreenConsole& console, int code, const FatalContext& context) {
  // On a terminal the report must outlive the process: leave the windows.
  console.LeaveWindows();
  console.WriteLine();
  for (const FatalMessage& message : kMessages) {
    if (message.code != code) continue;
    std::string first = message.first_line;
    if (message.names_directory)
      first += code == kExitNoConfigFile ? context.ra_directory : context.nodelist_path;
    console.WriteLine(first);
    if (message.second_line != nullptr) {
      console.WriteLine();
      console.WriteLine(message.second_line);
    }
  }
  WriteAborting(console, "Aborting! (" + std::to_string(code) + ")");
  return code;
}

int MissingNodelistStop(ScreenConsole& console, std::string_view file_name,
                        std::string_view nodelist_path) {
  console.LeaveWindows();
  console.WriteLine();
  std::string line = "PANIC! Can't find ";
  line += file_name;
  line += " in path ";
  line += nodelist_path;
  console.WriteLine(line);
  console.WriteLine();
  console.WriteLine("Please use RANODE.EXE before proceeding.");
  WriteAborting(console, "Aborting!");
  return kExitMissingNodelist;
}

}  // namespace logtally
