// time_pairs: times two commands in alternating pairs, for the benchmarks
// (bench/hub_day.sh, bench/typical_day.sh).
//
//   time_pairs PAIRS A... --vs B...
//
// Each side is one or more programs run one after the other, separated by
// --and, or at the same time as the one before, after --beside (the side
// then waits for both); a program's first word may be ">FILE", which sends its standard
// output to FILE (truncated) instead of /dev/null. Programs are started
// directly (no shell), with this process's environment, standard input
// from /dev/null. A program may instead be the step
//
//   --safe-write SRC DST
//
// done in this process, as a careful writer replaces a file: SRC's bytes
// are written to DST.new beside DST, synced (fdatasync) and renamed over
// DST. The bytes go from SRC's pages in the page cache to the new file's
// in the kernel (sendfile): one copy, as a write from a writer's memory
// costs, and none of them in this process's memory, which a started
// child's peak resident size would count (the kernel takes it at the
// exec). The step costs a side what that replacement costs and no process
// start; its CPU time is this process's own. One pair is run first and not
// counted; then A, B, A, B ... PAIRS times. A machine that is busy with other work slows both sides of a
// pair alike, so the ratio of each pair is the steady figure: the output is
// one line of medians,
//
//   a_wall b_wall a_cpu b_cpu wall_ratio cpu_ratio a_peak_kib
//
// times in seconds (cpu: user and system time of the side's processes),
// the ratios A/B taken pair by pair, and the largest resident size of any
// process of side A. Exit status 1 when a program cannot be started or ends
// with a status other than 0.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

struct Program {
  std::string output = "/dev/null";
  std::vector<char*> argv;  // ends in nullptr
  // The --safe-write step: the file of the bytes and the file they replace.
  bool safe_write = false;
  std::string source;
  std::string target;
  // Started without waiting for the program before it to end.
  bool beside = false;
};

using Side = std::vector<Program>;

struct Sample {
  double wall = 0;
  double cpu = 0;
  long peak_kib = 0;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

[[noreturn]] void Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "time_pairs: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(1);
}

// A temporary beside the target, written in one go, synced, renamed over
// the target.
void SafeWrite(const Program& program) {
  int in = open(program.source.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) Fail("cannot open", program.source);
  std::string temporary = program.target + ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot create", temporary);
  for (off_t done = 0; done < st.st_size;) {
    ssize_t n = sendfile(fd, in, &done, size_t(st.st_size - done));
    if (n < 0 && errno != EINTR) Fail("cannot write", temporary);
    if (n == 0) Fail("cannot read all of", program.source);
  }
  close(in);
  if (fdatasync(fd) != 0) Fail("cannot sync", temporary);
  if (close(fd) != 0) Fail("cannot close", temporary);
  if (rename(temporary.c_str(), program.target.c_str()) != 0) Fail("cannot rename over", program.target);
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void Wait(pid_t pid, const char* name, Sample* sample) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "time_pairs: %s failed (status %d)\n", name, status);
    std::exit(1);
  }
  sample->cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  sample->peak_kib = std::max(sample->peak_kib, long(usage.ru_maxrss));
}

Sample Run(const Side& side) {
  Sample sample;
  double start = Now();
  std::vector<std::pair<pid_t, const char*>> running;
  for (size_t i = 0; i < side.size(); ++i) {
    const Program& program = side[i];
    if (!program.beside) {
      for (const auto& [pid, name] : running) Wait(pid, name, &sample);
      running.clear();
    }
    if (program.safe_write) {
      double before = CpuSeconds(RUSAGE_SELF);
      SafeWrite(program);
      sample.cpu += CpuSeconds(RUSAGE_SELF) - before;
      continue;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, program.output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t pid;
    int error = posix_spawnp(&pid, program.argv[0], &actions, nullptr, program.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      std::fprintf(stderr, "time_pairs: cannot start %s: %s\n", program.argv[0], std::strerror(error));
      std::exit(1);
    }
    running.emplace_back(pid, program.argv[0]);
  }
  for (const auto& [pid, name] : running) Wait(pid, name, &sample);
  sample.wall = Now() - start;
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = argc > 1 ? std::atoi(argv[1]) : 0;
  Side sides[2];
  int current = 0;
  bool usable = pairs > 0;
  sides[0].emplace_back();
  for (int i = 2; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--vs" || word == "--and" || word == "--beside") {
      if (word == "--vs") current = 1;
      sides[current].emplace_back();
      sides[current].back().beside = word == "--beside";
    } else if (sides[current].back().safe_write) {
      usable = false;  // a word after the step's two
    } else if (word == "--safe-write" && sides[current].back().argv.empty()) {
      if (i + 2 >= argc) {
        usable = false;
        break;
      }
      Program& step = sides[current].back();
      step.safe_write = true;
      step.source = argv[i + 1];
      step.target = argv[i + 2];
      unlink((step.target + ".new").c_str());  // left by a run that was stopped
      step.argv.push_back(argv[i]);            // a step, not an empty program
      i += 2;
    } else if (word[0] == '>' && sides[current].back().argv.empty()) {
      sides[current].back().output = word.substr(1);
    } else {
      sides[current].back().argv.push_back(argv[i]);
    }
  }
  usable = usable && current == 1;
  for (Side& side : sides)
    for (Program& program : side) {
      usable = usable && !program.argv.empty();
      program.argv.push_back(nullptr);
    }
  if (!usable) {
    std::fprintf(stderr, "usage: time_pairs PAIRS A... [--and|--beside A2...] --vs B... [--and|--beside B2...]\n"
                 "       (a program may be --safe-write SRC DST)\n");
    return 2;
  }

  Run(sides[0]);
  Run(sides[1]);
  std::vector<double> a_wall, b_wall, a_cpu, b_cpu, wall_ratio, cpu_ratio;
  long peak = 0;
  for (int i = 0; i < pairs; ++i) {
    Sample a = Run(sides[0]);
    Sample b = Run(sides[1]);
    a_wall.push_back(a.wall);
    b_wall.push_back(b.wall);
    a_cpu.push_back(a.cpu);
    b_cpu.push_back(b.cpu);
    wall_ratio.push_back(a.wall / b.wall);
    // A side too short for the accounting's clock counts as one tick.
    cpu_ratio.push_back(std::max(a.cpu, 1e-6) / std::max(b.cpu, 1e-6));
    peak = std::max(peak, a.peak_kib);
  }
  std::printf("%.6f %.6f %.6f %.6f %.4f %.4f %ld\n", Median(a_wall), Median(b_wall), Median(a_cpu),
              Median(b_cpu), Median(wall_ratio), Median(cpu_ratio), peak);
  return 0;
}
