#include "syscall/loop_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "support/run_binary.h"

namespace logtally::syscall {

namespace fs = std::filesystem;

namespace {

std::string Tool(const char* name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    std::string path = std::string(dir) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Runs a tool: empty when it ended with 0, else its complaint.
std::string RunTool(const char* name, std::vector<std::string> args) {
  BinaryRun run;
  run.binary = Tool(name);
  if (run.binary.empty()) return std::string(name) + " is not installed";
  run.args = std::move(args);
  run.env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  run.timeout_ms = 60000;
  BinaryResult result = RunBinary(run);
  if (result.exit_code == 0) return "";
  std::string why = result.err.empty() ? result.failure : result.err;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return std::string(name) + ": " + why;
}

}  // namespace

std::string WhyNoLoopDisk() {
  static const std::string why = [] {
    if (::geteuid() != 0) return std::string("not root: cannot loop-mount an ext4 image");
    TempDir probe;
    LoopDisk disk(probe.path(), 8);
    return disk.error().empty() ? std::string() : "cannot loop-mount an ext4 image here: " + disk.error();
  }();
  return why;
}

LoopDisk::LoopDisk(const std::string& directory, int megabytes)
    : image_(directory + "/disk.img"), mount_point_(directory + "/mnt") {
  error_ = RunTool("truncate", {"-s", std::to_string(megabytes) + "M", image_});
  // One UUID and directory hash seed for every image, so that a directory
  // lists its names in the same order on each: the runs on two images then
  // make the same calls in the same order.
  const char* kSeed = "6c6f6774-616c-6c79-2d74-657374732121";
  if (error_.empty()) error_ = RunTool("mkfs.ext4", {"-q", "-F", "-U", kSeed, "-E", std::string("hash_seed=") + kSeed, image_});
  if (error_.empty()) Mount("loop,commit=600");
}

LoopDisk::LoopDisk(const std::string& directory, const std::string& image, const std::string& mount_name)
    : image_(image), mount_point_(directory + "/" + mount_name) {
  Mount("loop,commit=600");
}

void LoopDisk::Mount(const std::string& options) {
  std::error_code ignored;
  fs::create_directories(mount_point_, ignored);
  error_ = RunTool("mount", {"-t", "ext4", "-o", options, image_, mount_point_});
  mounted_ = error_.empty();
}

LoopDisk::~LoopDisk() {
  if (mounted_) (void)RunTool("umount", {mount_point_});
}

void LoopDisk::Sync() const {
  int fd = ::open(mount_point_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

bool LoopDisk::CutPower(const std::string& copy) const {
  std::error_code error;
  fs::copy_file(image_, copy, fs::copy_options::overwrite_existing, error);
  return !error;
}

}  // namespace logtally::syscall
