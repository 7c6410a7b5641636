#include "run/fatal_error.h"

#include <string>

#include "base/path_parts.h"
#include "platform/open_with_retries.h"
#include "report/report_writer.h"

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
  console.StopInWindows();
  console.RestoreCursor();
}

// The name of the file a DOS path names: after its last "\" or ":".
std::string FileNameOf(std::string_view dos_path) {
  return std::string(SplitPath(dos_path, PathSeparators::kDos).name);
}

// The directory a file is looked for in, as the sysop would write it:
// "C:\RA" for "C:\RA\CONFIG.RA", "C:\" for "C:\CONFIG.RA".
std::string DirectoryOf(std::string_view dos_path) {
  std::string directory(SplitPath(dos_path, PathSeparators::kDos).directory);
  if (directory.empty()) return "the current directory";
  if (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
    directory.pop_back();
  return directory;
}

// A host failure's message without its own "(error N)": the line ends with
// the exit code instead.
std::string WithoutErrorNumber(std::string_view message) {
  size_t at = message.rfind(" (error ");
  if (at != std::string_view::npos && message.back() == ')') message = message.substr(0, at);
  return std::string(message);
}

// "(CONFIG.RA is looked for in C:\RA)", and `whence` the directory came
// ("from LOGTALLY").
std::string LookedFor(const FileSystem& files, std::string_view dos_path,
                      std::string_view whence = {}) {
  std::string text(1, '(');
  text += files.PathText(FileNameOf(dos_path));
  text += " is looked for in ";
  text += files.PathText(DirectoryOf(dos_path));
  if (!whence.empty()) {
    text += ", ";
    text += whence;
  }
  text += ')';
  return text;
}

// The whole line when the way to `dos_path` is at fault before any file:
// the host's mapping of its drive, or a '~' that `variable` holds and that
// no shell expanded. Empty otherwise.
std::string MappingProblem(const FileSystem& files, const HostLocation& where,
                           std::string_view dos_path, std::string_view variable) {
  if (!where.problem.empty())
    return where.problem + " " + LookedFor(files, dos_path) + ": " + where.remedy;
  if (!variable.empty() && !dos_path.empty() && dos_path[0] == '~')
    return "'~' in " + std::string(variable) + " is not expanded by cron " +
           LookedFor(files, dos_path) + ": write the full path";
  return "";
}

// What is not there: the first directory on the way, else the file.
std::string Absence(const FileSystem& files, const HostLocation& where, std::string_view dos_path,
                    std::string_view whence) {
  std::string missing = where.absent_directory.empty()
                            ? (where.host_path.empty() ? files.PathText(dos_path) : where.host_path)
                            : "the directory " + where.absent_directory;
  return missing + " does not exist " + LookedFor(files, dos_path, whence);
}

// The line for a file that is not there (`remedy` follows its absence) or
// that did not open in its attempts. `variable` is where the file's
// directory came from, when a variable named it.
std::string FileProblem(const Status& fatal, std::string_view dos_path, FileSystem& files,
                        std::string_view variable, std::string_view whence,
                        std::string_view remedy) {
  HostLocation where = files.Locate(dos_path);
  if (std::string line = MappingProblem(files, where, dos_path, variable); !line.empty())
    return line;
  std::string host = where.host_path.empty() ? files.PathText(dos_path) : where.host_path;
  std::string attempts = std::to_string(kOpenAttempts) + " attempts";
  switch (fatal.cause_error()) {
    case kDosSharingViolation:
      return host + " stayed locked by another program for " + attempts +
             ": run logtally when the BBS is idle, or from its own event (fuser -v " + host +
             " names the program)";
    case 0:  // the presence test failed
    case kDosFileNotFound:
    case kDosPathNotFound: {
      std::string line = Absence(files, where, dos_path, whence);
      if (!remedy.empty()) line += ": " + std::string(remedy);
      return line;
    }
    default:
      // A name that is no file: nobody's permission would help.
      if (fatal.refused_kind() != FileKind::kRegular)
        return host + " is " + std::string(FileKindText(fatal.refused_kind())) +
               ", not a file: put the file itself in its place";
      if (fatal.cause_error() == kDosReadError)
        return WithoutErrorNumber(fatal.cause_message()) +
               ": the disk or the file is damaged: check the disk (dmesg names the device), then run again";
      return WithoutErrorNumber(fatal.cause_message()) + ", " + attempts +
             ": let the user of the run read it (ls -l shows its owner and mode)";
  }
}

}  // namespace

