// What the engines share: word classes, the filter step, and the making and
// storing of token records.
#include "engine/kavri_cwseg_engine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kavri_cscvt.h"
#include "kavri_cwseg_oom.h"

using kavri::ReportOutOfMemory;

// ---------------------------------------------------------------------------
// Token records, word classes and the filter step
// ---------------------------------------------------------------------------

namespace {

// The text up to its NUL, as the engine sees a word in friso's token.
kavri_cwseg_word_view_t ViewOf(const char *text) { return {text, std::strlen(text)}; }

template <class Accept>
bool EveryByte(kavri_cwseg_word_view_t text, Accept accept) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text.bytes);
  for (const unsigned char *end = p + text.size; p != end; ++p) {
    if (!accept(*p)) return false;
  }
  return true;
}

bool IsDigitOrDot(unsigned char c) { return std::isdigit(c) || c == '.'; }
bool IsAlpha(unsigned char c) { return std::isalpha(c) != 0; }
bool IsAlnumOrDot(unsigned char c) { return std::isalnum(c) || c == '.'; }

}  // namespace

bool kavri_cwseg_is_all_digits(const char *text) noexcept {
  return EveryByte(ViewOf(text), IsDigitOrDot);
}

bool kavri_cwseg_is_all_alpha(const char *text) noexcept {
  return EveryByte(ViewOf(text), IsAlpha);
}

bool kavri_cwseg_is_all_alnum(const char *text) noexcept {
  return EveryByte(ViewOf(text), IsAlnumOrDot);
}

bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options,
                              kavri_cwseg_word_view_t word) noexcept {
  if (options == nullptr) return false;
  if (options->clr_digit != 0 && EveryByte(word, IsDigitOrDot)) return true;
  if (options->clr_alpha != 0 && EveryByte(word, IsAlpha)) return true;
  return options->clr_alnum != 0 && EveryByte(word, IsAlnumOrDot);
}

bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options, const char *word) noexcept {
  return kavri_cwseg_options_drop(options, ViewOf(word));
}

kavri_cwseg_token_t kavri_cwseg_make_token(kavri_cwseg_word_view_t text, uint8_t length,
                                           uint8_t pos, const kavri_cwseg_oom_lines_t &lines) {
  kavri_cwseg_token_t token;
  token.length = length;
  token.pos = pos;
  token.word = static_cast<char *>(std::malloc(size_t{token.length} + 1));
  if (token.word == nullptr) ReportOutOfMemory(lines.unit, lines.function, lines.word);
  std::memcpy(token.word, text.bytes, text.size);
  // Only a sequence cut off by the text's end has NULs within its length.
  token.word[text.size] = '\0';
  if (token.length > text.size) {
    std::memset(token.word + text.size + 1, 0, size_t{token.length} - text.size);
  }
  return token;
}

void kavri_cwseg_store_word(kavri_cwseg_token_seq_t &sequence, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, kavri_cwseg_place_t place,
                            const kavri_cwseg_oom_lines_t &lines) {
  kavri_cwseg_token_t token = kavri_cwseg_make_token(text, length, pos, lines);
  token.start = place.start;
  token.extent = static_cast<uint8_t>(place.extent > 0xFFu ? 0xFFu : place.extent);
  token.exact = place.exact;
  sequence.push_back(token);
}

void kavri_cwseg_store_word(kavri_cwseg_freq_map_t &map, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, kavri_cwseg_place_t /*place*/,
                            const kavri_cwseg_oom_lines_t &lines) {
  // A repeat only counts; the key stays the first occurrence's record.
  kavri_cwseg_freq_map_t::probe_t probe;
  if (uint32_t *count = map.Find(text, probe)) {
    ++*count;
    return;
  }
  const kavri_cwseg_token_t token = map.MakeKey(text, length, pos, lines);
  try {
    map.Insert(token, probe);
  } catch (const std::bad_alloc &) {
    if (!map.WordsInArena()) std::free(token.word);
    throw;
  }
}

void kavri_cwseg_store_word(kavri_cwseg_raw_items_t &items, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, kavri_cwseg_place_t /*place*/,
                            const kavri_cwseg_oom_lines_t &lines) {
  items.Append(text, length, pos, lines);
}

// ---------------------------------------------------------------------------
// kavri_cwseg_raw_items_t
// ---------------------------------------------------------------------------

kavri_cwseg_raw_items_t::~kavri_cwseg_raw_items_t() { ReleaseWords(); }

