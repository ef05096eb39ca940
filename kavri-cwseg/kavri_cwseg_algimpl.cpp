// The engine classes: friso singleton, manager, and the friso
// algorithm with its token records and filters.
#include "kavri_cwseg_algimpl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fast/kavri_cwseg_fast.h"
#include "kavri_cwseg_oom.h"
#include "kavri_friso_path.h"

using kavri::kUnitAlgimpl;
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
  std::memset(token.word + text.size, 0, size_t{token.length} + 1 - text.size);
  return token;
}

void kavri_cwseg_store_word(kavri_cwseg_token_seq_t &sequence, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, const kavri_cwseg_oom_lines_t &lines) {
  sequence.push_back(kavri_cwseg_make_token(text, length, pos, lines));
}

void kavri_cwseg_store_word(kavri_cwseg_freq_map_t &map, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, const kavri_cwseg_oom_lines_t &lines) {
  // A repeat only counts; the key stays the first occurrence's record.
  const auto entry = map.lower_bound(text);
  if (entry != map.end() && !map.key_comp()(text, entry->first)) {
    ++entry->second;
    return;
  }
  map.emplace_hint(entry, kavri_cwseg_make_token(text, length, pos, lines), 1u);
}

// ---------------------------------------------------------------------------
// kavri_friso_init_t
// ---------------------------------------------------------------------------

namespace {
constexpr char kFrisoInitFunction[] = "kavri_friso_init_t::kavri_friso_init_t";
constexpr char kIniFileName[] = "friso.ini";

// friso reads friso.ini a line at a time into a 256-byte stack buffer
// without a bound, copies each key into 128 bytes and friso.lex_dir into
// 160 (and, when absolute, adds a '/' and a NUL after it).
constexpr size_t kFrisoIniLineBytes = 255;
constexpr size_t kFrisoIniKeyBytes = 127;
constexpr size_t kFrisoLexDirBytes = 158;

// Whether the line `line` of friso.ini stays inside those buffers, read as
// friso reads it: a line that starts with '#', a blank, a tab or nothing is
// no setting; the key runs up to a blank, a tab or '='; the value from the
// first non-blank after the '=' up to a blank or a tab.
bool FrisoIniLineFits(std::string_view line) {
  if (line.size() > kFrisoIniLineBytes) return false;
  if (line.empty() || line[0] == '#' || line[0] == ' ' || line[0] == '\t') return true;
  const std::string_view key = line.substr(0, line.find_first_of(" \t="));
  if (key.size() > kFrisoIniKeyBytes) return false;
  if (key != "friso.lex_dir") return true;
  const size_t equals = line.find('=', key.size());
  if (equals == std::string_view::npos) return true;
  std::string_view value = line.substr(equals + 1);
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  return value.substr(0, value.find_first_of(" \t")).size() <= kFrisoLexDirBytes;
}

// A friso.ini that would overrun friso's buffers is refused before friso
// reads it; one that cannot be opened is left to friso, which refuses it.
bool FrisoIniFits(const char *path) {
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return true;
  bool fits = true;
  char line[kFrisoIniLineBytes + 1];  // one byte past the limit is enough to refuse
  size_t size = 0;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    if (c == EOF || c == '\n') {
      fits = fits && FrisoIniLineFits(std::string_view(line, size));
      size = 0;
      if (c == EOF) break;
    } else if (size < sizeof line) {
      line[size++] = static_cast<char>(c);
    }
  }
  std::fclose(file);
  return fits;
}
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
  if (!FrisoIniFits(path)) return;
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
// kavri_cwseg_algimpl_mgr_t
// ---------------------------------------------------------------------------

namespace {
constexpr char kMgrFunction[] = "kavri_cwseg_algimpl_mgr_t::kavri_cwseg_algimpl_mgr_t";
constexpr char kEngineKey[] = "kavri.engine";

// Whether friso.ini in `ini_dir` says "kavri.engine = fast".  The file is
// read as friso reads it: a line that starts with '#', a blank or a tab is
// no setting, the key runs up to a blank, a tab or '=', the value from the
// first non-blank after '=' up to a blank, a tab, or a CR; the last line of
// the key counts.  No key, "friso", or any other value keeps friso.
bool AsksForFastEngine(const char *ini_dir) {
  char path[kavri_friso_init_t::kPathCapacity] = {};
  const int written = std::snprintf(path, sizeof path, "%sfriso.ini", ini_dir);
  if (written < 0 || static_cast<size_t>(written) >= sizeof path) return false;
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bool fast = false;
  char line[512];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (line[0] == '#' || line[0] == ' ' || line[0] == '\t') continue;
    const size_t key_size = std::strcspn(line, " \t=\r\n");
    if (key_size != sizeof kEngineKey - 1 || std::strncmp(line, kEngineKey, key_size) != 0) {
      continue;
    }
    const char *value = std::strchr(line + key_size, '=');
    if (value == nullptr) continue;
    value += 1 + std::strspn(value + 1, " \t");
    const size_t value_size = std::strcspn(value, " \t\r\n");
    fast = value_size == 4 && std::strncmp(value, "fast", 4) == 0;
  }
  std::fclose(file);
  return fast;
}

}  // namespace

