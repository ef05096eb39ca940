// The exported functions: handle life, text preparation, and the one road
// that every segmentation call runs, written once and instantiated per
// encoding pair and result shape.
//
// The road of one call:
//   check arguments -> prepare the text (byte order, normalise, UTF-8 with a
//   NUL) -> engine -> release the prepared text -> fill the host's items,
//   handing UTF-8 words over or converting them to UCS-2 -> hand over.
#include "kavri_cwseg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/kavri_cwseg_manager.h"
#include "kavri_cscvt.h"
#include "kavri_cwseg_normalizer.h"
#include "kavri_cwseg_oom.h"
#include "kavri_cwseg_spans.h"
#include "kavri_cwseg_surrogates.h"

using kavri::kUnitExports;
using kavri::ReportOutOfMemory;

struct kavri_cwseg_handle_t {
  void *conv_ctx;                  // the host's converter context, never read
  kavri_cwseg_algimpl_mgr_t *mgr;  // the process-wide engine; not owned
};

namespace {

struct free_deleter_t {
  void operator()(void *block) const { std::free(block); }
};
template <class T>
using malloc_ptr = std::unique_ptr<T, free_deleter_t>;

// Allocates `count` records of T on the library's heap, or reports out of
// memory at `line` of `function`.  `zeroed` fills them with zero bytes.
template <class T>
malloc_ptr<T> AllocateOrDie(size_t count, bool zeroed, const char *function, int line) {
  void *block = nullptr;
  if (count <= std::numeric_limits<size_t>::max() / sizeof(T)) {
    block = zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T));
  }
  if (block == nullptr) ReportOutOfMemory(kUnitExports, function, line);
  return malloc_ptr<T>(static_cast<T *>(block));
}

// ===========================================================================
// Handle
// ===========================================================================

constexpr char kInitFunction[] = "kavri_cwseg_init";

// Serialises the whole engine step of kavri_cwseg_init.  A manager that is
// not ready is released by the call that obtained it; holding this lock
// from obtaining to releasing keeps every other call from reading a manager
// that is about to go.  Taken before the singletons' own locks.  Never
// destroyed, like theirs: an out-of-memory exit happens while it is held.
kavri_mutex_t &InitLock() {
  alignas(kavri_mutex_t) static unsigned char storage[sizeof(kavri_mutex_t)];
  static kavri_mutex_t *const lock = ::new (storage) kavri_mutex_t;
  return *lock;
}

// The ready engine manager, building it from ini_dir when there is none; NULL
// when the engine is not ready (or the init lock cannot be taken).
kavri_cwseg_algimpl_mgr_t *ObtainReadyManager(const char *ini_dir) {
  using manager = kavri_singleton_t<kavri_cwseg_algimpl_mgr_t>;
  kavri_mutex_guard_t guard(InitLock());
  if (!guard.Locked()) return nullptr;

  kavri_cwseg_algimpl_mgr_t *mgr = nullptr;
  if (manager::Exists()) {
    mgr = manager::GetInstance(nullptr);
    if (mgr == nullptr) ReportOutOfMemory(kUnitExports, kInitFunction, 87);
  } else {
    mgr = manager::GetInstance(ini_dir);
    if (mgr == nullptr) ReportOutOfMemory(kUnitExports, kInitFunction, 90);
  }
  if (mgr->IsReady()) return mgr;
  manager::Release();
  return nullptr;
}

// ===========================================================================
// Text preparation
// ===========================================================================

// Where an exported call reports an exhausted heap.  `text` is the line of
// its text preparation (the byte-swapped copy and the work buffers).
struct call_site_t {
  const char *function;
  int text;
  int record;  // word-frequency record; unused by the raw calls
  int items;
};

// friso takes a character's length from its lead byte (up to eight bytes,
// for 0xFF) and reads that many, also when the sequence is cut off by the end
// of the text.  The UTF-8 engine text, which holds no NUL of its own, is
// therefore followed by this many NUL bytes, the first of them its
// terminator: such reads stay inside the buffer and find only NULs.
constexpr size_t kEngineTextPadding = 8;

// The NUL-terminated UTF-8 text for the engine, and its release.
class engine_text_t {
 public:
  engine_text_t() = default;
  engine_text_t(const engine_text_t &) = delete;
  engine_text_t &operator=(const engine_text_t &) = delete;
  ~engine_text_t() {
    if (converted_ != nullptr) kavri_cscvt_dest_recycle(&converted_);
  }

