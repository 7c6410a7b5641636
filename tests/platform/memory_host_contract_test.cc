// The host contract against the tests' memory host.

#include "platform/host_contract.h"

namespace logtally {
namespace {

// Setup calls edit nodes under /c directly, and files() hands out the same files_ object, so a
// change made by one is there for the other.
class MemoryWorld : public HostWorld {
 public:
  // Must agree with root() and the "/c/" prefix used below.
  MemoryWorld() { files_.drives['C'] = "/c"; }
  FileSystem& files() override { return files_; }
  std::string root() override { return "/c"; }
  void Write(const std::string& relative, const std::string& bytes) override {
    files_.AddFile("/c/" + relative, bytes);
  }
  void Append(const std::string& relative, const std::string& bytes) override {
    // The name must already have been added, since the node is used at once.
    MemoryHost::Node* node = files_.Find("/c/" + relative);
    node->bytes += bytes;
    // Moves the time on even when bytes is empty.
    ++node->modified_ns;
  }
  void MakeDir(const std::string& relative) override { files_.AddDir("/c/" + relative); }
  bool MakePipe(const std::string& relative) override {
    files_.AddFile("/c/" + relative, "");
    files_.Find("/c/" + relative)->kind = FileKind::kNamedPipe;
    return true;
  }
  void MakeNullDevice(const std::string& relative) override {
    files_.AddFile("/c/" + relative, "");
    files_.Find("/c/" + relative)->kind = FileKind::kDevice;
  }
  bool CaseSensitive() const override { return true; }
  std::optional<std::string> Read(const std::string& relative) override {
    MemoryHost::Node* node = files_.Find("/c/" + relative);
    // A directory reads like a missing name; an empty file gives an empty string.
    if (node == nullptr || node->is_dir) return std::nullopt;
    return node->bytes;
  }

 private:
  MemoryFileSystem files_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, HostContractTest, MemoryWorld);

}  // namespace
}  // namespace logtally
