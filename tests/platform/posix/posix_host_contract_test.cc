// The host contract against the POSIX host, on this machine's disk.

#include <sys/stat.h>

#include "platform/host_contract.h"
#include "platform/posix/posix_files.h"

namespace logtally {
namespace {

class PosixWorld : public DiskWorld<PosixFileSystem, /*kCaseSensitive=*/true> {
 public:
  bool MakePipe(const std::string& relative) override {
    return ::mkfifo((root_ / relative).c_str(), 0644) == 0;
  }
  void MakeNullDevice(const std::string& relative) override {
    std::filesystem::create_symlink("/dev/null", root_ / relative);
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostContractTest, PosixWorld);

}  // namespace
}  // namespace logtally
