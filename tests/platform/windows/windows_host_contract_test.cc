// The host contract against the Windows host (under wine on a Linux
// machine). Windows folds letter case itself, and a named pipe is no name
// in a directory.

#include "platform/host_contract.h"
#include "platform/windows/windows_files.h"

namespace logtally {
namespace {

class WindowsWorld : public DiskWorld<WindowsFileSystem, /*kCaseSensitive=*/false> {
 public:
  bool MakePipe(const std::string&) override { return false; }
  // NUL is the null device in every directory.
  void MakeNullDevice(const std::string& relative) override { EXPECT_EQ(relative.substr(relative.size() - 3), "NUL"); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, HostContractTest, WindowsWorld);

}  // namespace
}  // namespace logtally
