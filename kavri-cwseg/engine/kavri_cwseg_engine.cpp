// What the engines share: word classes, the filter step, and the making and
// storing of token records.
#include "engine/kavri_cwseg_engine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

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
  if (uint32_t *count = map.Find(text)) {
    ++*count;
    return;
  }
  const kavri_cwseg_token_t token = kavri_cwseg_make_token(text, length, pos, lines);
  try {
    map.Insert(token);
  } catch (const std::bad_alloc &) {
    std::free(token.word);
    throw;
  }
}

// ---------------------------------------------------------------------------
// kavri_cwseg_freq_map_t
// ---------------------------------------------------------------------------

kavri_cwseg_freq_map_t::~kavri_cwseg_freq_map_t() {
  if (entries_ != local_entries_) std::free(entries_);
  if (slots_ != local_slots_) std::free(slots_);
}

uint32_t kavri_cwseg_freq_map_t::Hash(kavri_cwseg_word_view_t text) noexcept {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text.bytes);
  size_t n = text.size;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<uint32_t>(hash >> 32);
}

uint64_t kavri_cwseg_freq_map_t::Head(kavri_cwseg_word_view_t text) noexcept {
  uint64_t head = 0;
  std::memcpy(&head, text.bytes, text.size < 8 ? text.size : 8);
  return head;
}

uint32_t *kavri_cwseg_freq_map_t::Find(kavri_cwseg_word_view_t text) noexcept {
  if (indexed_) {
    const uint32_t hash = Hash(text);
    const uint64_t head = Head(text);
    for (size_t at = hash & (slot_count_ - 1);; at = (at + 1) & (slot_count_ - 1)) {
      const slot_t &slot = slots_[at];
      if (slot.entry == 0) return nullptr;
      if (slot.hash != hash || slot.head != head) continue;
      value_type &entry = entries_[slot.entry - 1];
      if (text.size < 8 || kavri_cwseg_text_order(entry.first.word, text) == 0) {
        return &entry.second;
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

void kavri_cwseg_freq_map_t::Insert(const kavri_cwseg_token_t &token) {
  if (!indexed_) {
    // Counting again after Sort: the sorted entries indexed anew.
    std::fill(slots_, slots_ + slot_count_, slot_t{0, 0, 0});
    for (size_t e = 0; e < size_; ++e) {
      const kavri_cwseg_word_view_t word{entries_[e].first.word,
                                         std::strlen(entries_[e].first.word)};
      Index(static_cast<uint32_t>(e + 1), Hash(word), Head(word));
    }
    indexed_ = true;
  }
  if (size_ == UINT32_MAX - 1) throw std::bad_alloc();
  if (size_ == capacity_) {
    const size_t capacity = capacity_ * 2;
    void *grown = std::malloc(capacity * sizeof(value_type));
    if (grown == nullptr) throw std::bad_alloc();
    std::memcpy(grown, entries_, size_ * sizeof(value_type));
    if (entries_ != local_entries_) std::free(entries_);
    entries_ = static_cast<value_type *>(grown);
    capacity_ = capacity;
  }
  if (2 * (size_ + 1) > slot_count_) GrowSlots();
  entries_[size_] = value_type(token, 1u);
  ++size_;
  const kavri_cwseg_word_view_t word{token.word, std::strlen(token.word)};
  Index(static_cast<uint32_t>(size_), Hash(word), Head(word));
}

void kavri_cwseg_freq_map_t::Index(uint32_t entry, uint32_t hash, uint64_t head) noexcept {
  size_t at = hash & (slot_count_ - 1);
  while (slots_[at].entry != 0) at = (at + 1) & (slot_count_ - 1);
  slots_[at] = {entry, hash, head};
}

void kavri_cwseg_freq_map_t::GrowSlots() {
  const size_t count = slot_count_ * 2;
  slot_t *grown = static_cast<slot_t *>(std::calloc(count, sizeof(slot_t)));
  if (grown == nullptr) throw std::bad_alloc();
  slot_t *old = slots_;
  const size_t old_count = slot_count_;
  slots_ = grown;
  slot_count_ = count;
  for (size_t at = 0; at < old_count; ++at) {
    if (old[at].entry != 0) Index(old[at].entry, old[at].hash, old[at].head);
  }
  if (old != local_slots_) std::free(old);
}

void kavri_cwseg_freq_map_t::Sort() {
  std::sort(entries_, entries_ + size_, [](const value_type &a, const value_type &b) {
    return kavri_cwseg_text_order(a.first.word, b.first.word) < 0;
  });
  indexed_ = false;
}
