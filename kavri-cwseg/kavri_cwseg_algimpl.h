// The segmentation engine: one process-wide manager that owns the friso
// algorithm object and refers to the friso singleton, which holds the friso
// instance and its configuration.  Everything here is internal to the
// library; the host reaches it only through kavri_cwseg.h.
//
// Ownership at a glance:
//   kavri_singleton_t<T>       owns the one T of the process (instance pointer)
//   kavri_cwseg_algimpl_mgr_t  owns the holder, which owns the algorithm object
//   kavri_friso_init_t         owns the friso instance and configuration
//   token records              never own their word; the container that holds
//                              them does, until the caller takes the words over
#ifndef KAVRI_CWSEG_ALGIMPL_H
#define KAVRI_CWSEG_ALGIMPL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <vector>

extern "C" {
#include <friso.h>
}

#include "kavri_cwseg.h"
#include "kavri_cwseg_node_arena.h"
#include "kavri_mutex.h"

// ---------------------------------------------------------------------------
// Process-wide object template
// ---------------------------------------------------------------------------

// Keeps the one T of the process.  Creation and release are serialised on
// T's own lock; the instance pointer is also read without the lock (acquire)
// and written only under it (release).  T is built by T(const char *ini_dir).
template <class T>
class kavri_singleton_t {
 public:
  virtual ~kavri_singleton_t() = default;

  // The instance, created with ini_dir when there is none; ini_dir plays no
  // part otherwise.  NULL when T cannot be allocated, or when the lock cannot
  // be taken; the caller reports that as out of memory.
  static T *GetInstance(const char *ini_dir) {
    if (T *existing = instance_.load(std::memory_order_acquire)) return existing;
    kavri_mutex_guard_t guard(Lock());
    if (!guard.Locked()) return nullptr;
    T *current = instance_.load(std::memory_order_relaxed);
    if (current == nullptr) {
      current = new (std::nothrow) T(ini_dir);  // owned through instance_
      instance_.store(current, std::memory_order_release);
    }
    return current;
  }

  // Destroys the instance, if any.  When the lock cannot be taken the
  // instance is left in place rather than destroyed unprotected.
  static void Release() {
    if (instance_.load(std::memory_order_acquire) == nullptr) return;
    kavri_mutex_guard_t guard(Lock());
    if (!guard.Locked()) return;
    if (T *current = instance_.load(std::memory_order_relaxed)) {
      delete current;
      instance_.store(nullptr, std::memory_order_release);
    }
  }

  // Whether the instance exists.  Without the lock this falls back to the
  // atomic read, which is exact for every caller that holds no lock.
  static bool Exists() {
    kavri_mutex_guard_t guard(Lock());
    return instance_.load(guard.Locked() ? std::memory_order_relaxed : std::memory_order_acquire) !=
           nullptr;
  }

 protected:
  kavri_singleton_t() = default;

 private:
  // Never destroyed, so that it lives as long as the process: an
  // out-of-memory exit runs the destructors of statics while it is held.
  static kavri_mutex_t &Lock() {
    alignas(kavri_mutex_t) static unsigned char storage[sizeof(kavri_mutex_t)];
    static kavri_mutex_t *const lock = ::new (storage) kavri_mutex_t;
    return *lock;
  }
  static inline std::atomic<T *> instance_{nullptr};
};

// ---------------------------------------------------------------------------
// Token records and their containers
// ---------------------------------------------------------------------------

// One kept word.  A plain value: copying copies the pointer, and destroying a
// record never frees the word.  The word is `length` bytes of UTF-8 and a NUL,
// in a heap block that `free` releases.
struct kavri_cwseg_token_t {
  char *word = nullptr;
  uint8_t length = 0;
  uint8_t pos = 0;
};

// A word's text where friso left it: `size` bytes, none of them NUL, with
// no NUL required after them.
struct kavri_cwseg_word_view_t {
  const char *bytes = nullptr;
  size_t size = 0;
};

// Byte order of a NUL-terminated text against another, or against a view
// taken as a text of its bytes: negative, zero or positive as strcmp.  No
// byte past either text's end is read.
inline int kavri_cwseg_text_order(const char *a, const char *b) noexcept {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return static_cast<int>(*x) - static_cast<int>(*y);
}
inline int kavri_cwseg_text_order(const char *a, kavri_cwseg_word_view_t b) noexcept {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b.bytes);
  // Equal bytes so far are not NUL, since the view holds none.
  for (size_t i = 0; i < b.size; ++i) {
    if (x[i] != y[i]) return static_cast<int>(x[i]) - static_cast<int>(y[i]);
  }
  return x[b.size];
}

// Orders records by word text alone, byte by byte as unsigned values, a text
// before every longer text that it begins.  Views order among them as the
// records that would be made of them.
struct kavri_cwseg_token_less_t {
  using is_transparent = void;

