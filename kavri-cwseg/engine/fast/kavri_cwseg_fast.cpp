// The fast algorithm object: compiling what friso loaded, and the calls of
// the algorithm interface over the compiled segmenter.
#include "kavri_cwseg_fast.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/friso/kavri_friso_path.h"
#include "kavri_cwseg_fast_lexicon_file.h"
#include "kavri_cwseg_fast_segmenter.h"
#include "kavri_cwseg_oom.h"

using kavri::kUnitFast;
using kavri::ReportOutOfMemory;

namespace {

constexpr char kCompileFunction[] = "kavri_cwseg_algimpl_fast_t::Compile";
constexpr char kMapFunction[] = "kavri_cwseg_algimpl_fast_t::Map";
constexpr char kFrisoForFunction[] = "kavri_cwseg_algimpl_fast_t::FrisoFor";
constexpr kavri_cwseg_oom_lines_t kSegmentingLines{
    kUnitFast, "kavri_cwseg_algimpl_fast_t::Segmenting", 126, 0, 36};
constexpr kavri_cwseg_oom_lines_t kRawSegmentingLines{
    kUnitFast, "kavri_cwseg_algimpl_fast_t::RawSegmenting", 147, 0, 36};

// Room for the words of a text, reserved at once: Chinese text has a word
// every 5 to 6 bytes, so a text of n bytes seldom has more than n / 4, and
// no more distinct words.  The room is capped at what one of malloc's small
// blocks holds: a larger block makes malloc first merge the blocks freed
// since, the last call's words among them, which then slows the allocation
// of every word that follows.  Past the cap a container grows as it fills.
constexpr size_t kBytesPerWordEstimate = 4;

size_t EstimatedWords(size_t length, size_t most) {
  const size_t estimate = length / kBytesPerWordEstimate + 4;
  return estimate < most ? estimate : most;
}

// A sequence: at most 63 records (1,008 bytes).
constexpr size_t kMostReservedWords = 63;
// A frequency map: at most 32 entries, whose 768 bytes and 64 slots' 1,024
// are blocks that malloc keeps ready in its per-thread cache from the last
// call (a call over the news text's lines cost 1.04 times the instructions
// with room for 512).  The map then counts a line's words without growing
// and hashing them again.
constexpr size_t kMostReservedDistinct = 32;
// A long text (a part of a file that a host cut, a whole file) holds some
// thousands of distinct words: room for 8,192 at once spares the map eight
// doublings, each a new slot table with every word placed again.
constexpr size_t kLongText = size_t{1} << 16;
constexpr size_t kMostReservedLongDistinct = size_t{1} << 13;

size_t MostReservedDistinct(size_t length) {
  return length >= kLongText ? kMostReservedLongDistinct : kMostReservedDistinct;
}

// Makes room for `count` words in a container.
void MakeRoom(kavri_cwseg_token_seq_t &sequence, size_t count) { sequence.reserve(count); }
template <class Container>
void MakeRoom(Container &container, size_t count) {
  container.Reserve(count);
}

// Hands each word that the options keep to a container, as the friso
// algorithm does with friso's tokens.
template <class Container>
class store_sink_t final : public kavri_fast::sink_t {
 public:
  store_sink_t(Container &container, const kavri_cwseg_options_t *options,
               const kavri_cwseg_oom_lines_t &lines)
      : container_(container), options_(kavri_cwseg_options_in_effect(options)), lines_(lines) {}

  void Word(const unsigned char *text, size_t size, uint8_t length, uint32_t start,
            uint32_t extent) override {
    const kavri_cwseg_word_view_t word{reinterpret_cast<const char *>(text), size};
    if (options_ != nullptr && kavri_cwseg_options_drop(options_, word)) return;
    try {
      kavri_cwseg_store_word(container_, word, length, 0, {start, extent}, lines_);
    } catch (const std::bad_alloc &) {
      ReportOutOfMemory(lines_.unit, lines_.function, lines_.container);
    }
  }