  // Takes over a converter output.
  void AdoptConverted(char *text, uint64_t length) {
    converted_ = text;
    text_ = text;
    length_ = length;
  }
  // Uses the work buffer, whose length counts its terminating NUL.
  void UseWorkBuffer(std::vector<char> work, uint64_t length) {
    work_ = std::move(work);
    text_ = work_.data();
    length_ = length;
  }

  const char *text() const { return text_; }
  uint64_t length() const { return length_; }

 private:
  const char *text_ = nullptr;
  uint64_t length_ = 0;
  char *converted_ = nullptr;  // converter output, released with the converter
  std::vector<char> work_;
};

// n + extra as a size, or out of memory when it cannot be one.
size_t SizeOrDie(uint64_t n, size_t extra, const call_site_t &site) {
  if (n > std::numeric_limits<size_t>::max() - extra) {
    ReportOutOfMemory(kUnitExports, site.function, site.text);
  }
  return static_cast<size_t>(n) + extra;
}

// A NUL ends the host's text: the number of characters before the first
// one in text[0, text_len).  Nothing after it is read, so nothing after it
// can change the words, and the last character before it is the text's last
// character for the normaliser too.
template <class CharT>
uint64_t LengthBeforeNul(const CharT *text, uint64_t text_len) {
  if constexpr (sizeof(CharT) == 1) {
    const void *nul = std::memchr(text, 0, static_cast<size_t>(text_len));
    return nul != nullptr ? static_cast<uint64_t>(static_cast<const CharT *>(nul) - text)
                          : text_len;
  } else {
    // In fixed steps without an exit inside, which compilers turn into
    // vector compares: a text seldom holds a NUL.
    constexpr uint64_t kStep = 32;
    uint64_t i = 0;
    for (; i + kStep <= text_len; i += kStep) {
      unsigned nul = 0;
      for (uint64_t k = 0; k < kStep; ++k) nul |= text[i + k] == 0;
      if (nul != 0) break;
    }
    while (i < text_len && text[i] != 0) ++i;
    return i;
  }
}

// The normalised source[0, n) in a new work buffer with room for `extra`
// more characters; empty when n is 0.  `drops` hears what joining drops.
template <class CharT, class Drops>
std::vector<CharT> Normalized(const CharT *source, uint64_t n, size_t extra,
                              const call_site_t &site, Drops &drops) {
  try {
    std::vector<CharT> work;
    work.reserve(SizeOrDie(n, extra, site));
    if (n != 0) {
      kavri_cwseg_normalizer_t<CharT>::Normalizing(source, static_cast<size_t>(n), work, drops);
    }
    return work;
  } catch (const std::exception &) {  // bad_alloc or length_error: cannot grow
    ReportOutOfMemory(kUnitExports, site.function, site.text);
  }
}

// Whether the converter context repairs a lone surrogate rather than refuse
// the text.  The context does not tell its mode, so the converter is asked:
// it converts `lone` alone only when it replaces it, and then, as its
// contract fixes, with one U+FFFD.
bool ConverterRepairs(void *conv_ctx, uint16_t lone) {
  char *converted = nullptr;
  uint64_t length = 0;
  if (kavri_cscvt_unicode_to_utf8(conv_ctx, &lone, 1, &converted, &length) != 0) return false;
  kavri_cscvt_dest_recycle(&converted);
  return true;
}

// ===========================================================================
// Where the words stand
// ===========================================================================

// The raw calls keep nothing of the preparation.
struct no_places_t {
  kavri_cwseg_no_drops_t drops;

  void KeepJoined(std::vector<uint16_t> & /*joined*/) {}
  void Map(const char * /*engine_text*/, size_t /*size*/, const kavri_cwseg_token_seq_t &,
           const call_site_t &) {}
  void Fill(kavri_cwseg_rawword_t & /*item*/) {}
};

// The span calls keep what the preparation did to the host's text and map
// every word's place back to the host's units.
template <class CharT>
class host_places_t {
 public:
  kavri_cwseg_drops_t drops;

  void KeepJoined(std::vector<uint16_t> &joined) { joined_ = std::move(joined); }
  void SetHost(const CharT *text, bool swapped) {
    host_ = text;
    swapped_ = swapped;
  }