  bool operator()(const kavri_cwseg_token_t &a, const kavri_cwseg_token_t &b) const noexcept {
    return kavri_cwseg_text_order(a.word, b.word) < 0;
  }
  bool operator()(const kavri_cwseg_token_t &a, kavri_cwseg_word_view_t b) const noexcept {
    return kavri_cwseg_text_order(a.word, b) < 0;
  }
  bool operator()(kavri_cwseg_word_view_t a, const kavri_cwseg_token_t &b) const noexcept {
    return kavri_cwseg_text_order(b.word, a) > 0;
  }
};

// Every kept word in the order friso produced it.  Owns the words of its
// records until the caller takes them over; deleting it frees no word.
using kavri_cwseg_token_seq_t = std::vector<kavri_cwseg_token_t>;
// The arena of a frequency map, a base of its own so that it is built before
// the tree and outlives it.
struct kavri_cwseg_freq_map_arena_t {
  kavri_cwseg_node_arena_t node_arena;
};
using kavri_cwseg_freq_tree_t =
    std::map<kavri_cwseg_token_t, uint32_t, kavri_cwseg_token_less_t,
             kavri_cwseg_node_allocator_t<std::pair<const kavri_cwseg_token_t, uint32_t>>>;
// Every distinct kept word, keyed by its first occurrence, with its count.
// Owns the words of its keys like the sequence does.  Its nodes live in its
// own arena, so it is neither copied nor moved.
class kavri_cwseg_freq_map_t : private kavri_cwseg_freq_map_arena_t,
                               public kavri_cwseg_freq_tree_t {
 public:
  kavri_cwseg_freq_map_t()
      : kavri_cwseg_freq_tree_t(kavri_cwseg_token_less_t(), allocator_type(node_arena)) {}
  kavri_cwseg_freq_map_t(const kavri_cwseg_freq_map_t &) = delete;
  kavri_cwseg_freq_map_t &operator=(const kavri_cwseg_freq_map_t &) = delete;
};

using kavri_cwseg_token_seq_ptr = std::unique_ptr<kavri_cwseg_token_seq_t>;
using kavri_cwseg_freq_map_ptr = std::unique_ptr<kavri_cwseg_freq_map_t>;

// Word-class tests over a NUL-terminated text, with the runtime's
// classification under the current locale.  The empty text passes all three.
bool kavri_cwseg_is_all_digits(const char *text) noexcept;  // isdigit or '.'
bool kavri_cwseg_is_all_alpha(const char *text) noexcept;   // isalpha
bool kavri_cwseg_is_all_alnum(const char *text) noexcept;   // isalnum or '.'

// The filter step: true when the options drop the word.  NULL options drop
// nothing.
bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options, const char *word) noexcept;
// The same for a word's text in place.
bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options,
                              kavri_cwseg_word_view_t word) noexcept;

// ---------------------------------------------------------------------------
// Storing kept words, shared by the algorithms
// ---------------------------------------------------------------------------

// Where one operation of an algorithm reports an exhausted heap.
struct kavri_cwseg_oom_lines_t {
  const char *unit;  // the unit path that the report names
  const char *function;
  int container;  // the container, or its growth
  int task;       // the algorithm's working state
  int word;       // a word buffer
};

// A record that owns a copy of `text`: the text, then NULs up to and
// including byte `length` (at least the text's size).  Reports an exhausted
// heap at lines.word.
kavri_cwseg_token_t kavri_cwseg_make_token(kavri_cwseg_word_view_t text, uint8_t length,
                                           uint8_t pos, const kavri_cwseg_oom_lines_t &lines);

// Appends a kept word to a sequence, or counts it in a frequency map: a
// repeat only counts, and only a first occurrence is copied.  Growth of the
// container throws std::bad_alloc.
void kavri_cwseg_store_word(kavri_cwseg_token_seq_t &sequence, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, const kavri_cwseg_oom_lines_t &lines);
void kavri_cwseg_store_word(kavri_cwseg_freq_map_t &map, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, const kavri_cwseg_oom_lines_t &lines);

// ---------------------------------------------------------------------------
// friso singleton
// ---------------------------------------------------------------------------

// The friso instance and configuration of the process, loaded once from
// "<ini_dir>friso.ini" (on Windows with '/' for every '\', since friso
// finds the folder of a relative lex_dir by the last '/').  Not ready when
// the file did not load, when its lexicon holds no word, or when the path
// does not fit; it then stays in place and is never loaded again.
class kavri_friso_init_t : public kavri_singleton_t<kavri_friso_init_t> {
 public:
  // The path buffer holds the directory, "friso.ini" and a NUL.
  static constexpr size_t kPathCapacity = 1024;

  explicit kavri_friso_init_t(const char *ini_dir);
  ~kavri_friso_init_t() override;