 private:
  Container &container_;
  const kavri_cwseg_options_t *options_;  // NULL when they drop nothing
  const kavri_cwseg_oom_lines_t &lines_;
};

// The reason text of the first uncovered setting, in a static buffer per
// setting so that the manager may keep the pointer.
const char *FirstUncovered(const friso_entry &friso, const friso_config_entry &config) {
  if (friso.charset != FRISO_UTF8) return "friso.charset is not 0 (UTF-8)";
  if (config.mode == __FRISO_DETECT_MODE__) return "friso.mode = 3 (detect)";
  if (config.add_syn != 0) return "friso.add_syn is not 0";
  if (config.max_len < 1 || config.max_len > kavri_fast::kMaxLen) {
    return "friso.max_len is not 1 to 32";
  }
  if (strnlen(config.kpuncs, sizeof config.kpuncs) >= sizeof config.kpuncs) {
    return "friso.kpuncs has 13 characters or more";
  }
  return nullptr;
}

kavri_fast::settings_t SettingsOf(const friso_config_entry &config) {
  kavri_fast::settings_t settings;
  settings.simple_mode = config.mode == __FRISO_SIMPLE_MODE__;
  settings.max_len = config.max_len;
  settings.mix_len = config.mix_len;
  settings.clr_stw = config.clr_stw != 0;
  settings.keep_urec = config.keep_urec != 0;
  settings.en_sseg = config.en_sseg == 1;
  settings.st_minl = config.st_minl;
  std::memcpy(settings.kpuncs, config.kpuncs, strnlen(config.kpuncs, sizeof config.kpuncs));
  return settings;
}

bool CompileKind(kavri_fast::trie_t &trie, friso_dic_t dic, friso_lex_t kind) {
  return trie.Build(*dic[kind]);
}

// "<ini_dir><name>", as friso is given friso.ini; empty when it does not fit
// the friso singleton's path buffer.
std::string PathIn(const char *ini_dir, const char *name) {
  std::string path = std::string(ini_dir) + name;
  if (path.size() >= kavri_friso_init_t::kPathCapacity) return std::string();
  kavri_friso_path_separators(&path[0]);
  return path;
}

// The compiled lexicon file of the configuration in `ini_dir` (`file`, or
// the one beside its friso.ini when NULL) and the fingerprint of its
// sources; false when friso.ini cannot be read.
bool LexiconFileOf(const char *ini_dir, const char *file, std::string &path,
                   uint64_t &fingerprint) {
  const std::string ini = PathIn(ini_dir, "friso.ini");
  path = file != nullptr ? file : PathIn(ini_dir, kavri_fast::kLexiconFileName);
  return !ini.empty() && !path.empty() && kavri_fast::SourcesFingerprint(ini.c_str(), fingerprint);
}

}  // namespace

kavri_cwseg_algimpl_fast_t::kavri_cwseg_algimpl_fast_t() = default;
kavri_cwseg_algimpl_fast_t::~kavri_cwseg_algimpl_fast_t() = default;

const char *kavri_cwseg_algimpl_fast_t::UncoveredSetting(const kavri_friso_init_t &friso_init) {
  return FirstUncovered(*friso_init.Friso(), *friso_init.Config());
}

std::unique_ptr<kavri_cwseg_algimpl_fast_t> kavri_cwseg_algimpl_fast_t::Compile(
    const kavri_friso_init_t &friso_init) {
  if (UncoveredSetting(friso_init) != nullptr) return nullptr;
  std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast(new (std::nothrow) kavri_cwseg_algimpl_fast_t);
  if (!fast) ReportOutOfMemory(kUnitFast, kCompileFunction, 93);
  fast->compiled_.reset(new (std::nothrow) kavri_fast::compiled_t);
  if (!fast->compiled_) ReportOutOfMemory(kUnitFast, kCompileFunction, 95);
  kavri_fast::compiled_t &compiled = *fast->compiled_;
  compiled.settings = SettingsOf(*friso_init.Config());

  friso_dic_t dic = friso_init.Friso()->dic;
  const bool built = CompileKind(compiled.cjk_words, dic, __LEX_CJK_WORDS__) &&
                     CompileKind(compiled.cjk_units, dic, __LEX_CJK_UNITS__) &&
                     CompileKind(compiled.ecm_words, dic, __LEX_ECM_WORDS__) &&
                     CompileKind(compiled.cem_words, dic, __LEX_CEM_WORDS__) &&
                     CompileKind(compiled.stopwords, dic, __LEX_STOPWORDS__) &&
                     CompileKind(compiled.enpun_words, dic, __LEX_ENPUN_WORDS__);
  if (!built) ReportOutOfMemory(kUnitFast, kCompileFunction, 106);
  fast->form_ = fast->compiled_.get();
  return fast;
}

std::unique_ptr<kavri_cwseg_algimpl_fast_t> kavri_cwseg_algimpl_fast_t::Map(const char *ini_dir,
                                                                            const char *&reason) {
  std::string file;
  uint64_t fingerprint = 0;
  if (!LexiconFileOf(ini_dir, nullptr, file, fingerprint)) {
    reason = "cannot read friso.ini";
    return nullptr;
  }
  std::unique_ptr<kavri_fast::mapped_lexicon_t> mapped =
      kavri_fast::MapLexiconFile(file.c_str(), fingerprint, reason);
  if (!mapped) return nullptr;
  std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast(new (std::nothrow) kavri_cwseg_algimpl_fast_t);
  if (!fast) ReportOutOfMemory(kUnitFast, kMapFunction, 12);
  fast->ini_dir_ = ini_dir;
  fast->mapped_ = std::move(mapped);
  fast->form_ = &fast->mapped_->compiled;
  return fast;
}

const char *kavri_cwseg_algimpl_fast_t::WriteLexiconFile(const char *ini_dir,
                                                         const char *into) const {
  std::string file;
  uint64_t fingerprint = 0;
  if (!LexiconFileOf(ini_dir, into, file, fingerprint)) return "cannot read friso.ini";
  return kavri_fast::WriteLexiconFile(*form_, fingerprint, file.c_str());
}

