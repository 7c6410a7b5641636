#include "syscall/strace_run.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/output_names.h"

namespace logtally::syscall {

namespace {

std::string StracePath() {
  for (const char* candidate : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return "";
}

// Calls whose string arguments are paths; of the rest only a descriptor's
// file is known.
const std::set<std::string>& PathCalls() {
  static const std::set<std::string> calls = {
      "open",     "openat",     "openat2",  "stat",     "lstat",   "newfstatat", "statx",
      "access",   "faccessat",  "faccessat2", "readlink", "readlinkat", "rename", "renameat",
      "renameat2", "link",      "linkat",   "unlink",   "unlinkat", "mkdir",     "mkdirat",
      "chdir",    "fchownat",   "fchmodat", "utimensat", "truncate", "chmod",    "chown",
      "execve",   "symlink",    "symlinkat", "rmdir"};
  return calls;
}

// Calls with two paths, shown as "old -> new".
bool TwoPaths(const std::string& name) {
  return name == "rename" || name == "renameat" || name == "renameat2" || name == "link" ||
         name == "linkat";
}

std::string Unquote(const std::string& quoted) {
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c != '\\' || i + 2 >= quoted.size()) {
      out += c;
      continue;
    }
    char e = quoted[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        int value = std::stoi(quoted.substr(i + 1, 2), nullptr, 16);
        out += char(value);
        i += 2;
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = 0, digits = 0;
          while (digits < 3 && i < quoted.size() - 1 && quoted[i] >= '0' && quoted[i] <= '7') {
            value = value * 8 + (quoted[i] - '0');
            ++i;
            ++digits;
          }
          --i;
          out += char(value);
        } else {
          out += e;
        }
    }
  }
  return out;
}

// The arguments of a call, split at the commas of the top level; `end` is
// set past the closing parenthesis.
std::vector<std::string> SplitArguments(const std::string& line, size_t open, size_t* end) {
  std::vector<std::string> args(1);
  int depth = 0;
  bool quoted = false, annotation = false;
  size_t i = open + 1;
  for (; i < line.size(); ++i) {
    char c = line[i];
    std::string& arg = args.back();
    if (quoted) {
      arg += c;
      if (c == '\\' && i + 1 < line.size()) arg += line[++i];
      else if (c == '"') quoted = false;
      continue;
    }
    if (annotation) {
      arg += c;
      if (c == '>') annotation = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '<' && !arg.empty() && arg != " ") {
      annotation = true;
    } else if (c == '{' || c == '[' || c == '(') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) {
      args.emplace_back();
      continue;
    }
    arg += c;
  }
  *end = i;
  for (std::string& arg : args) {
    size_t first = arg.find_first_not_of(' ');
    arg = first == std::string::npos ? "" : arg.substr(first);
  }
  return args;
}

// The descriptor and its file of an argument such as 3</tmp/x> or
// AT_FDCWD</tmp>; false when it is not one.
bool DescriptorFile(const std::string& arg, std::string* fd, std::string* file) {
  size_t lt = arg.find('<');
  if (lt == std::string::npos || lt == 0) return false;
  *fd = arg.substr(0, lt);
  if (*fd != "AT_FDCWD" && fd->find_first_not_of("0123456789") != std::string::npos) return false;
  size_t gt = arg.find('>', lt);  // a deleted file's is followed by "(deleted)"
  if (gt == std::string::npos) return false;
  *file = arg.substr(lt + 1, gt - lt - 1);
  return true;
}

std::string TargetOf(const std::string& name, const std::vector<std::string>& args,
                     const TargetNames& names) {
  std::string fd, file;
  if (PathCalls().count(name) == 0) {
    if (args.empty() || !DescriptorFile(args[0], &fd, &file)) return "";
    if (fd == "1") return "<stdout>";
    if (fd == "2") return "<stderr>";
    return names.Normalize(file);
  }
  std::vector<std::string> paths;
  std::string directory;
  for (const std::string& arg : args) {
    if (DescriptorFile(arg, &fd, &file)) {
      directory = file;
      continue;
    }
    if (arg.empty() || arg[0] != '"') continue;
    std::string path = Unquote(arg);
    if (path.empty()) path = directory;
    else if (path[0] != '/' && !directory.empty()) path = directory + "/" + path;
    directory.clear();
    paths.push_back(names.Normalize(path));
    if (paths.size() == (TwoPaths(name) ? 2u : 1u)) break;
  }
  std::string target;
  for (const std::string& path : paths) target += (target.empty() ? "" : " -> ") + path;
  return target;
}

}  // namespace

std::string TargetNames::Normalize(std::string path) const {
  auto replace_prefix = [&](const std::string& prefix, const std::string& by) {
    if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0) return false;
    if (path.size() > prefix.size() && path[prefix.size()] != '/') return false;
    path = by + path.substr(prefix.size());
    return true;
  };
  if (!replace_prefix(root, "C:") && !replace_prefix(program_directory, "<program>")) replace_prefix(work, "<work>");
  // Each name of the temporary pattern, whatever its unique part.
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(start, slash - start);
    out += IsOutputTemporaryName(component) ? "<temporary>" : component;
    if (slash < path.size()) out += '/';
    start = slash + 1;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::vector<TracedCall> ParseTrace(const std::string& text, const TargetNames& names) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> seen;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find_first_not_of("0123456789 ");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at);
    if (rest.rfind("+++", 0) == 0) {
      if (rest.find("killed by SIGKILL") != std::string::npos && !calls.empty()) calls.back().killed_at = true;
      continue;
    }
    if (rest.rfind("---", 0) == 0 || rest.rfind("<...", 0) == 0) continue;
    size_t open = rest.find('(');
    if (open == std::string::npos) continue;
    TracedCall call;
    call.name = rest.substr(0, open);
    call.occurrence = ++seen[call.name];
    size_t end = 0;
    std::vector<std::string> args = SplitArguments(rest, open, &end);
    call.target = TargetOf(call.name, args, names);
    call.injected = rest.find("(INJECTED)", end) != std::string::npos;
    call.line = line;
    calls.push_back(std::move(call));
  }
  return calls;
}

std::string WhyNoStrace() {
  std::string strace = StracePath();
  if (strace.empty()) return "strace is not installed (Debian's package strace)";
  BinaryRun probe;
  probe.binary = strace;
  probe.args = {"-f", "-qq", "-o", "/dev/null", "-e", "inject=getpid:error=EIO", "/bin/true"};
  probe.env = {"PATH=/usr/bin:/bin"};
  probe.timeout_ms = 20000;
  BinaryResult result = RunBinary(probe);
  if (result.exit_code != 0)
    return "strace cannot trace a child here (ptrace not permitted?): " +
           (result.err.empty() ? result.failure : result.err.substr(0, result.err.find('\n')));
  return "";
}

TracedRun RunTraced(const BinaryRun& program, const std::vector<std::string>& strace_options,
                    const std::string& trace_file, const TargetNames& names) {
  BinaryRun traced = program;
  traced.binary = StracePath();
  traced.args = {"-f", "-qq", "-y", "-o", trace_file};
  traced.args.insert(traced.args.end(), strace_options.begin(), strace_options.end());
  traced.args.push_back("--");
  traced.args.push_back(program.binary);
  traced.args.insert(traced.args.end(), program.args.begin(), program.args.end());
  TracedRun run;
  run.result = RunBinary(traced);
  std::ifstream in(trace_file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  run.calls = ParseTrace(text.str(), names);
  return run;
}

}  // namespace logtally::syscall
