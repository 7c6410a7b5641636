#include "syscall/syscall_cases.h"

#include <gtest/gtest.h>

#include "syscall/strace_run.h"

namespace logtally::syscall {
namespace {

// The start of traces written by strace -f -y: a dynamically linked program,
// whose loader reads its cache and the libraries first, and a static one.
constexpr const char kDynamic[] =
    R"(7 execve("/b/logtally", ["/b/logtally"], 0x7ffe /* 3 vars */) = 0
7 access("/etc/ld.so.preload", R_OK) = -1 ENOENT (No such file or directory)
7 openat(AT_FDCWD</w>, "/etc/ld.so.cache", O_RDONLY|O_CLOEXEC) = 3</etc/ld.so.cache>
7 newfstatat(3</etc/ld.so.cache>, "", {st_mode=S_IFREG|0644, st_size=43247, ...}, AT_EMPTY_PATH) = 0
7 close(3</etc/ld.so.cache>)        = 0
7 openat(AT_FDCWD</w>, "/lib/x86_64-linux-gnu/glibc-hwcaps/x86-64-v3/libtinfo.so.6", O_RDONLY|O_CLOEXEC) = -1 ENOENT (No such file or directory)
7 openat(AT_FDCWD</w>, "/lib/x86_64-linux-gnu/libtinfo.so.6", O_RDONLY|O_CLOEXEC) = 3</usr/lib/x86_64-linux-gnu/libtinfo.so.6.4>
7 read(3</usr/lib/x86_64-linux-gnu/libtinfo.so.6.4>, "\177ELF\2\1\1\0"..., 832) = 832
7 close(3</usr/lib/x86_64-linux-gnu/libtinfo.so.6.4>) = 0
7 mprotect(0x7f8936c09000, 40960, PROT_READ) = 0
7 set_robust_list(0x7f8936cd2a20, 24) = 0
7 write(1</dev/pts/0>, "\33[0m", 4) = 4
7 openat(AT_FDCWD</w>, "/w/c/RA/CONFIG.RA", O_RDONLY) = 3</w/c/RA/CONFIG.RA>
7 read(3</w/c/RA/CONFIG.RA>, "\0\0", 2) = 2
)";
constexpr const char kStatic[] =
    R"(8 execve("/b/logtally", ["/b/logtally"], 0x7ffe /* 3 vars */) = 0
8 brk(NULL)                         = 0x55556d047000
8 readlink("/proc/self/exe", "/b/logtally", 4096) = 11
8 openat(AT_FDCWD</w>, "/w/c/RA/CONFIG.RA", O_RDONLY) = 3</w/c/RA/CONFIG.RA>
)";

TEST(SyscallCasesTest, TheProgramStartsPastTheDynamicLoadersCalls) {
  TargetNames names{"/w/c", "/b", "/w"};
  std::vector<TracedCall> dynamic = ParseTrace(kDynamic, names);
  ASSERT_EQ(dynamic.size(), 14u);
  size_t start = ProgramStart(dynamic);
  EXPECT_EQ(dynamic[start].name, "mprotect");
  // Every case that fails a call on a file is the program's own.
  for (const SyscallCase& c : FaultCases(dynamic, start, dynamic.size()))
    EXPECT_TRUE(c.call.target == "<stdout>" || c.call.target == "C:/RA/CONFIG.RA") << c.Key();
  EXPECT_EQ(FaultCases(dynamic, start, dynamic.size()).front().call.occurrence, 1);
  EXPECT_EQ(FaultCases(dynamic, start, dynamic.size()).back().Key(), "read C:/RA/CONFIG.RA #1 EINTR");
  // Its when=N counts the loader's calls of the same name.
  EXPECT_EQ(dynamic[12].occurrence, 4);

  std::vector<TracedCall> fixed = ParseTrace(kStatic, names);
  EXPECT_EQ(ProgramStart(fixed), 0u);
}

}  // namespace
}  // namespace logtally::syscall