  // The host's span of every token, found in the engine's text.
  void Map(const char *engine_text, size_t size, const kavri_cwseg_token_seq_t &tokens,
           const call_site_t &site) {
    try {
      std::vector<kavri_cwseg_engine_span_t> places;
      kavri_cwseg_resolve_places(engine_text, size, tokens, places);
      spans_.reserve(places.size());
      if constexpr (sizeof(CharT) == 1) {
        const unsigned char *joined = reinterpret_cast<const unsigned char *>(engine_text);
        for (const kavri_cwseg_engine_span_t &place : places) {
          spans_.push_back(HostSpan(place.start, place.end, joined[place.start] == '\n'));
        }
      } else {
        kavri_cwseg_utf16_walk_t walk(joined_.data(), joined_.size());
        for (const kavri_cwseg_engine_span_t &place : places) {
          const size_t first = walk.UnitAt(place.start);
          const size_t end = std::max(walk.UnitAt(place.end), first + 1);
          spans_.push_back(HostSpan(first, end, joined_[first] == 0x0A));
        }
      }
    } catch (const std::bad_alloc &) {
      ReportOutOfMemory(kUnitExports, site.function, site.items);
    }
  }

  // The items take the spans in token order.
  void Fill(kavri_cwseg_span_t &item) {
    item.start = spans_[filled_].start;
    item.end = spans_[filled_].end;
    ++filled_;
  }

 private:
  struct span_t {
    uint64_t start, end;
  };

  // The host's span of the joined text's characters [first, end): from the
  // first one's unit to past the last one's, with the dropped characters
  // between them.  A line break that opens the word takes the CR before it
  // when joining dropped that CR: the word "\n" of a CR LF is both units.
  span_t HostSpan(size_t first, size_t end, bool opens_with_line_feed) const {
    uint64_t start = drops.SourceIndex(first);
    const uint64_t stop = drops.SourceIndex(end - 1) + 1;
    if (opens_with_line_feed && start > 0 && drops.DroppedBefore(first) &&
        HostUnit(start - 1) == 0x0D) {
      --start;
    }
    return {start, stop};
  }
  uint32_t HostUnit(uint64_t at) const {
    const uint32_t unit = static_cast<std::make_unsigned_t<CharT>>(host_[at]);
    return swapped_ ? ((unit << 8) | (unit >> 8)) & 0xFFFFu : unit;
  }

  const CharT *host_ = nullptr;
  bool swapped_ = false;
  std::vector<uint16_t> joined_;  // UCS-2 calls: the joined text, before conversion
  std::vector<span_t> spans_;
  size_t filled_ = 0;
};

struct ucs2_text_t {
  using char_type = uint16_t;
  static constexpr uint16_t kSwappedByteOrderMark = 0xFFFE;
  static constexpr uint16_t kReplacementCharacter = 0xFFFD;

  // Byte order, lone surrogates, normalisation, conversion of the text
  // before its first NUL (a 0 unit in either byte order).  False when the
  // converter refuses the text.  `places` keeps what it needs of the joining.
  template <class Places>
  static bool Prepare(const kavri_cwseg_handle_t *handle, const uint16_t *text, uint64_t text_len,
                      const call_site_t &site, engine_text_t &prepared, Places &places) {
    text_len = LengthBeforeNul(text, text_len);
    const size_t length = static_cast<size_t>(text_len);
    // The text in the machine's order when it is not the host's text as it
    // stands: byte-swapped, or with its lone surrogates repaired.
    malloc_ptr<uint16_t> copy;
    const uint16_t *source = text;
    if (length != 0 && text[0] == kSwappedByteOrderMark) {
      copy = AllocateOrDie<uint16_t>(SizeOrDie(text_len, 1, site), false, site.function, site.text);
      for (size_t i = 0; i < length; ++i) {
        copy.get()[i] = static_cast<uint16_t>((text[i] << 8) | (text[i] >> 8));
      }
      copy.get()[length] = 0;
      source = copy.get();
    }

    // Joining could put two lone surrogates side by side, where the
    // converter would take them for a pair.  So they are judged here, in
    // the text as the host gave it: refused as the converter refuses them,
    // or each made the U+FFFD that the converter makes of it.  U+FFFD and a
    // surrogate are both in no class of the normaliser, so joining decides
    // the same way on either.
    using surrogates = kavri_cwseg_surrogates_t;
    if (surrogates::Holds(source, length)) {
      const size_t lone = surrogates::FirstLone(source, length);
      if (lone != length) {
        if (!ConverterRepairs(handle->conv_ctx, source[lone])) return false;
        if (!copy) {
          copy = AllocateOrDie<uint16_t>(length, false, site.function, site.text);
          std::memcpy(copy.get(), text, length * sizeof(uint16_t));
          source = copy.get();
        }
        surrogates::ReplaceLone(copy.get(), length, kReplacementCharacter);
      }
    }

    std::vector<uint16_t> work = Normalized(source, text_len, 0, site, places.drops);
    copy.reset();

    char *utf8 = nullptr;
    uint64_t utf8_len = 0;
    if (kavri_cscvt_unicode_to_utf8(handle->conv_ctx, work.data(), work.size(), &utf8, &utf8_len) !=
        0) {
      return false;
    }
    prepared.AdoptConverted(utf8, utf8_len);
    places.KeepJoined(work);
    return true;
  }
};

