#ifndef LOGTALLY_TESTS_SYSCALL_LOOP_DISK_H_
#define LOGTALLY_TESTS_SYSCALL_LOOP_DISK_H_

// An ext4 file system in an image file, loop-mounted while the object
// lives, and the power cut approximated on it: the image copied as it is
// at one moment (what the run's syncs and the journal's commits put on
// the "disk", without what still waits in the page cache) and mounted
// again, which replays the journal as a boot after a power cut would.
// The journal commits only when a sync asks for it (commit=600), so that
// nothing reaches the disk by the clock during a test.

#include <string>

namespace logtally::syscall {

// Empty when this process may make and loop-mount an ext4 image here;
// otherwise why not, for a skip.
std::string WhyNoLoopDisk();

class LoopDisk {
 public:
  // A fresh ext4 image of `megabytes` under `directory`, mounted on
  // directory/mnt. `image` names an existing image to mount instead.
  LoopDisk(const std::string& directory, int megabytes);
  LoopDisk(const std::string& directory, const std::string& image, const std::string& mount_name);
  ~LoopDisk();
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  // Empty when mounted; otherwise what failed.
  const std::string& error() const { return error_; }
  const std::string& mount_point() const { return mount_point_; }
  // Everything written so far on the disk (syncfs).
  void Sync() const;
  // The image as the disk holds it now, copied to `copy`: what a power
  // cut at this moment would leave.
  bool CutPower(const std::string& copy) const;

 private:
  void Mount(const std::string& options);
  std::string image_;
  std::string mount_point_;
  std::string error_;
  bool mounted_ = false;
};

}  // namespace logtally::syscall

#endif  // LOGTALLY_TESTS_SYSCALL_LOOP_DISK_H_