kavri_cwseg_algimpl_mgr_t::kavri_cwseg_algimpl_mgr_t(const char *ini_dir) {
  // The fast engine of a compiled lexicon file made from this friso.ini and
  // lexicon needs neither friso's tables nor their compiling.
  if (AsksForFastEngine(ini_dir)) {
    const char *refused = nullptr;
    if (std::unique_ptr<kavri_cwseg_algimpl_interface_t> mapped =
            kavri_cwseg_algimpl_fast_t::Map(ini_dir, refused)) {
      std::memcpy(engine_name, "fast", 5);
      impl.reset(new (std::nothrow) kavri_cwseg_algimpl_holder_t(std::move(mapped)));
      if (!impl) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 39);
      return;
    }
  }
  kavri_friso_init_t *shared = kavri_singleton_t<kavri_friso_init_t>::GetInstance(ini_dir);
  if (shared == nullptr) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 29);
  // A friso singleton that did not load stays in place, held by nobody, so
  // that no later manager loads again.
  if (shared->IsReady()) {
    friso_init = shared;
  } else {
    ready = false;
  }

  // The fast engine when friso.ini asks for it and covers its settings; it
  // is compiled here, once, and only read afterwards.
  std::unique_ptr<kavri_cwseg_algimpl_interface_t> algorithm;
  if (friso_init != nullptr && AsksForFastEngine(ini_dir)) {
    if (const char *setting = kavri_cwseg_algimpl_fast_t::UncoveredSetting(*friso_init)) {
      char name[sizeof engine_name] = {};
      std::snprintf(name, sizeof name, "friso (kavri.engine = fast, but %s)", setting);
      std::memcpy(engine_name, name, sizeof name);
    } else {
      algorithm = kavri_cwseg_algimpl_fast_t::Compile(*friso_init);
      std::memcpy(engine_name, "fast", 5);
    }
  }
  if (!algorithm) algorithm.reset(new (std::nothrow) kavri_cwseg_algimpl_friso_t);
  if (!algorithm) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 36);
  impl.reset(new (std::nothrow) kavri_cwseg_algimpl_holder_t(std::move(algorithm)));
  if (!impl) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 39);
}

int kavri_cwseg_algimpl_mgr_t::CompileLexicon(const char *ini_dir, const char *file) {
  const kavri_friso_init_t friso(ini_dir);
  if (!friso.IsReady()) return -1;
  if (!AsksForFastEngine(ini_dir) || kavri_cwseg_algimpl_fast_t::UncoveredSetting(friso)) {
    return -2;
  }
  const std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast =
      kavri_cwseg_algimpl_fast_t::Compile(friso);
  return fast->WriteLexiconFile(ini_dir, file) == nullptr ? 0 : -3;
}

kavri_cwseg_algimpl_mgr_t::~kavri_cwseg_algimpl_mgr_t() {
  impl.reset();
  if (friso_init != nullptr) {
    kavri_singleton_t<kavri_friso_init_t>::Release();
    friso_init = nullptr;
  }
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
  while (config->next_token(friso, config, task.get()) != nullptr) {
    const friso_token_entry &source = *task->token;
    const kavri_cwseg_word_view_t word{source.word, strnlen(source.word, source.length)};
    if (kavri_cwseg_options_drop(options, word)) continue;
    try {
      store(source, word);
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
                   [&map, &lines](const friso_token_entry &source, kavri_cwseg_word_view_t word) {
                     kavri_cwseg_store_word(*map, word, source.length,
                                            static_cast<uint8_t>(source.pos), lines);
                   });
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

  ForEachKeptToken(
      friso_init, options, text, lines,
      [&sequence, &lines](const friso_token_entry &source, kavri_cwseg_word_view_t word) {
        kavri_cwseg_store_word(*sequence, word, source.length, static_cast<uint8_t>(source.pos),
                               lines);
      });
  if (sequence->empty()) return nullptr;
  return sequence;
}