struct utf8_text_t {
  using char_type = char;

  // Normalisation of the text before its first NUL, and a terminating NUL;
  // the converter is not involved.  The joined text is the engine's text.
  template <class Places>
  static bool Prepare(const kavri_cwseg_handle_t * /*handle*/, const char *text, uint64_t text_len,
                      const call_site_t &site, engine_text_t &prepared, Places &places) {
    std::vector<char> work =
        Normalized(text, LengthBeforeNul(text, text_len), kEngineTextPadding, site, places.drops);
    const uint64_t length = work.size() + 1;  // counts the terminator
    // The terminator and the padding, within the reserve.
    work.insert(work.end(), kEngineTextPadding, '\0');
    prepared.UseWorkBuffer(std::move(work), length);
    return true;
  }
};

// ===========================================================================
// Words out
// ===========================================================================

// The bytes of a token's word that are text: those before its first NUL.
// friso's length counts every byte that it took for the word's characters,
// and for a sequence cut off by the end of the text those include padding
// NULs; for well-formed text the two are the same.
uint8_t TextLength(const kavri_cwseg_token_t &token) {
  return static_cast<uint8_t>(strnlen(token.word, token.length));
}

// UTF-8 words: the engine's buffer goes to the host as it is.
struct utf8_words_t {
  static constexpr bool kUtf16 = false;  // the engine's raw items are UTF-8
  static bool Emit(const kavri_cwseg_handle_t * /*handle*/, const kavri_cwseg_token_t &token,
                   bool /*own_block*/, void *&word, uint32_t &length, uint64_t & /*reported*/) {
    word = token.word;
    length = TextLength(token);
    return true;
  }
  static void Release(void *&word) {
    std::free(word);
    word = nullptr;
  }
  // The engine counts words by their bytes, so its items are all distinct.
  static constexpr bool MayEqualAnother(const kavri_cwseg_wordfreq_t &) { return false; }
};

// UCS-2 words: converted; the engine's buffer is freed at once, or stays in
// the frequency map's arena.
struct ucs2_words_t {
  static constexpr uint16_t kReplacementCharacter = 0xFFFD;
  // The engine's raw items are converted as kept, and a frequency map keeps
  // the words in its arena.
  static constexpr bool kUtf16 = true;

  // False when the converter refuses the word; `word` then stays NULL.
  // `own_block`: the token's word is a block of its own, freed here.
  static bool Emit(const kavri_cwseg_handle_t *handle, const kavri_cwseg_token_t &token,
                   bool own_block, void *&word, uint32_t &length, uint64_t &reported) {
    uint16_t *converted = nullptr;
    const int32_t result = kavri_cscvt_utf8_to_unicode(handle->conv_ctx, token.word,
                                                       TextLength(token), &converted, &reported);
    if (own_block) std::free(token.word);
    if (result != 0) return false;
    word = converted;
    length = static_cast<uint32_t>(reported);
    return true;
  }
  static void Release(void *&word) { kavri_cscvt_dest_recycle(&word); }

  // Whether the item's word may equal another item's.  Conversion maps
  // distinct well-formed words to distinct words, and a strict context
  // refuses the rest; only a replacing context makes two words one, and
  // then both hold U+FFFD.
  static bool MayEqualAnother(const kavri_cwseg_wordfreq_t &item) {
    const uint16_t *units = static_cast<const uint16_t *>(item.word);
    return std::find(units, units + item.length, kReplacementCharacter) != units + item.length;
  }
};

const kavri_cwseg_token_t &TokenOf(const kavri_cwseg_token_t &token) { return token; }
const kavri_cwseg_token_t &TokenOf(const kavri_cwseg_freq_map_t::value_type &entry) {
  return entry.first;
}

// Fills items[0..] from the records [first, last), moving every word out of
// the engine's records (`own_blocks`: each a block of its own; otherwise in
// a frequency map's arena, converted and left there).  `fill` completes each
// item from its record.  When a word cannot be converted, every word not yet
// moved is freed, the items already filled are released, and the result is
// false.
template <class Words, class It, class Item, class Fill>
bool FillItems(const kavri_cwseg_handle_t *handle, It first, It last, bool own_blocks,
               Item *items, Fill fill) {
  uint64_t reported = 0;  // the converter's length of the latest word
  size_t filled = 0;
  for (It it = first; it != last; ++it, ++filled) {
    Item &item = items[filled];
    item.word = nullptr;
    const kavri_cwseg_token_t &token = TokenOf(*it);
    if (!Words::Emit(handle, token, own_blocks, item.word, item.length, reported)) {
      for (It rest = std::next(it); rest != last && own_blocks; ++rest) {
        std::free(TokenOf(*rest).word);
      }
      for (size_t done = 0; done < filled; ++done) Words::Release(items[done].word);
      return false;
    }
    item.pos = token.pos;
    fill(item, *it);
  }
  return true;
}

