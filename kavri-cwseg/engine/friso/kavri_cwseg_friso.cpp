// The friso engine: the friso singleton with its checks of friso.ini, and
// the friso algorithm.
#include "engine/friso/kavri_cwseg_friso.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/friso/kavri_friso_limits.h"
#include "engine/friso/kavri_friso_path.h"
#include "kavri_cwseg_oom.h"

using kavri::kUnitAlgimpl;
using kavri::ReportOutOfMemory;

// ---------------------------------------------------------------------------
// kavri_friso_init_t
// ---------------------------------------------------------------------------

namespace {
constexpr char kFrisoInitFunction[] = "kavri_friso_init_t::kavri_friso_init_t";
constexpr char kIniFileName[] = "friso.ini";
}  // namespace

kavri_friso_init_t::kavri_friso_init_t(const char *ini_dir) {
  friso = friso_new();
  if (friso == nullptr) ReportOutOfMemory(kUnitAlgimpl, kFrisoInitFunction, 90);
  config = friso_new_config();
  if (config == nullptr) ReportOutOfMemory(kUnitAlgimpl, kFrisoInitFunction, 92);

  // A directory that does not fit is refused: cutting it would name another file.
  char path[kPathCapacity] = {};
  const int written = std::snprintf(path, sizeof path, "%s%s", ini_dir, kIniFileName);
  if (written < 0 || static_cast<size_t>(written) >= sizeof path) return;
  kavri_friso_path_separators(path);
  // Files that would overrun friso's stack buffers are never given to it.
  if (!kavri_friso_config_fits(path)) return;
  // friso reports a configuration whose lexicon it could not find (a wrong
  // lex_dir, a list or files with CR line ends) as loaded, with a warning
  // only; such an instance cuts every character apart, so it is not ready.
  ready = friso_init_from_ifile(friso, config, path) == 1 && friso_all_dic_size(friso->dic) > 0;
}

kavri_friso_init_t::~kavri_friso_init_t() {
  // friso allocates its configuration as one plain heap block.
  if (config != nullptr) std::free(config);
  if (friso != nullptr) friso_free(friso);
}
// ---------------------------------------------------------------------------
// kavri_cwseg_algimpl_friso_t
// ---------------------------------------------------------------------------