void kavri_cwseg_raw_items_t::Append(kavri_cwseg_word_view_t text, uint8_t length, uint8_t pos,
                                     const kavri_cwseg_oom_lines_t &lines) {
  if (refused_) return;
  if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? 8 : 2 * items_.size());
  kavri_cwseg_rawword_t item{nullptr, 0, pos};
  if (!utf16_) {
    item.word = kavri_cwseg_make_token(text, length, pos, lines).word;
    item.length = static_cast<uint32_t>(text.size);
  } else {
    uint16_t *converted = nullptr;
    uint64_t units = 0;
    if (kavri_cscvt_utf8_to_unicode(conv_ctx_, text.bytes, text.size, &converted, &units) != 0) {
      ReleaseWords();
      refused_ = true;
      return;
    }
    item.word = converted;
    item.length = static_cast<uint32_t>(units);
  }
  items_.push_back(item);  // within the room made above
}

void kavri_cwseg_raw_items_t::ReleaseWords() noexcept {
  for (kavri_cwseg_rawword_t &item : items_) {
    if (utf16_) {
      kavri_cscvt_dest_recycle(&item.word);
    } else {
      std::free(item.word);
    }
  }
  items_.clear();
}

// ---------------------------------------------------------------------------
// kavri_cwseg_freq_map_t
// ---------------------------------------------------------------------------

