// The compiled lexicon file: the fast engine's compiled form (its settings
// and its tries) written once beside friso.ini, so that a process maps it
// instead of loading friso's tables and compiling them.  Private to the
// fast engine.
//
// A process trusts what it maps, so the file is read as untrusted input:
// its size, format version, byte order, the checksum of its body and the
// fingerprint of the configuration it was made from are checked, then every
// array's place and every index in it; whatever fails is refused with the
// reason, and the engine compiles from friso's tables instead, with the same
// words.  The file is written to a temporary name and renamed into place.
#ifndef KAVRI_CWSEG_FAST_LEXICON_FILE_H
#define KAVRI_CWSEG_FAST_LEXICON_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kavri_cwseg_fast_segmenter.h"
#include "kavri_file_map.h"

namespace kavri_fast {

// The file's name, in the directory of friso.ini.
constexpr char kLexiconFileName[] = "kavri-lexicon.bin";
// Raised with every change of the format or of what the tries hold.
constexpr uint32_t kLexiconFileVersion = 2;

// The fingerprint of what friso loads for the friso.ini at `ini_path` (in
// friso's form, as kavri_friso_path_separators leaves it): the bytes of
// friso.ini, and the name and bytes of friso.lex.ini in its lex_dir and of
// every file that friso.lex.ini names (a missing file counts as missing).
// False when friso.ini cannot be read.
bool SourcesFingerprint(const char *ini_path, uint64_t &fingerprint);

// The file's bytes for `compiled`, made from sources of `fingerprint`.
// Growth throws std::bad_alloc.
std::vector<unsigned char> LexiconImage(const compiled_t &compiled, uint64_t fingerprint);

// Writes `compiled`, made from sources of `fingerprint`, to `path`: to a
// temporary file beside it, then renamed over it.  NULL when written,
// otherwise why not (a static text).
const char *WriteLexiconFile(const compiled_t &compiled, uint64_t fingerprint, const char *path);

// Checks the file image `data` (`size` bytes, 8-byte aligned, as a mapping
// is) and points the tries of `out` into it: NULL when accepted, otherwise
// why it is refused (a static text), `out` then unusable.  `fingerprint` is
// the configuration's; with `check_body` false the body's checksum is not
// computed (a fuzzer cannot forge it), every other check is made.  The
// image must outlive `out`.
const char *ReadLexiconImage(const unsigned char *data, size_t size, uint64_t fingerprint,
                             bool check_body, compiled_t &out) noexcept;

// A mapped file and the compiled form that reads it.
struct mapped_lexicon_t {
  kavri_file_map_t map;
  compiled_t compiled;
};

// Maps and checks the file at `path` against `fingerprint`.  NULL, with the
// reason in `reason` (a static text), when it is missing or refused.
std::unique_ptr<mapped_lexicon_t> MapLexiconFile(const char *path, uint64_t fingerprint,
                                                 const char *&reason);

}  // namespace kavri_fast

#endif  // KAVRI_CWSEG_FAST_LEXICON_FILE_H