namespace {

using oom_lines_t = kavri_cwseg_oom_lines_t;

constexpr oom_lines_t kSegmentingLines{kUnitAlgimpl, "kavri_cwseg_algimpl_friso_t::Segmenting", 111,
                                       115, 121};
constexpr oom_lines_t kRawSegmentingLines{
    kUnitAlgimpl, "kavri_cwseg_algimpl_friso_t::RawSegmenting", 169, 173, 179};

struct friso_task_deleter_t {
  void operator()(friso_task_entry *task) const { friso_free_task(task); }
};
using friso_task_ptr = std::unique_ptr<friso_task_entry, friso_task_deleter_t>;

// friso copies each character into the 7-byte `buffer` at the end of its
// task, as many bytes as the first byte has leading one bits, and a NUL after
// them.  A 0xFF byte (ill-formed UTF-8) makes that 8 bytes and a NUL, one past
// the task's block.  The task is one plain heap block that friso_free_task
// frees whole, so it is grown to keep those writes, and the strlen that reads
// them back, inside it.
constexpr size_t kTaskHeadroom = 8;

// friso's token keeps its word in a 64-byte array, but a number of 61 or more
// digits with a unit character after it ("666...6年") makes a word of up to 66
// bytes, written with its NUL past the token's block.  The token is one plain
// heap block too (friso_free_task frees it whole), so it is grown to hold the
// longest word that its byte length can announce, 255 bytes, and a NUL.
constexpr size_t kTokenBytes = offsetof(friso_token_entry, word) + 256;

friso_task_ptr NewTask(const oom_lines_t &lines) {
  friso_task_entry *task = friso_new_task();
  if (task == nullptr) ReportOutOfMemory(lines.unit, lines.function, lines.task);
  void *grown = std::realloc(task, sizeof(friso_task_entry) + kTaskHeadroom);
  if (grown == nullptr) ReportOutOfMemory(lines.unit, lines.function, lines.task);
  task = static_cast<friso_task_entry *>(grown);
  void *token = std::realloc(task->token, kTokenBytes);
  if (token == nullptr) ReportOutOfMemory(lines.unit, lines.function, lines.task);
  task->token = static_cast<friso_token_entry *>(token);
  return friso_task_ptr(task);
}

// Where friso's current token stands, as far as friso tells.  A token that
// friso read from the text just now, leaving nothing for later, ends where
// the task stands: that is exact (the token's own offset is copied from a
// lexicon entry that every task shares).  Its real length is the token's
// for a word; a punctuation mark or an unknown character is its own bytes
// (friso leaves the real length of the token before for some of them).
// Otherwise the token's offset and real length, which friso gets wrong for
// some words: the span calls check the place against the text and look for
// the word where it fails.
kavri_cwseg_place_t PlaceHint(const friso_task_entry &task, bool was_pooled) {
  const friso_token_entry &token = *task.token;
  // A mixed word of the lexicon has the lexicon's real length, not the
  // text's (a letter written in full width is three bytes).
  const bool mixed = token.type == __LEX_ECM_WORDS__ || token.type == __LEX_CEM_WORDS__;
  if (!was_pooled && task.pool->size == 0 && !mixed) {
    const bool character = token.type == __LEX_PUNC_WORDS__ || token.type == __LEX_UNKNOW_WORDS__;
    const uint32_t extent = character ? token.length : token.rlen;
    if (task.idx >= extent) return {task.idx - extent, extent, true};
  }
  return {static_cast<uint32_t>(token.offset), token.rlen, false};
}

// Drives one friso task over `text` and hands every word that the options
// keep to `store`, as friso's token and its text: the bytes before its NUL,
// never more than `length`.  Words are copied out only by `store`, so a
// dropped word is never copied.
template <class Store>
void ForEachKeptToken(const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options,
                      const char *text, const oom_lines_t &lines, Store store) {
  friso_task_ptr task = NewTask(lines);
  // friso only reads the text, but its signature is not const.
  friso_set_text(task.get(), const_cast<char *>(text));

  friso_t friso = friso_init->Friso();
  friso_config_t config = friso_init->Config();
  while (true) {
    const bool pooled = task->pool->size != 0;
    if (config->next_token(friso, config, task.get()) == nullptr) break;
    const friso_token_entry &source = *task->token;
    const kavri_cwseg_word_view_t word{source.word, strnlen(source.word, source.length)};
    if (kavri_cwseg_options_drop(options, word)) continue;
    try {
      store(source, word, PlaceHint(*task, pooled));
    } catch (const std::bad_alloc &) {
      ReportOutOfMemory(lines.unit, lines.function, lines.container);
    }
  }
}

}  // namespace

kavri_cwseg_freq_map_ptr kavri_cwseg_algimpl_friso_t::Segment(const kavri_friso_init_t *friso_init,
                                                              const kavri_cwseg_options_t *options,
                                                              const char *text,
                                                              uint64_t text_len) const {
  return Segmenting(friso_init, options, text, text_len);
}

kavri_cwseg_freq_map_ptr kavri_cwseg_algimpl_friso_t::Segmenting(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t /*text_len*/) const {
  const oom_lines_t &lines = kSegmentingLines;
  kavri_cwseg_freq_map_ptr map(new (std::nothrow) kavri_cwseg_freq_map_t);
  if (!map) ReportOutOfMemory(lines.unit, lines.function, lines.container);

  ForEachKeptToken(friso_init, options, text, lines,
                   [&map, &lines](const friso_token_entry &source, kavri_cwseg_word_view_t word,
                                  kavri_cwseg_place_t place) {
                     kavri_cwseg_store_word(*map, word, source.length,
                                            static_cast<uint8_t>(source.pos), place, lines);
                   });
  map->Sort();
  return map;
}

kavri_cwseg_token_seq_ptr kavri_cwseg_algimpl_friso_t::RawSegment(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t text_len) const {
  return RawSegmenting(friso_init, options, text, text_len);
}

kavri_cwseg_token_seq_ptr kavri_cwseg_algimpl_friso_t::RawSegmenting(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t /*text_len*/) const {
  const oom_lines_t &lines = kRawSegmentingLines;
  kavri_cwseg_token_seq_ptr sequence(new (std::nothrow) kavri_cwseg_token_seq_t);
  if (!sequence) ReportOutOfMemory(lines.unit, lines.function, lines.container);

  ForEachKeptToken(friso_init, options, text, lines,
                   [&sequence, &lines](const friso_token_entry &source,
                                       kavri_cwseg_word_view_t word, kavri_cwseg_place_t place) {
                     kavri_cwseg_store_word(*sequence, word, source.length,
                                            static_cast<uint8_t>(source.pos), place, lines);
                   });
  if (sequence->empty()) return nullptr;
  return sequence;
}