template <class Result>
bool ArgumentsRejected(const kavri_cwseg_handle_t *handle, const void *text, uint64_t text_len,
                       Result *const *presult) {
  return handle == nullptr || text == nullptr || text_len == 0 || presult == nullptr ||
         *presult != nullptr;
}

// Merges the items of a filled record whose UCS-2 words are equal, as a
// replacing converter context makes them of distinct ill-formed words: the
// first in the record's order stays where it is, with its word and pos, and
// takes the others' counts; their words are released and the rest close up,
// so the record keeps its order.  max_freq follows; sum_freq is unchanged.
template <class WordsOut>
void MergeEqualWords(kavri_cwseg_wordfreq_list_t &list, const call_site_t &site) {
  kavri_cwseg_wordfreq_t *items = list.items;
  const auto units = [items](uint32_t i) {
    const uint16_t *word = static_cast<const uint16_t *>(items[i].word);
    return std::u16string_view(reinterpret_cast<const char16_t *>(word), items[i].length);
  };
  try {
    std::vector<uint32_t> candidates;
    for (uint32_t i = 0; i < list.count; ++i) {
      if (WordsOut::MayEqualAnother(items[i])) candidates.push_back(i);
    }
    // Equal words side by side, each run in the record's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&units](uint32_t a, uint32_t b) { return units(a) < units(b); });
    std::vector<bool> merged(list.count, false);
    for (size_t first = 0; first < candidates.size();) {
      size_t next = first + 1;
      kavri_cwseg_wordfreq_t &kept = items[candidates[first]];
      for (; next < candidates.size() && units(candidates[next]) == units(candidates[first]);
           ++next) {
        kavri_cwseg_wordfreq_t &twin = items[candidates[next]];
        kept.freq += twin.freq;  // modulo 2^32, like sum_freq
        WordsOut::Release(twin.word);
        merged[candidates[next]] = true;
      }
      first = next;
    }
    uint32_t count = 0;
    list.max_freq = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
      if (merged[i]) continue;
      items[count] = items[i];
      if (items[count].freq > list.max_freq) list.max_freq = items[count].freq;
      ++count;
    }
    list.count = count;
  } catch (const std::bad_alloc &) {
    ReportOutOfMemory(kUnitExports, site.function, site.items);
  }
}

// ===========================================================================
// The two roads
// ===========================================================================

// Whether the host's text is in the other byte order (a UCS-2 text that
// starts with a swapped byte-order mark).
bool IsSwapped(const uint16_t *text) { return text[0] == ucs2_text_t::kSwappedByteOrderMark; }
bool IsSwapped(const char * /*text*/) { return false; }

// What an item of an in-order result keeps of the preparation: nothing for
// a raw item, the host's places for a span.
template <class Item, class CharT>
struct places_of_t;
template <class CharT>
struct places_of_t<kavri_cwseg_rawword_t, CharT> {
  using type = no_places_t;
};
template <class CharT>
struct places_of_t<kavri_cwseg_span_t, CharT> {
  using type = host_places_t<CharT>;
};

// The engine's raw items handed over in an item array of their own size;
// -1 when the converter refused a word or no word was kept (the raw items
// then free their words).
int32_t HandOverRawItems(kavri_cwseg_raw_items_t &raw, const call_site_t &site,
                         kavri_cwseg_rawword_t **pitems, uint64_t *pcount) {
  if (raw.Refused() || raw.empty()) return -1;
  const size_t count = raw.size();
  malloc_ptr<kavri_cwseg_rawword_t> items =
      AllocateOrDie<kavri_cwseg_rawword_t>(count, false, site.function, site.items);
  std::memcpy(items.get(), raw.data(), count * sizeof(kavri_cwseg_rawword_t));
  raw.TakenOver();
  *pitems = items.release();
  *pcount = count;
  return 0;
}

