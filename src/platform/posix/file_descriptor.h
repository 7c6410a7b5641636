#ifndef LOGTALLY_PLATFORM_POSIX_FILE_DESCRIPTOR_H_
#define LOGTALLY_PLATFORM_POSIX_FILE_DESCRIPTOR_H_

// An open host file descriptor owned by one object, and the write of a
// whole byte range to a descriptor.

#include <cerrno>
#include <string_view>
#include <type_traits>

namespace logtally {

// Closes its descriptor when destroyed, unless it was released. -1 holds
// none. Move-only.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor now: 0, or the errno of a failed close. The object
  // holds none afterwards, whatever the outcome; it is never closed twice
  // (on Linux an interrupted close has closed it, and counts as done).
  int Close();

 private:
  int fd_ = -1;
};

// Calls `call` again while a signal interrupts it (it fails, with a
// negative number or a null pointer, and errno EINTR): its result. errno
// stays as the last call left it.
template <typename Call>
auto Uninterrupted(Call call) {
  for (;;) {
    auto result = call();
    bool failed;
    if constexpr (std::is_pointer_v<decltype(result)>)
      failed = result == nullptr;
    else
      failed = result < 0;
    if (!failed || errno != EINTR) return result;
  }
}

// Writes all of `bytes` to `fd`, going on after an interrupted or partial
// write: 0, or the errno of the write that failed (EIO for one that wrote
// nothing at all).
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_FILE_DESCRIPTOR_H_
