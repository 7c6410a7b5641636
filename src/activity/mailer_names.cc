/*
 * Numbers names in one process-wide table that only grows: a search without a lock comes first,
 * and just a name it misses takes the mutex to be appended.
 */
#include "activity/mailer_names.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace logtally {

namespace {

// The names given so far: names[i] is numbered i + 1. A name, once
// published by the count, never changes, so reading takes no lock.
struct MailerNames {
  std::array<std::string, 255> names;
  std::atomic<size_t> count{0};
  std::mutex adding;
};

MailerNames& Names() {
  static MailerNames names;
  return names;
}

MailerNumber Find(const MailerNames& names, size_t count, std::string_view name) {
  for (size_t i = 0; i < count; ++i)
    if (names.names[i] == name) return MailerNumber(i + 1);
  return 0;
}

}  // namespace

MailerNumber NumberMailer(std::string_view name) {
  if (name.empty()) return 0;
  MailerNames& names = Names();
  if (MailerNumber found = Find(names, names.count.load(std::memory_order_acquire), name)) return found;
  std::lock_guard<std::mutex> lock(names.adding);
  const size_t count = names.count.load(std::memory_order_relaxed);
  // Another thread may have added this name between the first search and the lock; without a
  // second search it could get two numbers.
  if (MailerNumber found = Find(names, count, name)) return found;
  // A 256th name would be numbered 256, which wraps to 0 in a byte.
  if (count == names.names.size()) return 0;
  names.names[count] = std::string(name);
  // Stored after the string, so a reader that sees the new count also sees the finished name.
  names.count.store(count + 1, std::memory_order_release);
  return MailerNumber(count + 1);
}

std::string_view MailerName(MailerNumber number) {
  const MailerNames& names = Names();
  if (number == 0 || number > names.count.load(std::memory_order_acquire)) return {};
  return names.names[number - 1];
}

}  // namespace logtally
