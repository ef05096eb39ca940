// What the engine tests share: the process-wide engine, owners that free a
// container together with the word buffers it holds, plain copies of its
// records for comparing, the bare friso loop and heap accounting.
#ifndef KAVRI_TESTS_ENGINE_TEST_SUPPORT_H
#define KAVRI_TESTS_ENGINE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/kavri_cwseg_manager.h"

namespace engine_test {

// The engine of this test process, built from the default friso.ini on first
// use and kept until the process ends.
inline const kavri_cwseg_algimpl_mgr_t &Manager() {
  static const kavri_cwseg_algimpl_mgr_t *mgr =
      kavri_singleton_t<kavri_cwseg_algimpl_mgr_t>::GetInstance(KAVRI_CONF_DIR);
  if (mgr == nullptr || !mgr->IsReady()) {
    std::fprintf(stderr, "engine not ready with %s\n", KAVRI_CONF_DIR);
    std::abort();
  }
  return *mgr;
}

// The friso singleton behind the manager.
inline const kavri_friso_init_t &FrisoInit() {
  Manager();
  return *kavri_singleton_t<kavri_friso_init_t>::GetInstance(nullptr);
}

// ---------------------------------------------------------------------------
// Owners: a returned container and every word buffer in it.
// ---------------------------------------------------------------------------

struct seq_with_words_deleter_t {
  void operator()(kavri_cwseg_token_seq_t *sequence) const {
    for (const kavri_cwseg_token_t &token : *sequence) std::free(token.word);
    delete sequence;
  }
};
struct map_with_words_deleter_t {
  void operator()(kavri_cwseg_freq_map_t *map) const {
    for (const auto &entry : *map) std::free(entry.first.word);
    delete map;
  }
};
using owned_seq_t = std::unique_ptr<kavri_cwseg_token_seq_t, seq_with_words_deleter_t>;
using owned_map_t = std::unique_ptr<kavri_cwseg_freq_map_t, map_with_words_deleter_t>;

inline owned_seq_t Own(kavri_cwseg_token_seq_ptr sequence) {
  return owned_seq_t(sequence.release());
}
inline owned_map_t Own(kavri_cwseg_freq_map_ptr map) { return owned_map_t(map.release()); }

// ---------------------------------------------------------------------------
// Plain copies of records, for comparing and printing.
// ---------------------------------------------------------------------------

// One word: its bytes up to the record's NUL, its length and pos.
struct word_t {
  std::string text;
  unsigned length = 0;
  unsigned pos = 0;

  friend bool operator==(const word_t &a, const word_t &b) {
    return a.text == b.text && a.length == b.length && a.pos == b.pos;
  }
  friend std::ostream &operator<<(std::ostream &out, const word_t &w) {
    return out << '"' << w.text << "\"/" << w.length << "/" << w.pos;
  }
};

// One frequency entry.
struct entry_t {
  word_t key;
  uint32_t count = 0;

  friend bool operator==(const entry_t &a, const entry_t &b) {
    return a.key == b.key && a.count == b.count;
  }
  friend std::ostream &operator<<(std::ostream &out, const entry_t &e) {
    return out << e.key << " x" << e.count;
  }
};

inline word_t WordOf(const kavri_cwseg_token_t &token) {
  return {std::string(token.word), token.length, token.pos};
}

// The records of a sequence in order; empty for NULL.
inline std::vector<word_t> Words(const kavri_cwseg_token_seq_t *sequence) {
  std::vector<word_t> words;
  if (sequence == nullptr) return words;
  for (const kavri_cwseg_token_t &token : *sequence) words.push_back(WordOf(token));
  return words;
}

// The entries of a map in its order.
inline std::vector<entry_t> Entries(const kavri_cwseg_freq_map_t &map) {
  std::vector<entry_t> entries;
  for (const auto &[token, count] : map) entries.push_back({WordOf(token), count});
  return entries;
}

// Byte order with every byte taken as unsigned, written out rather than
// borrowed from strcmp so that it checks the engine's order independently.
inline bool UnsignedLess(const std::string &a, const std::string &b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// ---------------------------------------------------------------------------
// The bare friso loop: what friso itself produces for a text.
// ---------------------------------------------------------------------------

struct task_deleter_t {
  void operator()(friso_task_entry *task) const { friso_free_task(task); }
};

inline std::vector<word_t> BareFriso(const char *text) {
  const kavri_friso_init_t &friso_init = FrisoInit();
  std::unique_ptr<friso_task_entry, task_deleter_t> task(friso_new_task());
  friso_set_text(task.get(), const_cast<char *>(text));
  std::vector<word_t> words;
  friso_config_t config = friso_init.Config();
  while (config->next_token(friso_init.Friso(), config, task.get()) != nullptr) {
    const friso_token_entry &token = *task->token;
    words.push_back({token.word, token.length, static_cast<unsigned char>(token.pos)});
  }
  return words;
}

// ---------------------------------------------------------------------------
// Heap accounting
// ---------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define KAVRI_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRI_TEST_ASAN 1
#endif
#endif

// Bytes in use on the C heap.  Where the runtime cannot tell (or a sanitizer
// owns the heap and its leak checker takes over) this stays 0.
inline size_t HeapInUse() {
#if defined(__GLIBC__) && !defined(KAVRI_TEST_ASAN)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return 0;
#endif
}

// Heap growth per run of `body` over many runs, after one run to warm up.
// The runtime's per-thread caches count as in use, so one run alone can show
// a few stray bytes; a block left behind by every run shows as at least the
// smallest heap chunk (32 bytes) per run.
template <class Body>
double HeapGrowthPerRun(Body body) {
  constexpr int kRuns = 500;
  body();
  const size_t before = HeapInUse();
  for (int i = 0; i < kRuns; ++i) body();
  const size_t after = HeapInUse();
  return after > before ? static_cast<double>(after - before) / kRuns : 0.0;
}
constexpr double kNoLeakPerRun = 8.0;

}  // namespace engine_test

#endif  // KAVRI_TESTS_ENGINE_TEST_SUPPORT_H