const kavri_friso_init_t *kavri_cwseg_algimpl_fast_t::FrisoFor(
    const kavri_friso_init_t *given) const {
  if (given != nullptr) return given;
  if (const kavri_friso_init_t *loaded = lazy_ready_.load(std::memory_order_acquire)) {
    return loaded->IsReady() ? loaded : nullptr;
  }
  kavri_mutex_guard_t guard(lazy_lock_);
  if (!guard.Locked()) return nullptr;
  if (!lazy_friso_) {
    lazy_friso_.reset(new (std::nothrow) kavri_friso_init_t(ini_dir_.c_str()));
    if (!lazy_friso_) ReportOutOfMemory(kUnitFast, kFrisoForFunction, 6);
    lazy_ready_.store(lazy_friso_.get(), std::memory_order_release);
  }
  return lazy_friso_->IsReady() ? lazy_friso_.get() : nullptr;
}

const kavri_friso_init_t *kavri_cwseg_algimpl_fast_t::FrisoKeeps(const kavri_friso_init_t *given,
                                                                 const char *text,
                                                                 size_t length) const {
  // Without a friso instance (one that did not load) the engine segments
  // the text itself, as friso does with the NULs after it that the
  // library's calls give every text.
  return kavri_fast::Covers(text, length) ? nullptr : FrisoFor(given);
}

template <class Container>
void kavri_cwseg_algimpl_fast_t::SegmentInto(Container &container,
                                             const kavri_cwseg_options_t *options, const char *text,
                                             size_t length, size_t most_reserved,
                                             const kavri_cwseg_oom_lines_t &lines) const {
  try {
    MakeRoom(container, EstimatedWords(length, most_reserved));
  } catch (const std::exception &) {  // bad_alloc, or length_error: cannot grow
    ReportOutOfMemory(lines.unit, lines.function, lines.container);
  }
  store_sink_t<Container> sink(container, options, lines);
  kavri_fast::Segment(*form_, text, length, sink);
}

kavri_cwseg_freq_map_ptr kavri_cwseg_algimpl_fast_t::Segment(const kavri_friso_init_t *friso_init,
                                                             const kavri_cwseg_options_t *options,
                                                             const char *text,
                                                             uint64_t text_len) const {
  return Segmenting(friso_init, options, text, text_len);
}

kavri_cwseg_freq_map_ptr kavri_cwseg_algimpl_fast_t::Segmenting(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t text_len) const {
  const size_t length = std::strlen(text);
  if (const kavri_friso_init_t *friso = FrisoKeeps(friso_init, text, length)) {
    return friso_.Segmenting(friso, options, text, text_len);
  }
  const kavri_cwseg_oom_lines_t &lines = kSegmentingLines;
  kavri_cwseg_freq_map_ptr map(new (std::nothrow) kavri_cwseg_freq_map_t);
  if (!map) ReportOutOfMemory(lines.unit, lines.function, lines.container);
  SegmentInto(*map, options, text, length, MostReservedDistinct(length), lines);
  map->Sort();
  return map;
}

bool kavri_cwseg_algimpl_fast_t::CountInto(const kavri_friso_init_t *friso_init,
                                           const kavri_cwseg_options_t *options, const char *text,
                                           uint64_t /*text_len*/,
                                           kavri_cwseg_freq_map_t &map) const {
  const size_t length = std::strlen(text);
  if (FrisoKeeps(friso_init, text, length) != nullptr) return false;
  SegmentInto(map, options, text, length, MostReservedDistinct(length), kSegmentingLines);
  map.Sort();
  return true;
}

kavri_cwseg_token_seq_ptr kavri_cwseg_algimpl_fast_t::RawSegment(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t text_len) const {
  return RawSegmenting(friso_init, options, text, text_len);
}

kavri_cwseg_token_seq_ptr kavri_cwseg_algimpl_fast_t::RawSegmenting(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t text_len) const {
  const size_t length = std::strlen(text);
  if (const kavri_friso_init_t *friso = FrisoKeeps(friso_init, text, length)) {
    return friso_.RawSegmenting(friso, options, text, text_len);
  }
  const kavri_cwseg_oom_lines_t &lines = kRawSegmentingLines;
  kavri_cwseg_token_seq_ptr sequence(new (std::nothrow) kavri_cwseg_token_seq_t);
  if (!sequence) ReportOutOfMemory(lines.unit, lines.function, lines.container);
  SegmentInto(*sequence, options, text, length, kMostReservedWords, lines);
  if (sequence->empty()) return nullptr;
  return sequence;
}

bool kavri_cwseg_algimpl_fast_t::RawItems(const kavri_friso_init_t *friso_init,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t /*text_len*/,
                                          kavri_cwseg_raw_items_t &items) const {
  const size_t length = std::strlen(text);
  if (FrisoKeeps(friso_init, text, length) != nullptr) return false;
  SegmentInto(items, options, text, length, kMostReservedWords, kRawSegmentingLines);
  return true;
}
