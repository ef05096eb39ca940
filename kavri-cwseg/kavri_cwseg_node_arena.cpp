/*
 * Starts a new heap block, linked for the destructor to free, when the current room cannot hold a
 * request.
 */
#include "kavri_cwseg_node_arena.h"

void *kavri_cwseg_node_arena_t::AllocateInNewBlock(size_t bytes) {
  size_t block_bytes = next_block_bytes_;
  if (bytes > block_bytes - kBlockHeader) {
    if (bytes > SIZE_MAX - kBlockHeader) throw std::bad_alloc();
    block_bytes = bytes + kBlockHeader;
  }
  void *memory = std::malloc(block_bytes);
  if (memory == nullptr) throw std::bad_alloc();
  block_t *block = static_cast<block_t *>(memory);
  block->next = blocks_;
  blocks_ = block;
  // The eighth block doubles the size, so the ninth normally takes 2016 bytes.
  if (++block_count_ >= kSmallBlocks && next_block_bytes_ < kLargestBlockBytes) {
    next_block_bytes_ *= 2;
  }

  char *start = static_cast<char *>(memory) + kBlockHeader;
  // Any room left in the previous block is abandoned.
  next_ = start + bytes;
  end_ = static_cast<char *>(memory) + block_bytes;
  return start;
}