// Every kept word in text order: the raw calls, and the span calls, which
// also say where each word stands in the host's text.  A raw call takes the
// words as the engine keeps them for the host (UCS-2 words converted
// straight from the engine's text) where the engine makes such items, and
// its records otherwise.
template <class TextIn, class WordsOut, class Item>
int32_t SegmentInOrder(const call_site_t &site, kavri_cwseg_handle_t *handle,
                       const kavri_cwseg_options_t *options, const typename TextIn::char_type *text,
                       uint64_t text_len, Item **pitems, uint64_t *pcount) {
  if (ArgumentsRejected(handle, text, text_len, pitems) || pcount == nullptr) {
    return -1;
  }
  using places_t = typename places_of_t<Item, typename TextIn::char_type>::type;
  constexpr bool kRaw = std::is_same_v<places_t, no_places_t>;
  places_t places;
  if constexpr (!kRaw) places.SetHost(text, IsSwapped(text));
  kavri_cwseg_raw_items_t raw(WordsOut::kUtf16, handle->conv_ctx);
  bool made_raw = false;
  kavri_cwseg_token_seq_ptr tokens;
  {
    engine_text_t prepared;
    if (!TextIn::Prepare(handle, text, text_len, site, prepared, places)) return -1;
    if constexpr (kRaw) {
      made_raw = handle->mgr->RawItems(options, prepared.text(), prepared.length(), raw);
    }
    if (!made_raw) {
      tokens = handle->mgr->RawSegmenting(options, prepared.text(), prepared.length());
      if (tokens) {
        places.Map(prepared.text(), strnlen(prepared.text(), prepared.length()), *tokens, site);
      }
    }
  }
  if constexpr (kRaw) {
    if (made_raw) return HandOverRawItems(raw, site, pitems, pcount);
  }
  if (!tokens) return -1;

  const size_t count = tokens->size();
  malloc_ptr<Item> items = AllocateOrDie<Item>(count, false, site.function, site.items);
  if (!FillItems<WordsOut>(
          handle, tokens->begin(), tokens->end(), true, items.get(),
          [&places](Item &item, const kavri_cwseg_token_t &) { places.Fill(item); })) {
    return -1;
  }
  *pitems = items.release();
  *pcount = count;
  return 0;
}

template <class TextIn, class WordsOut>
int32_t SegmentFrequencies(const call_site_t &site, kavri_cwseg_handle_t *handle,
                           const kavri_cwseg_options_t *options,
                           const typename TextIn::char_type *text, uint64_t text_len,
                           kavri_cwseg_wordfreq_list_t **result) {
  if (ArgumentsRejected(handle, text, text_len, result)) return -1;
  // The engine counts into this map where it can, and its words, when they
  // are converted before they go out, stay in its arena; otherwise it makes
  // a map of its own.
  kavri_cwseg_freq_map_t counted(WordsOut::kUtf16);
  kavri_cwseg_freq_map_ptr made;
  {
    engine_text_t prepared;
    no_places_t places;
    if (!TextIn::Prepare(handle, text, text_len, site, prepared, places)) return -1;
    if (!handle->mgr->CountInto(options, prepared.text(), prepared.length(), counted)) {
      made = handle->mgr->Segmenting(options, prepared.text(), prepared.length());
      if (!made) return -1;
    }
  }
  const kavri_cwseg_freq_map_t *map = made ? made.get() : &counted;
  const bool own_blocks = !map->WordsInArena();
  // More distinct words than the record can count: refused, not truncated.
  if (map->size() > std::numeric_limits<uint32_t>::max()) {
    if (own_blocks) {
      for (const auto &entry : *map) std::free(entry.first.word);
    }
    return -1;
  }

  malloc_ptr<kavri_cwseg_wordfreq_list_t> record =
      AllocateOrDie<kavri_cwseg_wordfreq_list_t>(1, true, site.function, site.record);
  malloc_ptr<kavri_cwseg_wordfreq_t> items;
  const uint32_t count = static_cast<uint32_t>(map->size());
  if (count != 0) {
    items = AllocateOrDie<kavri_cwseg_wordfreq_t>(count, false, site.function, site.items);
  }
  kavri_cwseg_wordfreq_list_t &list = *record;
  list.count = count;
  uint32_t may_repeat = 0;  // items whose word may equal another's
  const bool filled =
      FillItems<WordsOut>(handle, map->begin(), map->end(), own_blocks, items.get(),
                          [&list, &may_repeat](kavri_cwseg_wordfreq_t &item,
                                               const kavri_cwseg_freq_map_t::value_type &entry) {
                            item.freq = entry.second;
                            if (item.freq > list.max_freq) list.max_freq = item.freq;
                            list.sum_freq += item.freq;  // wraps modulo 2^32
                            may_repeat += WordsOut::MayEqualAnother(item);
                          });
  if (!filled) return -1;
  list.items = items.release();
  if (may_repeat > 1) MergeEqualWords<WordsOut>(list, site);
  *result = record.release();
  return 0;
}

