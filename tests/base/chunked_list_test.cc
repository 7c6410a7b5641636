#include "base/chunked_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace logtally {
namespace {

// An entry that counts the ones alive, and is big enough for a few
// hundred to a chunk.
struct Counted {
  static inline int alive = 0;
  explicit Counted(int n) : value(n) { ++alive; }
  Counted(const Counted& other) : value(other.value) { ++alive; }
  ~Counted() { --alive; }
  int value;
  char room[120] = {};
};

TEST(ChunkedListTest, EntriesKeepTheirPlaceAndOrderAcrossChunks) {
  {
    ChunkedList<Counted> list;
    std::vector<const Counted*> places;
    for (int i = 0; i < 5000; ++i) places.push_back(&list.emplace_back(i));
    ASSERT_EQ(list.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
      EXPECT_EQ(&list[size_t(i)], places[size_t(i)]) << i;  // never moved
      EXPECT_EQ(list[size_t(i)].value, i);
    }
    int expected = 0;
    for (const Counted& c : list) EXPECT_EQ(c.value, expected++);
    EXPECT_EQ(expected, 5000);
    EXPECT_EQ((list.begin() + 4321)->value, 4321);
    EXPECT_EQ(list.end() - list.begin(), 5000);
    EXPECT_EQ(list.back().value, 4999);

    ChunkedList<Counted> copy = list;
    EXPECT_EQ(Counted::alive, 10000);
    ChunkedList<Counted> moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved[4999].value, 4999);
    EXPECT_EQ(Counted::alive, 10000);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Counted::alive, 5000);
    list.emplace_back(7);
    EXPECT_EQ(list[0].value, 7);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(ChunkedListTest, ListsJoinedWithoutMovingTheirEntries) {
  // Lists of a chunk and a bit, of nothing, of a few entries, and of
  // exactly two chunks, joined; then more entries after them.
  std::vector<int> sizes = {700, 0, 3, 1024, 1};
  ChunkedList<Counted> joined;
  std::vector<const Counted*> places;
  int next = 0;
  for (int size : sizes) {
    ChunkedList<Counted> part;
    for (int i = 0; i < size; ++i) places.push_back(&part.emplace_back(next++));
    joined.Append(std::move(part));
    EXPECT_TRUE(part.empty());
  }
  for (int i = 0; i < 600; ++i) places.push_back(&joined.emplace_back(next++));
  ASSERT_EQ(joined.size(), size_t(next));
  int expected = 0;
  for (const Counted& c : joined) {
    EXPECT_EQ(&c, places[size_t(expected)]);
    EXPECT_EQ(c.value, expected++);
  }
  EXPECT_EQ(expected, next);
  for (int i : {0, 699, 700, 702, 703, 1726, 1727, 1728, next - 1}) {
    EXPECT_EQ(joined[size_t(i)].value, i);
    EXPECT_EQ((joined.begin() + i)->value, i);
  }
  EXPECT_EQ(joined.end() - (joined.begin() + 5), next - 5);
  ChunkedList<Counted> copy = joined;
  EXPECT_EQ(copy[1727].value, 1727);
  joined.clear();
  copy.clear();
  EXPECT_EQ(Counted::alive, 0);
}

TEST(ChunkedListTest, WorksWithTheStandardAlgorithms) {
  ChunkedList<std::string> list = {"c", "a", "b"};
  EXPECT_EQ(std::count(list.begin(), list.end(), "a"), 1);
  std::vector<std::string> out(list.begin(), list.end());
  EXPECT_EQ(out, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(list, (ChunkedList<std::string>{"c", "a", "b"}));
  EXPECT_FALSE(list == (ChunkedList<std::string>{"c", "a"}));
}

}  // namespace
}  // namespace logtally