int FatalError(ScreenConsole& console, int code, const FatalContext& context) {
  console.WriteLine();
  for (const FatalMessage& message : kMessages) {
    if (message.code != code) continue;
    std::string first = message.first_line;
    if (message.names_directory)
      first += context.nodelist_path;
    console.WriteLine(first);
    if (message.second_line != nullptr) {
      console.WriteLine();
      console.WriteLine(message.second_line);
    }
  }
  WriteAborting(console, "Aborting! (" + std::to_string(code) + ")");
  return code;
}

int OutOfMemoryStop(const Platform& platform) {
  platform.console.LeaveWindows();
  platform.console.RestoreCursor();
  Status memory = Status::Error(kDosNotEnoughMemory, "cannot go on: not enough memory for the run (error 8)");
  platform.console.ErrorLine(IoFailureLine(memory, platform.files, platform.env.WindowsConventions()),
                             ConsoleDevice::Severity::kStop);
  return kDosNotEnoughMemory;
}

int MissingNodelistStop(ScreenConsole& console, std::string_view file_name,
                        std::string_view nodelist_path) {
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

std::string IoFailureLine(const Status& failure, FileSystem& files, bool windows) {
  if (failure.says_what_to_do()) return "logtally: " + failure.message();
  const std::string& file = failure.file();
  std::string remedy;
  switch (failure.error_number()) {
    case kDosFileNotFound:
    case kDosPathNotFound: {
      // A drive's trouble says itself what to do.
      HostLocation where = file.empty() ? HostLocation{} : files.Locate(file);
      if (!where.problem.empty())
        remedy = where.problem + ": " + where.remedy;
      else
        remedy = "make the directory, or correct the path that leads there (logtally --check shows where "
                 "each path of CONFIG.RA leads)";
      break;
    }
    case kDosTooManyOpenFiles:
      remedy = windows ? "end the programs that hold many files open, then run again"
                       : "let the run open more files (ulimit -n), or end the programs that hold many open";
      break;
    case kDosAccessDenied:
      if (failure.host_reason() == HostReason::kReadOnlyFileSystem) {
        remedy = "the file system is mounted read-only" +
                 (windows || file.empty() ? std::string() : " (findmnt -T " + file + " shows it)") +
                 ": mount it for writing, or set ReportPath in CONFIG.RA to a directory that can be written";
        break;
      }
      if (failure.refused_kind() != FileKind::kRegular) {
        remedy = file.empty() ? "it is " + std::string(FileKindText(failure.refused_kind())) +
                                    ", not a file: put the file itself in its place"
                              : file + " is " + std::string(FileKindText(failure.refused_kind())) +
                                    ", not a file: put the file itself in its place";
        break;
      }
      if (failure.host_reason() == HostReason::kDirectory) {
        remedy = "a directory stands where the file belongs: move it away, then run again";
        break;
      }
      remedy = windows ? "let the user of the run read and write there (the Security tab of the file's or "
                         "folder's Properties), or run LOGTALLY as the user who owns the BBS's files"
                       : "let the user of the run read and write there (ls -l shows the owner and the mode), or "
                         "run logtally as the user who owns the BBS's files";
      break;
    case kDosSharingViolation:
      remedy = "it stayed locked for " + std::to_string(kReportLockWaitMs / 1000) + " seconds" +
               (file.empty() || windows ? std::string() : " (fuser -v " + file + " names the program that holds it)") +
               ": run again once it has let go";
      break;
    case kDosReadError:
      if (failure.host_reason() == HostReason::kNoMemory) {
        remedy = "the host had no memory to answer: let the run have more memory, or end other programs, "
                 "then run again";
        break;
      }
      remedy = failure.message().find("ends inside a record") != std::string::npos
                   ? "the file is cut short, or another program is still writing it: run again once it is "
                     "whole"
                   : windows ? "the disk or the file is damaged: check the disk (chkdsk), then run again"
                             : "the disk or the file is damaged: check the disk (dmesg names the device), then run again";
      break;
    case kDosWriteError:
      switch (failure.host_reason()) {
        case HostReason::kFileTooLarge:
          remedy = "the file grew past the run's limit on file sizes (ulimit -f; LimitFSIZE= of a service): "
                   "raise the limit, then run again";
          break;
        case HostReason::kDamaged:
          remedy = windows ? "the disk is damaged: check the disk (chkdsk), then run again"
                           : "the disk is damaged: check the disk (dmesg names the device), then run again";
          break;
        default:
          remedy = std::string("make room on the disk of the report directory") + (windows ? "" : " (df shows it)") +
                   ", then run again";
          break;
      }
      remedy += failure.over_old_bytes()
                    ? "; the bulletin " + file + " is damaged: it is written over its old bytes (its directory "
                      "takes no new file), and holds part of today's and part of yesterday's"
                    : "; yesterday's bulletin is left as it was";
      break;
    case kDosNotEnoughMemory:
      remedy = windows ? "end other programs to free memory, then run again"
                       : "let the run have more memory (ulimit -v; MemoryMax= of a service), or end other "
                         "programs, then run again";
      break;
    default:
      remedy = "run again; logtally --check shows what a run finds";
      break;
  }
  return "logtally: " + WithoutErrorNumber(failure.message()) + ": " + remedy + " (error " +
         std::to_string(failure.error_number()) + ")";
}

std::string OutputFailureLine(const Status& failure) {
  std::string remedy;
  if (failure.error_number() == kDosFileNotOpen)
    remedy = "it is closed: run the command with standard output open, to a file or a program";
  else if (failure.host_reason() == HostReason::kDiskFull)
    remedy = "make room on the disk it goes to, then run again";
  else if (failure.host_reason() == HostReason::kDamaged)
    remedy = "the device it goes to failed: check it, then run again";
  else
    remedy = "send it to a file, or to a program that reads all of it, then run again";
  return "logtally: " + WithoutErrorNumber(failure.message()) + ": " + remedy + " (error " +
         std::to_string(failure.error_number()) + ")";
}

std::string FatalErrorLine(const Status& fatal, const Directories& directories,
                           std::string_view nodelist_path, FileSystem& files) {
  constexpr char kNodelistPath[] = "the nodelist path in CONFIG.RA";
  constexpr char kRunRanode[] = "run RANODE.EXE to build the nodelist index";
  int code = fatal.error_number();
  std::string line;
  switch (code) {
    case kExitNoRaDirectory:
      line = "CONFIG.RA was not found: LOGTALLY and RA are not set and no directory on the PATH "
             "holds it; set LOGTALLY to its DOS directory, for example LOGTALLY=C:\\RA";
      break;
    case kExitNoDBridgeDirectory:
      if (directories.ra_source.empty())
        line = "neither CONFIG.RA nor the D'Bridge directory was found: set LOGTALLY to the DOS "
               "directory of CONFIG.RA and DB to that of DBRIDGE.DL1 and DBRIDGE.DL2, for "
               "example LOGTALLY=C:\\RA DB=C:\\DB";
      else
        line = "the D'Bridge directory was not found: DB and DBRIDGE are not set and no directory "
               "on the PATH holds DBRIDGE.PRM; set DB to the DOS directory of DBRIDGE.DL1 and "
               "DBRIDGE.DL2, for example DB=C:\\DB";
      break;
    case kExitConfigUnusable: {
      const std::string& source = directories.ra_source;
      std::string variable = source == kFoundOnPath ? "" : source;
      std::string whence = source.empty() ? "" : "from " + source;
      // A record of another size, or a read the host failed.
      if (fatal.cause_error() == kDosReadError)
        line = WithoutErrorNumber(fatal.cause_message()) + ": " +
               (fatal.cause_message().find("RemoteAccess 2.x") != std::string::npos
                    ? "set " + (variable.empty() ? std::string("LOGTALLY") : variable) +
                          " to the DOS directory of RemoteAccess 2.x's CONFIG.RA"
                    : std::string("the disk or the file is damaged: check the disk (dmesg names the "
                                  "device), then run again"));
      else
        line = FileProblem(fatal, fatal.file(), files, variable, whence,
                           "set " + (variable.empty() ? std::string("LOGTALLY") : variable) +
                               " to the DOS directory that holds CONFIG.RA");
      break;
    }
    case kExitNoNodeInc:
    case kExitNoNodeIdx:
    case kExitNodeIncUnusable:
    case kExitNodeIdxUnusable:
      line = FileProblem(fatal, fatal.file(), files, {}, kNodelistPath, kRunRanode);
      break;
    case kExitActivityUnusable:
      line = FileProblem(fatal, fatal.file(), files, {}, {}, {});
      break;
    case kExitMissingNodelist: {
      std::string path = std::string(nodelist_path) + "\\" + fatal.file();
      line = FileProblem(fatal, path, files, {}, "as NODEINC.RA lists it",
                         "run RANODE.EXE to build the nodelist index again");
      break;
    }
    default:
      line = "the run stopped";
      break;
  }
  return "logtally: " + line + " (error " + std::to_string(code) + ")";
}

}  // namespace logtally
