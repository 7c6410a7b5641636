#ifndef LOGTALLY_BASE_CHUNKED_LIST_H_
#define LOGTALLY_BASE_CHUNKED_LIST_H_

// A list that only grows at its end, kept in chunks of some tens of
// kilobytes: an entry never moves once made (as in a std::deque), and a
// day of a hundred thousand entries takes a few hundred allocations rather
// than tens of thousands of half-kilobyte ones.

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace logtally {

template <typename T>
class ChunkedList {
  // Entries per chunk: a power of two, about 64 KiB of them.
  static constexpr size_t kShift = [] {
    size_t shift = 0;
    while ((size_t(2) << shift) * sizeof(T) <= 65536) ++shift;
    return shift;
  }();
  static constexpr size_t kPerChunk = size_t(1) << kShift;
  static constexpr size_t kMask = kPerChunk - 1;

  struct Chunk {
    alignas(T) std::byte bytes[kPerChunk * sizeof(T)];
    T* at(size_t i) { return std::launder(reinterpret_cast<T*>(bytes) + i); }
  };

 public:
  template <bool kConst>
  class Iterator {
    using List = std::conditional_t<kConst, const ChunkedList, ChunkedList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const T*, T*>;
    using reference = std::conditional_t<kConst, const T&, T&>;

    Iterator() = default;
    Iterator(List* list, size_t index) : list_(list), index_(index) {}
    operator Iterator<true>() const { return Iterator<true>(list_, index_); }  // NOLINT

    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    reference operator[](difference_type n) const { return (*list_)[size_t(difference_type(index_) + n)]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++index_;
      return was;
    }
    Iterator& operator--() {
      --index_;
      return *this;
    }
    Iterator operator--(int) {
      Iterator was = *this;
      --index_;
      return was;
    }
    Iterator& operator+=(difference_type n) {
      index_ = size_t(difference_type(index_) + n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return difference_type(a.index_) - difference_type(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    List* list_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using value_type = T;
  using size_type = size_t;
  using reference = T&;
  using const_reference = const T&;

  ChunkedList() = default;
  ChunkedList(std::initializer_list<T> entries) {
    for (const T& entry : entries) push_back(entry);
  }
  ChunkedList(const ChunkedList& other) {
    for (const T& entry : other) push_back(entry);
  }
  ChunkedList(ChunkedList&& other) noexcept
      : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {}
  ChunkedList& operator=(const ChunkedList& other) {
    if (this != &other) {
      clear();
      for (const T& entry : other) push_back(entry);
    }
    return *this;
  }
  ChunkedList& operator=(ChunkedList&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ChunkedList() { clear(); }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if ((size_ & kMask) == 0 && (size_ >> kShift) == chunks_.size()) chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
    T* made = ::new (static_cast<void*>(chunks_[size_ >> kShift]->at(size_ & kMask))) T(std::forward<Args>(args)...);
    ++size_;
    return *made;
  }
  void push_back(const T& entry) { emplace_back(entry); }
  void push_back(T&& entry) { emplace_back(std::move(entry)); }

  // Every entry goes; the chunks are let go too.
  void clear() {
    for (size_t i = 0; i < size_; ++i) (*this)[i].~T();
    size_ = 0;
    chunks_.clear();
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return *chunks_[i >> kShift]->at(i & kMask); }
  const T& operator[](size_t i) const { return *chunks_[i >> kShift]->at(i & kMask); }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  std::vector<std::unique_ptr<Chunk>> chunks_;
  size_t size_ = 0;
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_CHUNKED_LIST_H_