namespace {

// Bytes p[0, n), n at most 8, as the low bytes of a number, the first
// lowest, the rest 0; without a call to memcpy, as every word takes it.
uint64_t FirstBytes(const unsigned char *p, size_t n) noexcept {
  if (n >= 4) {  // two 4-byte loads, overlapping when n < 8
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return uint64_t{low} | (uint64_t{high} << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  return uint64_t{p[0]} | (uint64_t{p[n / 2]} << (8 * (n / 2))) |
         (uint64_t{p[n - 1]} << (8 * (n - 1)));
}

// The 8 bytes of `head` in the other order, its first byte the highest;
// written so that compilers make it one byte-swap instruction.
uint64_t ByteSwapped(uint64_t head) noexcept {
  return ((head & 0x00000000000000FFull) << 56) | ((head & 0x000000000000FF00ull) << 40) |
         ((head & 0x0000000000FF0000ull) << 24) | ((head & 0x00000000FF000000ull) << 8) |
         ((head & 0x000000FF00000000ull) >> 8) | ((head & 0x0000FF0000000000ull) >> 24) |
         ((head & 0x00FF000000000000ull) >> 40) | ((head & 0xFF00000000000000ull) >> 56);
}

}  // namespace

kavri_cwseg_freq_map_t::~kavri_cwseg_freq_map_t() {
  if (entries_ != local_entries_) std::free(entries_);
  if (slots_ != local_slots_) ::operator delete(slots_);
  std::free(arena_);
}

kavri_cwseg_token_t kavri_cwseg_freq_map_t::MakeKey(kavri_cwseg_word_view_t text, uint8_t length,
                                                    uint8_t pos,
                                                    const kavri_cwseg_oom_lines_t &lines) {
  if (!in_arena_) return kavri_cwseg_make_token(text, length, pos, lines);
  const size_t bytes = size_t{length} + 1;
  if (arena_size_ - arena_used_ < bytes) GrowArena(bytes, lines);
  kavri_cwseg_token_t token;
  token.length = length;
  token.pos = pos;
  token.word = arena_ + arena_used_;
  arena_used_ += bytes;
  std::memcpy(token.word, text.bytes, text.size);
  std::memset(token.word + text.size, 0, bytes - text.size);
  return token;
}

void kavri_cwseg_freq_map_t::GrowArena(size_t more, const kavri_cwseg_oom_lines_t &lines) {
  // A line's distinct words fit the first block; a larger text's double it.
  size_t size = arena_size_ != 0 ? 2 * arena_size_ : kFirstArenaBytes;
  while (size - arena_used_ < more) size *= 2;
  char *grown = static_cast<char *>(std::malloc(size));
  if (grown == nullptr) ReportOutOfMemory(lines.unit, lines.function, lines.word);
  if (arena_used_ != 0) std::memcpy(grown, arena_, arena_used_);
  // The keys move with their words.
  for (size_t e = 0; e < size_; ++e) {
    entries_[e].first.word = grown + (entries_[e].first.word - arena_);
  }
  std::free(arena_);
  arena_ = grown;
  arena_size_ = size;
}

uint32_t kavri_cwseg_freq_map_t::Hash(kavri_cwseg_word_view_t text, uint64_t head) noexcept {
  constexpr uint64_t kLast = 0xC4CEB9FE1A85EC53ull;
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size;
  // A word of up to 7 bytes is its head: its bytes are not read again.
  if (text.size < 8) return static_cast<uint32_t>(((hash ^ head) * kLast) >> 32);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text.bytes);
  size_t n = text.size;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  hash = (hash ^ FirstBytes(p, n)) * kLast;
  return static_cast<uint32_t>(hash >> 32);
}

uint64_t kavri_cwseg_freq_map_t::Head(kavri_cwseg_word_view_t text) noexcept {
  return FirstBytes(reinterpret_cast<const unsigned char *>(text.bytes),
                    text.size < 8 ? text.size : 8);
}

kavri_cwseg_word_view_t kavri_cwseg_freq_map_t::WordOf(size_t e) const noexcept {
  const char *word = entries_[e].first.word;
  return {word, std::strlen(word)};
}

uint32_t *kavri_cwseg_freq_map_t::Find(kavri_cwseg_word_view_t text, probe_t &probe) noexcept {
  const uint64_t head = Head(text);
  const uint32_t hash = Hash(text, head);
  probe = {hash, head, SIZE_MAX};
  if (indexed_) {
    for (size_t at = hash & (slot_count_ - 1);; at = (at + 1) & (slot_count_ - 1)) {
      slot_t &slot = slots_[at];
      if (slot.entry == 0) {
        probe.slot = at;
        return nullptr;
      }
      if (slot.head != head) continue;
      if (text.size < 8 || kavri_cwseg_text_order(entries_[slot.entry - 1].first.word, text) == 0) {
        return &slot.count;
      }
    }
  }
  // Sorted: by search, as the index no longer holds the entries' places.
  value_type *found = std::lower_bound(entries_, entries_ + size_, text,
                                       [](const value_type &e, kavri_cwseg_word_view_t t) {
                                         return kavri_cwseg_text_order(e.first.word, t) < 0;
                                       });
  return found != entries_ + size_ && kavri_cwseg_text_order(found->first.word, text) == 0
             ? &found->second
             : nullptr;
}

void kavri_cwseg_freq_map_t::Insert(const kavri_cwseg_token_t &token, const probe_t &probe) {
  size_t slot = probe.slot;
  if (!indexed_) {
    // Counting again after Sort: the sorted entries indexed anew, with
    // their counts.
    std::fill(slots_, slots_ + slot_count_, slot_t{0, 0, 0});
    for (size_t e = 0; e < size_; ++e) {
      const kavri_cwseg_word_view_t word = WordOf(e);
      const uint64_t head = Head(word);
      Index({static_cast<uint32_t>(e + 1), entries_[e].second, head}, Hash(word, head));
    }
    indexed_ = true;
  }
  if (size_ == UINT32_MAX - 1) throw std::bad_alloc();
  if (size_ == capacity_) GrowEntries(capacity_ * 2);
  if (2 * (size_ + 1) > slot_count_) {
    GrowSlots(slot_count_ * 2);
    slot = SIZE_MAX;  // the slots have moved
  }
  entries_[size_] = value_type(token, 0u);  // the count is the slot's until Sort
  ++size_;
  const slot_t added{static_cast<uint32_t>(size_), 1u, probe.head};
  if (slot == SIZE_MAX) {
    Index(added, probe.hash);
  } else {
    slots_[slot] = added;
  }
}

void kavri_cwseg_freq_map_t::Reserve(size_t distinct) {
  if (distinct >= UINT32_MAX - 1) throw std::bad_alloc();
  if (distinct > capacity_) GrowEntries(distinct);
  size_t count = slot_count_;
  while (count < 2 * distinct) count *= 2;
  if (count > slot_count_) GrowSlots(count);
}

void kavri_cwseg_freq_map_t::Index(const slot_t &slot, uint32_t hash) noexcept {
  size_t at = hash & (slot_count_ - 1);
  while (slots_[at].entry != 0) at = (at + 1) & (slot_count_ - 1);
  slots_[at] = slot;
}

void kavri_cwseg_freq_map_t::GrowEntries(size_t capacity) {
  void *grown = std::malloc(capacity * sizeof(value_type));
  if (grown == nullptr) throw std::bad_alloc();
  std::memcpy(grown, entries_, size_ * sizeof(value_type));
  if (entries_ != local_entries_) std::free(entries_);
  entries_ = static_cast<value_type *>(grown);
  capacity_ = capacity;
}

void kavri_cwseg_freq_map_t::GrowSlots(size_t count) {
  // Not calloc: glibc's calloc bypasses the per-thread cache where the last
  // call's block of this size waits, and a block of this size from the heap
  // itself first merges every small block freed since (the words that the
  // last call's host released).  operator new, not malloc: compilers fuse
  // malloc and a memset of zeros into calloc.
  slot_t *grown = static_cast<slot_t *>(::operator new(count * sizeof(slot_t)));
  std::memset(static_cast<void *>(grown), 0, count * sizeof(slot_t));  // every slot empty
  slot_t *old = slots_;
  const size_t old_count = slot_count_;
  slots_ = grown;
  slot_count_ = count;
  // Each word hashed again: the slots keep no hash, so that a count fits.
  for (size_t at = 0; at < old_count && size_ != 0; ++at) {
    if (old[at].entry != 0) Index(old[at], Hash(WordOf(old[at].entry - 1), old[at].head));
  }
  if (old != local_slots_) ::operator delete(old);
}

void kavri_cwseg_freq_map_t::Sort() {
  if (!indexed_) return;  // nothing counted since the last Sort
  // The slots become the order: the occupied ones, moved to the front, each
  // with its entry's number from 0 and its head in big-endian order, so that
  // comparing heads as numbers compares the words' first 8 bytes as strcmp
  // does (the NUL padding puts a word before every longer word that it
  // begins).  Two heads are equal only for words of 8 bytes or more.  Every
  // slot is written and only an occupied one kept, without a branch: about
  // half of them are empty, in no pattern.
  size_t n = 0;
  for (size_t at = 0; at < slot_count_; ++at) {
    const slot_t slot = slots_[at];
    slots_[n] = {slot.entry - 1, slot.count, ByteSwapped(slot.head)};
    n += slot.entry != 0;
  }
  for (size_t i = 0; i < n; ++i) {
    entries_[slots_[i].entry].second = slots_[i].count;
    slots_[i].count = 0;  // Permute's mark
  }
  indexed_ = false;
  if (n <= kRankedEntries && PlaceByRank(n)) return;
  const value_type *entries = entries_;
  std::sort(slots_, slots_ + n, [entries](const slot_t &a, const slot_t &b) {
    if (a.head != b.head) return a.head < b.head;
    return kavri_cwseg_text_order(entries[a.entry].first.word + 8,
                                  entries[b.entry].first.word + 8) < 0;
  });
  Permute(slots_);
}

bool kavri_cwseg_freq_map_t::PlaceByRank(size_t n) noexcept {
  // Each entry's place is the number of heads below its own, counted
  // without a branch, each pair compared once: a comparison sort of a
  // line's 20 to 40 words mispredicts about every other comparison.  Equal
  // heads (words alike in their first 8 bytes) take their ranks by their
  // slots' order; their texts decide, so they leave the order to the sort.
  uint64_t heads[kRankedEntries];
  uint32_t ranks[kRankedEntries];
  for (size_t i = 0; i < n; ++i) {
    heads[i] = slots_[i].head;
    ranks[i] = 0;
  }
  for (size_t i = 0; i < n; ++i) {
    uint32_t below = 0;
    for (size_t j = i + 1; j < n; ++j) {
      const bool lower = heads[j] < heads[i];
      below += lower;
      ranks[j] += !lower;
    }
    ranks[i] += below;
  }
  uint64_t sorted[kRankedEntries];
  for (size_t i = 0; i < n; ++i) sorted[ranks[i]] = heads[i];
  for (size_t k = 1; k < n; ++k) {
    if (sorted[k] == sorted[k - 1]) return false;
  }
  // The entries as they were, in raw bytes: they are plain values.
  alignas(value_type) unsigned char held[kRankedEntries * sizeof(value_type)];
  std::memcpy(held, entries_, n * sizeof(value_type));
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(static_cast<void *>(entries_ + ranks[i]),
                held + slots_[i].entry * sizeof(value_type), sizeof(value_type));
  }
  return true;
}

void kavri_cwseg_freq_map_t::Permute(slot_t *order) noexcept {
  // Cycle by cycle, each entry moved once; a slot's count marks its place
  // as filled.
  for (size_t first = 0; first < size_; ++first) {
    if (order[first].count != 0) continue;
    const value_type held = entries_[first];
    size_t at = first;
    for (;;) {
      order[at].count = 1;
      const size_t from = order[at].entry;
      if (from == first) {
        entries_[at] = held;
        break;
      }
      entries_[at] = entries_[from];
      at = from;
    }
  }
}
