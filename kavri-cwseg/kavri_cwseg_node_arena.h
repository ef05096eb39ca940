// Bump allocation for the nodes of the engine's frequency maps: each map owns
// an arena, and nothing is freed before the map goes.
#ifndef KAVRI_CWSEG_NODE_ARENA_H
#define KAVRI_CWSEG_NODE_ARENA_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Bump allocation for the nodes of one frequency map.  Nothing is handed
// back before the arena goes, and then all at once.  The first nodes come
// from storage inside the arena, the rest from heap blocks.  The storage and
// the first blocks are kept under a kilobyte, which the C heap serves from
// its per-thread cache; later blocks double up to a limit.  An exhausted
// heap throws std::bad_alloc.
class kavri_cwseg_node_arena_t {
 public:
  kavri_cwseg_node_arena_t() noexcept : next_(local_), end_(local_ + sizeof local_) {}
  ~kavri_cwseg_node_arena_t() {
    while (blocks_ != nullptr) {
      block_t *next = blocks_->next;
      std::free(blocks_);
      blocks_ = next;
    }
  }
  kavri_cwseg_node_arena_t(const kavri_cwseg_node_arena_t &) = delete;
  kavri_cwseg_node_arena_t &operator=(const kavri_cwseg_node_arena_t &) = delete;

  // `alignment` is a power of two no larger than std::max_align_t's.
  void *Allocate(size_t bytes, size_t alignment) {
    const size_t pad =
        static_cast<size_t>(0u - reinterpret_cast<uintptr_t>(next_)) & (alignment - 1);
    if (static_cast<size_t>(end_ - next_) < pad ||
        static_cast<size_t>(end_ - next_) - pad < bytes) {
      return AllocateInNewBlock(bytes);
    }
    char *start = next_ + pad;
    next_ = start + bytes;
    return start;
  }

 private:
  struct block_t {
    block_t *next;
  };
  // Room before a block's first node; keeps the nodes maximally aligned.
  static constexpr size_t kBlockHeader = (sizeof(block_t) + alignof(std::max_align_t) - 1) /
                                         alignof(std::max_align_t) * alignof(std::max_align_t);
  static constexpr size_t kLocalBytes = 896;
  static constexpr size_t kSmallBlockBytes = 1008;
  static constexpr size_t kSmallBlocks = 8;  // before the blocks grow
  static constexpr size_t kLargestBlockBytes = 64 * 1024;

  void *AllocateInNewBlock(size_t bytes);

  alignas(std::max_align_t) char local_[kLocalBytes];
  char *next_;
  char *end_;
  block_t *blocks_ = nullptr;  // owned, newest first; plain heap blocks
  size_t next_block_bytes_ = kSmallBlockBytes;
  size_t block_count_ = 0;
};

// Hands out a frequency map's nodes from the arena that lives with the map.
template <class T>
class kavri_cwseg_node_allocator_t {
 public:
  using value_type = T;
  static_assert(alignof(T) <= alignof(std::max_align_t), "nodes are at most maximally aligned");

  explicit kavri_cwseg_node_allocator_t(kavri_cwseg_node_arena_t &arena) noexcept
      : arena_(&arena) {}
  template <class U>
  kavri_cwseg_node_allocator_t(const kavri_cwseg_node_allocator_t<U> &other) noexcept
      : arena_(other.arena_) {}

  T *allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T *>(arena_->Allocate(n * sizeof(T), alignof(T)));
  }
  // The arena takes everything back at once.
  void deallocate(T * /*node*/, size_t /*n*/) noexcept {}

  template <class U>
  bool operator==(const kavri_cwseg_node_allocator_t<U> &other) const noexcept {
    return arena_ == other.arena_;
  }
  template <class U>
  bool operator!=(const kavri_cwseg_node_allocator_t<U> &other) const noexcept {
    return arena_ != other.arena_;
  }

 private:
  template <class U>
  friend class kavri_cwseg_node_allocator_t;
  kavri_cwseg_node_arena_t *arena_;
};

#endif  // KAVRI_CWSEG_NODE_ARENA_H