template <class WordsOut, class Item>
int32_t RecycleInOrder(Item **pitems, uint64_t count) {
  if (pitems == nullptr || *pitems == nullptr) return 0;
  Item *items = *pitems;
  for (uint64_t i = 0; i < count; ++i) {
    if (items[i].word != nullptr) WordsOut::Release(items[i].word);
  }
  std::free(items);
  *pitems = nullptr;
  return 0;
}

template <class WordsOut>
int32_t RecycleFrequencies(kavri_cwseg_wordfreq_list_t **result) {
  if (result == nullptr || *result == nullptr) return 0;
  kavri_cwseg_wordfreq_list_t *list = *result;
  if (list->items != nullptr) {
    for (uint32_t i = 0; i < list->count; ++i) {
      if (list->items[i].word != nullptr) WordsOut::Release(list->items[i].word);
    }
    std::free(list->items);
  }
  std::free(list);
  *result = nullptr;
  return 0;
}

}  // namespace

// ===========================================================================
// Exported functions
// ===========================================================================

extern "C" {

int32_t kavri_cwseg_init(const char *ini_dir, void *conv_ctx, kavri_cwseg_handle_t **phandle) {
  if (phandle == nullptr || *phandle != nullptr) return -1;
  malloc_ptr<kavri_cwseg_handle_t> handle =
      AllocateOrDie<kavri_cwseg_handle_t>(1, true, kInitFunction, 67);
  handle->conv_ctx = conv_ctx;
  handle->mgr = ObtainReadyManager(ini_dir);
  if (handle->mgr == nullptr) return -1;
  *phandle = handle.release();
  return 0;
}

int32_t kavri_cwseg_destroy(kavri_cwseg_handle_t **phandle) {
  if (phandle == nullptr || *phandle == nullptr) return 0;
  std::free(*phandle);
  *phandle = nullptr;
  return 0;
}

int32_t kavri_cwseg_engine_name(const kavri_cwseg_handle_t *handle, const char **name) {
  if (handle == nullptr || name == nullptr) return -1;
  *name = handle->mgr->EngineName();
  return 0;
}

int32_t kavri_cwseg_compile_lexicon(const char *ini_dir, const char *file) {
  if (ini_dir == nullptr) return -1;
  return kavri_cwseg_algimpl_mgr_t::CompileLexicon(ini_dir, file);
}

int32_t kavri_cwseg_reload(kavri_cwseg_handle_t *handle, const char *ini_dir) {
  if (handle == nullptr || ini_dir == nullptr) return -1;
  return handle->mgr->Reload(ini_dir) ? 0 : -1;
}

// Raw calls: each names its own out-of-memory lines.

int32_t kavri_cwseg_seg_ucs2_raw(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
                                 const uint16_t *text, uint64_t text_len,
                                 kavri_cwseg_rawword_t **pitems, uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_ucs2_raw", 215, 0, 252};
  return SegmentInOrder<ucs2_text_t, ucs2_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

int32_t kavri_cwseg_seg_ucs2_to_utf8_raw(kavri_cwseg_handle_t *handle,
                                         const kavri_cwseg_options_t *options, const uint16_t *text,
                                         uint64_t text_len, kavri_cwseg_rawword_t **pitems,
                                         uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_ucs2_to_utf8_raw", 400, 0, 437};
  return SegmentInOrder<ucs2_text_t, utf8_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

int32_t kavri_cwseg_seg_utf8_raw(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
                                 const char *text, uint64_t text_len,
                                 kavri_cwseg_rawword_t **pitems, uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_utf8_raw", 596, 0, 596};
  return SegmentInOrder<utf8_text_t, utf8_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

int32_t kavri_cwseg_seg_utf8_2_ucs2_raw(kavri_cwseg_handle_t *handle,
                                        const kavri_cwseg_options_t *options, const char *text,
                                        uint64_t text_len, kavri_cwseg_rawword_t **pitems,
                                        uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_utf8_2_ucs2_raw", 757, 0, 757};
  return SegmentInOrder<utf8_text_t, ucs2_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

// Span calls: the raw calls' lines, under their own names.

int32_t kavri_cwseg_seg_ucs2_spans(kavri_cwseg_handle_t *handle,
                                   const kavri_cwseg_options_t *options, const uint16_t *text,
                                   uint64_t text_len, kavri_cwseg_span_t **pitems,
                                   uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_ucs2_spans", 215, 0, 252};
  return SegmentInOrder<ucs2_text_t, ucs2_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

int32_t kavri_cwseg_seg_ucs2_to_utf8_spans(kavri_cwseg_handle_t *handle,
                                           const kavri_cwseg_options_t *options,
                                           const uint16_t *text, uint64_t text_len,
                                           kavri_cwseg_span_t **pitems, uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_ucs2_to_utf8_spans", 400, 0, 437};
  return SegmentInOrder<ucs2_text_t, utf8_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

int32_t kavri_cwseg_seg_utf8_spans(kavri_cwseg_handle_t *handle,
                                   const kavri_cwseg_options_t *options, const char *text,
                                   uint64_t text_len, kavri_cwseg_span_t **pitems,
                                   uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_utf8_spans", 596, 0, 596};
  return SegmentInOrder<utf8_text_t, utf8_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

int32_t kavri_cwseg_seg_utf8_2_ucs2_spans(kavri_cwseg_handle_t *handle,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len, kavri_cwseg_span_t **pitems,
                                          uint64_t *pcount) {
  static constexpr call_site_t site{"kavri_cwseg_seg_utf8_2_ucs2_spans", 757, 0, 757};
  return SegmentInOrder<utf8_text_t, ucs2_words_t>(site, handle, options, text, text_len, pitems,
                                                   pcount);
}

// Word-frequency calls.

int32_t kavri_cwseg_seg(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
                        const uint16_t *text, uint64_t text_len,
                        kavri_cwseg_wordfreq_list_t **result) {
  static constexpr call_site_t site{"kavri_cwseg_seg", 113, 148, 153};
  return SegmentFrequencies<ucs2_text_t, ucs2_words_t>(site, handle, options, text, text_len,
                                                       result);
}

int32_t kavri_cwseg_seg_ucs2(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
                             const uint16_t *text, uint64_t text_len,
                             kavri_cwseg_wordfreq_list_t **result) {
  return kavri_cwseg_seg(handle, options, text, text_len, result);
}

int32_t kavri_cwseg_seg_ucs2_to_utf8(kavri_cwseg_handle_t *handle,
                                     const kavri_cwseg_options_t *options, const uint16_t *text,
                                     uint64_t text_len, kavri_cwseg_wordfreq_list_t **result) {
  static constexpr call_site_t site{"kavri_cwseg_seg_ucs2_to_utf8", 300, 335, 340};
  return SegmentFrequencies<ucs2_text_t, utf8_words_t>(site, handle, options, text, text_len,
                                                       result);
}

int32_t kavri_cwseg_seg_utf8(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
                             const char *text, uint64_t text_len,
                             kavri_cwseg_wordfreq_list_t **result) {
  static constexpr call_site_t site{"kavri_cwseg_seg_utf8", 508, 508, 513};
  return SegmentFrequencies<utf8_text_t, utf8_words_t>(site, handle, options, text, text_len,
                                                       result);
}

int32_t kavri_cwseg_seg_utf8_2_ucs2(kavri_cwseg_handle_t *handle,
                                    const kavri_cwseg_options_t *options, const char *text,
                                    uint64_t text_len, kavri_cwseg_wordfreq_list_t **result) {
  static constexpr call_site_t site{"kavri_cwseg_seg_utf8_2_ucs2", 669, 669, 674};
  return SegmentFrequencies<utf8_text_t, ucs2_words_t>(site, handle, options, text, text_len,
                                                       result);
}

// Release calls.

int32_t kavri_cwseg_recycle_raw(kavri_cwseg_rawword_t **pitems, uint64_t count) {
  return RecycleInOrder<ucs2_words_t>(pitems, count);
}

int32_t kavri_cwseg_recycle_utf8_raw(kavri_cwseg_rawword_t **pitems, uint64_t count) {
  return RecycleInOrder<utf8_words_t>(pitems, count);
}

int32_t kavri_cwseg_recycle_spans(kavri_cwseg_span_t **pitems, uint64_t count) {
  return RecycleInOrder<ucs2_words_t>(pitems, count);
}

int32_t kavri_cwseg_recycle_utf8_spans(kavri_cwseg_span_t **pitems, uint64_t count) {
  return RecycleInOrder<utf8_words_t>(pitems, count);
}

int32_t kavri_cwseg_recycle(kavri_cwseg_wordfreq_list_t **result) {
  return RecycleFrequencies<ucs2_words_t>(result);
}

int32_t kavri_cwseg_recycle_utf8(kavri_cwseg_wordfreq_list_t **result) {
  return RecycleFrequencies<utf8_words_t>(result);
}

}  // extern "C"