  bool IsReady() const noexcept { return ready; }
  friso_t Friso() const noexcept { return friso; }
  friso_config_t Config() const noexcept { return config; }

 private:
  bool ready = false;
  friso_t friso = nullptr;          // owned; friso_free
  friso_config_t config = nullptr;  // owned; plain free
};

// ---------------------------------------------------------------------------
// Algorithm interface and the friso algorithm
// ---------------------------------------------------------------------------

// A segmentation algorithm.  Stateless implementations serve any number of
// concurrent calls.  `text` is NUL-terminated UTF-8; `text_len` travels with
// it and is not read.
class kavri_cwseg_algimpl_interface_t {
 public:
  virtual ~kavri_cwseg_algimpl_interface_t() = default;
  // Same as Segmenting.
  virtual kavri_cwseg_freq_map_ptr Segment(const kavri_friso_init_t *friso_init,
                                           const kavri_cwseg_options_t *options, const char *text,
                                           uint64_t text_len) const = 0;
  // Each distinct kept word with its count; never NULL, possibly empty.
  virtual kavri_cwseg_freq_map_ptr Segmenting(const kavri_friso_init_t *friso_init,
                                              const kavri_cwseg_options_t *options,
                                              const char *text, uint64_t text_len) const = 0;
  // Same as RawSegmenting.
  virtual kavri_cwseg_token_seq_ptr RawSegment(const kavri_friso_init_t *friso_init,
                                               const kavri_cwseg_options_t *options,
                                               const char *text, uint64_t text_len) const = 0;
  // Every kept word in text order; NULL when no word is kept.
  virtual kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                                  const kavri_cwseg_options_t *options,
                                                  const char *text, uint64_t text_len) const = 0;
};

class kavri_cwseg_algimpl_friso_t final : public kavri_cwseg_algimpl_interface_t {
 public:
  kavri_cwseg_freq_map_ptr Segment(const kavri_friso_init_t *friso_init,
                                   const kavri_cwseg_options_t *options, const char *text,
                                   uint64_t text_len) const override;
  kavri_cwseg_freq_map_ptr Segmenting(const kavri_friso_init_t *friso_init,
                                      const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const override;
  kavri_cwseg_token_seq_ptr RawSegment(const kavri_friso_init_t *friso_init,
                                       const kavri_cwseg_options_t *options, const char *text,
                                       uint64_t text_len) const override;
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const override;
};

// Single owner of one algorithm object.  Forwards to it, or returns NULL when
// it holds none.
class kavri_cwseg_algimpl_holder_t {
 public:
  explicit kavri_cwseg_algimpl_holder_t(std::unique_ptr<kavri_cwseg_algimpl_interface_t> owned)
      : impl(std::move(owned)) {}

  kavri_cwseg_freq_map_ptr Segmenting(const kavri_friso_init_t *friso_init,
                                      const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const {
    return impl ? impl->Segmenting(friso_init, options, text, text_len) : nullptr;
  }
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const {
    return impl ? impl->RawSegmenting(friso_init, options, text, text_len) : nullptr;
  }

 private:
  std::unique_ptr<kavri_cwseg_algimpl_interface_t> impl;
};

// ---------------------------------------------------------------------------
// Engine manager
// ---------------------------------------------------------------------------

// The root of the engine.  Ready when the friso singleton loaded; a ready
// manager is never released and serves segmentation without a lock.
class kavri_cwseg_algimpl_mgr_t : public kavri_singleton_t<kavri_cwseg_algimpl_mgr_t> {
 public:
  explicit kavri_cwseg_algimpl_mgr_t(const char *ini_dir);
  ~kavri_cwseg_algimpl_mgr_t() override;

  bool IsReady() const noexcept { return ready; }
  // Compiles the configuration in `ini_dir` with a friso instance of its
  // own and writes its compiled lexicon file; kavri_cwseg_compile_lexicon's
  // contract and results.
  static int CompileLexicon(const char *ini_dir, const char *file);
  // Which algorithm serves the calls, as `cwseg --version` shows it: "fast",
  // "friso", or "friso (kavri.engine = fast, but <setting>)" when friso.ini
  // asks for the fast engine with a setting that it does not cover.  Lives
  // as long as the manager.
  const char *EngineName() const noexcept { return engine_name; }

  kavri_cwseg_freq_map_ptr Segmenting(const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const {
    return impl->Segmenting(friso_init, options, text, text_len);
  }
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const {
    return impl->RawSegmenting(friso_init, options, text, text_len);
  }

 private:
  bool ready = true;
  char engine_name[96] = "friso";
  kavri_friso_init_t *friso_init = nullptr;  // the singleton, when ready; not owned
  std::unique_ptr<kavri_cwseg_algimpl_holder_t> impl;
};

#endif  // KAVRI_CWSEG_ALGIMPL_H
