/*
 * kavri-cwseg: Chinese word segmentation for content inspection.
 *
 * A host creates one handle with kavri_cwseg_init, then hands it pieces of
 * text in UCS-2 (16-bit units in the machine's byte order) or UTF-8.  Every
 * piece comes back either as every word in text order (the raw calls) or as
 * every distinct word with its count, the largest count and their sum (the
 * word-frequency calls).  The words come back in UCS-2 or in UTF-8, as the
 * name of the call says.
 *
 * "UCS-2" here is read and written as UTF-16: a surrogate pair is one
 * character (U+1F600 is one word of two units), and the length of a UCS-2
 * word counts 16-bit units.
 *
 * Before segmenting, the library joins the lines of the text: it drops line
 * breaks and blanks (space, tab, vertical tab, form feed) that separate
 * nothing that must stay apart.  A line break survives only between two
 * numerals or after a dot, and only when no line break follows it; a blank
 * survives only between two numerals, between two letters, between a letter
 * and a line break, or after a dot.  The first and the last character of a
 * text always survive.  Numerals and letters differ by the encoding of the
 * text: in UCS-2 text they are the ASCII digits and letters, the full-width
 * digits and letters and the Chinese numerals (零一二三四五六七八九十百千万亿
 * and 壹贰叁肆伍陆柒捌玖拾佰仟萬億); in UTF-8 text only the ASCII ones.  So
 * "一 二" keeps its blank, and gives 一 and 二, through the UCS-2 calls, while
 * the UTF-8 calls drop the blank and give 一二.
 *
 * The splitting itself is done by friso, configured for the whole process
 * from a friso.ini when the first handle is made, and again from another
 * one by kavri_cwseg_reload; conversion between UCS-2 and UTF-8 by
 * kavri-charconv (kavri_cscvt.h), with the converter context given to
 * kavri_cwseg_init.
 * Words come back as friso folds them: Latin letters in lower case,
 * full-width ASCII as half width ("ＡＢＣ１２３" gives "abc123").  The
 * filters of kavri_cwseg_options_t see the folded word, so clr_digit drops
 * "１２３".  The part-of-speech byte of a word is friso's; Debian's friso
 * 1.6.4 sets it to 0 for every word.
 *
 * Conventions of every call:
 *   - Returns a 32-bit signed integer: 0 for success, -1 for a rejected
 *     argument or a failed call.  Release calls and kavri_cwseg_destroy
 *     always return 0.  Nothing else reports an error.
 *   - Results and handles come back through the address of the caller's
 *     pointer variable, which must hold NULL when the call starts.  On
 *     failure the variable is left as it was and nothing the call allocated
 *     survives.
 *   - Release calls take the address of that variable, do nothing when the
 *     address or the variable is NULL, and set the variable back to NULL.
 *   - When memory runs out the library writes
 *     "out of memory in <unit:function:line>" to standard error and ends
 *     the process with exit status 1.
 *
 * Bad input, for every segmentation call:
 *   - A NULL handle, a NULL text, a text_len of 0, a NULL result address, a
 *     result variable that is not NULL, or (raw calls) a NULL count
 *     address: -1, and nothing is touched.
 *   - A NUL (a 0 unit in UCS-2 text) ends the text: the words are those of
 *     the text before the first NUL, which gives the same words as passing
 *     only that part.  Nothing after it is read, joined or converted, so a
 *     host may pass a buffer longer than its string.  (cwseg and the Python
 *     module differ here, on purpose: they hand the library the runs
 *     between NULs one by one, as if each NUL were a line break that is
 *     never kept, so that no text after a NUL goes unseen.)
 *   - UCS-2 text with a lone surrogate: -1 with a strict converter context;
 *     with a replacing one (KAVRI_CSCVT_REPLACE) each lone surrogate becomes
 *     one U+FFFD.  A surrogate is lone or paired in the text as the host
 *     passed it, up to the first NUL: joining lines never makes a pair, so
 *     D800 0020 DC00 holds two lone surrogates, not U+10000.
 *   - Ill-formed UTF-8 is segmented as it stands.  UTF-8 words hold its
 *     bytes; the calls with UCS-2 words fail (-1) with a strict context and
 *     repair the words with U+FFFD with a replacing one.  A word's length
 *     counts only bytes of the text, also where friso took a sequence cut
 *     off by the end of the text (61 E0) for a longer one.  friso reads the
 *     length of a sequence from its lead byte, so it may lose bytes next to
 *     an ill-formed sequence (C0 61 C1 61 gives C0 and C1 61: the first 61
 *     is lost), never invent them.  The UCS-2-text calls never meet this
 *     (friso gets their text as well-formed UTF-8), nor does UTF-8 text
 *     that the host repaired first (cwseg --replace-invalid).
 *   - Distinct ill-formed words that a replacing context repairs to the same
 *     UCS-2 word are one item of a word-frequency result (see there).
 *
 * Threads: every call may run on several threads at once, on one handle or
 * on several.  Segmentation takes no lock.  A handle must not be destroyed
 * while another thread still uses it.
 */
#ifndef KAVRI_CWSEG_H
#define KAVRI_CWSEG_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(KAVRI_CWSEG_BUILDING)
#    define KAVRI_CWSEG_API __declspec(dllexport)
#  else
#    define KAVRI_CWSEG_API __declspec(dllimport)
#  endif
#else
#  define KAVRI_CWSEG_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* Handle                                                                   */
/* ======================================================================== */

/* Opaque handle.  It binds the host's converter context to the process-wide
 * segmentation engine. */
typedef struct kavri_cwseg_handle_t kavri_cwseg_handle_t;

/* Creates a handle.
 *   ini_dir:  directory that holds friso.ini, ending with its path separator
 *             ("conf/", not "conf"): "friso.ini" is appended as it stands.
 *             On Windows '\' and '/' both separate ("C:\kavri\conf\",
 *             "C:/kavri/conf/"), and the path is in the ANSI code page.
 *             friso joins the folder and a relative lex_dir in 160 bytes:
 *             together they must stay below that.  Must not be NULL.
 *             Used only by the first successful call of the process, which
 *             builds the engine and loads friso.ini; every later handle
 *             shares that engine whatever directory it names.
 *             A directory string longer than 1014 characters is refused.
 *   conv_ctx: the kavri-charconv context that the UCS-2 calls hand to the
 *             converter; stored unchanged, never read; NULL means the
 *             converter's default (strict).  It must outlive the handle.
 *   phandle:  address of the caller's handle variable, which must hold NULL.
 * Returns 0 and stores the new handle at *phandle; -1 when an argument is
 * rejected or the engine is not ready: friso.ini did not load, or its
 * lexicon holds no word (a lex_dir that names no lexicon, or lexicon lists
 * with CR line ends, which friso reads as another file name), or friso.ini
 * holds a line that friso's fixed buffers cannot take (over 255 bytes, a key
 * over 127, a friso.lex_dir over 158), or so do friso.lex.ini or a lexicon
 * file (see kavri_cwseg_reload); friso is then never given the configuration.
 * Once the load has failed, no later call in the process succeeds: the load
 * is never retried.
 * Release the handle with kavri_cwseg_destroy.  The engine itself lives until
 * the process ends, or until kavri_cwseg_reload replaces it.  May run on
 * several threads at once. */
KAVRI_CWSEG_API int32_t kavri_cwseg_init(const char *ini_dir, void *conv_ctx,
                                         kavri_cwseg_handle_t **phandle);

/* Frees a handle and sets *phandle to NULL.  Does nothing when phandle or
 * *phandle is NULL.  Results made through the handle stay valid and are still
 * released with their own release calls.  Always returns 0. */
KAVRI_CWSEG_API int32_t kavri_cwseg_destroy(kavri_cwseg_handle_t **phandle);

/* Names the algorithm that segments for the engine now in use, chosen when
 * that engine was built (by kavri_cwseg_init or kavri_cwseg_reload) from
 * friso.ini's key kavri.engine: "fast" (the library's own engine, which
 * gives friso's words exactly) for "kavri.engine = fast", "friso" for
 * "kavri.engine = friso", for any other value and when the key is missing;
 * "friso (kavri.engine = fast, but <setting>)" when the fast engine was
 * asked for and friso.ini uses a setting that it does not cover
 * (friso.mode = 3, a charset other than UTF-8, add_syn other than 0,
 * max_len 0 or above 32, a kpuncs of 13 characters or more), so that friso
 * serves the whole process (until a reload).
 *   handle: a handle from kavri_cwseg_init that has not been destroyed.
 *   name:   receives the name, a NUL-terminated string that lives as long as
 *           the process and that the caller never releases.
 * Returns 0; -1 when handle or name is NULL (*name is then unchanged).  May
 * run on several threads at once. */
KAVRI_CWSEG_API int32_t kavri_cwseg_engine_name(const kavri_cwseg_handle_t *handle,
                                                const char **name);

/* Writes the compiled lexicon of the configuration in ini_dir: the fast
 * engine's compiled form of its friso.ini settings and lexicon, the file
 * kavri-lexicon.bin beside friso.ini.  kavri_cwseg_init maps that file when
 * it was made from the same friso.ini and lexicon files, instead of loading
 * friso's tables and compiling them; a file that does not match, or that is
 * damaged, is refused and the engine compiled as without it, with the same
 * words (docs/configuration.md).  The file goes to a temporary name beside
 * it first and is renamed into place, so a process that starts meanwhile
 * maps the old file or the new one.
 *   ini_dir: the directory of friso.ini, as kavri_cwseg_init takes it.
 *   file:    where to write it; NULL for kavri-lexicon.bin in ini_dir.  A
 *            file made elsewhere serves a copy of the configuration once
 *            it lies beside that copy's friso.ini under that name (the
 *            build makes the installed one so).
 * Returns 0 when written; -1 when ini_dir is NULL or its friso.ini does not
 * load; -2 when it does not say kavri.engine = fast, or uses a setting that
 * the fast engine does not cover; -3 when the file cannot be written.  Loads
 * the configuration on its own, apart from any handle's engine, and keeps
 * nothing of it; may run on several threads at once. */
KAVRI_CWSEG_API int32_t kavri_cwseg_compile_lexicon(const char *ini_dir, const char *file);

/* Builds a new engine from ini_dir's friso.ini (its lexicon, its user words,
 * its settings and its kavri.engine) and, once it is ready, makes it the
 * engine of every later call through every handle of the process.  A call
 * that started before keeps the engine it started with; the old engine is
 * released when the last such call returns, and kavri_cwseg_reload returns
 * after that.  On failure (no friso.ini, unreadable, a lexicon that holds no
 * word, a line friso cannot hold, out of memory while loading) it returns -1
 * and the engine in use stays as it was.
 *   handle:  a handle from kavri_cwseg_init that has not been destroyed.
 *   ini_dir: the directory of the new friso.ini, under kavri_cwseg_init's
 *            rules (ending with its separator, '\' or '/' on Windows, at most
 *            1014 characters).  Must not be NULL.
 * A line friso cannot hold is one of friso.ini as kavri_cwseg_init says, or
 * one of friso.lex.ini or of a lexicon file that it lists: over 1023 bytes,
 * a section or file name over 29 bytes in friso.lex.ini, or (but in
 * stopword lists) a word, synonym or frequency field over 511 bytes.  Such a
 * configuration is never given to friso; kavri_cwseg_init refuses it too.
 * Returns 0 once the new engine serves; -1 when handle or ini_dir is NULL or
 * the new engine is not ready.  Nothing to release: the engine belongs to
 * the library, and kavri_cwseg_engine_name then names the new one.
 * Several threads may call it at once with segmentation calls, which take
 * no lock meanwhile and never mix two engines in one result; reloads are
 * serialised among themselves.  A failed first kavri_cwseg_init stays
 * failed: there is no handle to reload. */
KAVRI_CWSEG_API int32_t kavri_cwseg_reload(kavri_cwseg_handle_t *handle, const char *ini_dir);

/* ======================================================================== */
/* Options                                                                  */
/* ======================================================================== */

/* Filter switches, passed with every segmentation call; a flag is on when it
 * is not 0.  The word classes follow the C library's classification under the
 * process's current locale (the library never sets one); in the "C" locale a
 * word with any byte of 0x80 or above, so every Chinese word, is never
 * dropped.  A NULL options pointer means every flag off. */
typedef struct kavri_cwseg_options_t {
  uint32_t clr_digit; /* drop words made only of digits and dots            */
  uint32_t clr_alpha; /* drop words made only of letters                    */
  uint32_t clr_alnum; /* drop words made only of letters, digits and dots   */
} kavri_cwseg_options_t;

/* Option key texts, for hosts that read the switches from their own
 * configuration.  The library reads no flag for "cwseg.clr_stopword". */
#define KAVRI_CWSEG_OPT_CLR_DIGIT "cwseg.clr_digit"
#define KAVRI_CWSEG_OPT_CLR_ALPHA "cwseg.clr_alpha"
#define KAVRI_CWSEG_OPT_CLR_ALNUM "cwseg.clr_alnum"
#define KAVRI_CWSEG_OPT_CLR_STOPWORD "cwseg.clr_stopword"

/* ======================================================================== */
/* Raw segmentation: every word in text order                               */
/* ======================================================================== */

/* One word occurrence.  The word holds no NUL within its length, and a NUL
 * (a 0 unit for UCS-2 words) follows it. */
typedef struct kavri_cwseg_rawword_t {
  void *word;      /* uint16_t * (UCS-2 words) or char * (UTF-8 words)       */
  uint32_t length; /* UTF-8: bytes, without the NUL that follows the word;
                      UCS-2: 16-bit units, as the converter reports them    */
  uint32_t pos;    /* friso's part-of-speech byte, 0 to 255 (0 with 1.6.4)  */
} kavri_cwseg_rawword_t;

/* The four raw calls.  Each segments one text and stores a new array of at
 * least one item at *pitems and the number of items at *pcount.
 *   handle:   a handle from kavri_cwseg_init that has not been destroyed;
 *             NULL is refused.
 *   options:  filter switches, or NULL for none.
 *   text:     text_len UCS-2 units (..._ucs2_...) or UTF-8 bytes (..._utf8_...);
 *             no terminator needed, never written, not kept.  A UCS-2 text
 *             that starts with a byte-swapped byte-order mark (0xFFFE) is
 *             read in the other byte order.
 *   text_len: number of units or bytes, not 0.
 *   pitems:   address of the caller's item pointer, which must hold NULL.
 *   pcount:   address of the caller's item count; must not be NULL.
 * Returns 0 on success; -1 when an argument is rejected, when the converter
 * refuses the text or a word, or when no word of the text is kept (an empty
 * raw result is a failure).  On -1 both variables are left as they were.
 * To tell "no word kept" from "the converter refused the text or one of its
 * words", make the word-frequency call of the same encodings on the same
 * text: it returns 0 with count 0 for the first, -1 for the second.
 *
 *   call                               text in  words out  release with
 *   kavri_cwseg_seg_ucs2_raw           UCS-2    UCS-2      kavri_cwseg_recycle_raw
 *   kavri_cwseg_seg_ucs2_to_utf8_raw   UCS-2    UTF-8      kavri_cwseg_recycle_utf8_raw
 *   kavri_cwseg_seg_utf8_raw           UTF-8    UTF-8      kavri_cwseg_recycle_utf8_raw
 *   kavri_cwseg_seg_utf8_2_ucs2_raw    UTF-8    UCS-2      kavri_cwseg_recycle_raw
 *
 * UTF-8 words are NUL-terminated.  The UTF-8 calls never use the converter;
 * ill-formed UTF-8 is segmented as it stands (see "Bad input" above). */
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_ucs2_raw(kavri_cwseg_handle_t *handle,
                                                 const kavri_cwseg_options_t *options,
                                                 const uint16_t *text, uint64_t text_len,
                                                 kavri_cwseg_rawword_t **pitems, uint64_t *pcount);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_ucs2_to_utf8_raw(kavri_cwseg_handle_t *handle,
                                                         const kavri_cwseg_options_t *options,
                                                         const uint16_t *text, uint64_t text_len,
                                                         kavri_cwseg_rawword_t **pitems,
                                                         uint64_t *pcount);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_utf8_raw(kavri_cwseg_handle_t *handle,
                                                 const kavri_cwseg_options_t *options,
                                                 const char *text, uint64_t text_len,
                                                 kavri_cwseg_rawword_t **pitems, uint64_t *pcount);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_utf8_2_ucs2_raw(kavri_cwseg_handle_t *handle,
                                                        const kavri_cwseg_options_t *options,
                                                        const char *text, uint64_t text_len,
                                                        kavri_cwseg_rawword_t **pitems,
                                                        uint64_t *pcount);

/* ======================================================================== */
/* Spans: every word in text order, and where it stands in the text         */
/* ======================================================================== */

/* One word occurrence and its place in the caller's text. */
typedef struct kavri_cwseg_span_t {
  void *word;      /* as in kavri_cwseg_rawword_t                            */
  uint32_t length; /* as in kavri_cwseg_rawword_t                            */
  uint32_t pos;    /* as in kavri_cwseg_rawword_t                            */
  uint64_t start;  /* index of the first unit of the caller's text that the
                      word is made of                                       */
  uint64_t end;    /* one past the last such unit                           */
} kavri_cwseg_span_t;

/* The four span calls.  Each gives exactly the items of the raw call of the
 * same encodings (same words, order, length and pos), with the same
 * arguments, filters, failures and release rules, and adds where each word
 * stands in the caller's text:
 *   - Units are those of the text as passed: bytes for the UTF-8 calls,
 *     16-bit units for the UCS-2 calls.  A byte-order mark counts, and a
 *     byte-swapped UCS-2 text is indexed as the caller holds it.
 *   - start < end <= text_len.  The span covers exactly the characters that
 *     the word was made of, with the blanks and line breaks that joining
 *     dropped between them, never those dropped before or after it: remove
 *     those from text[start, end) and fold as friso folds (upper case to
 *     lower, full width to half width), and the word remains.
 *   - Starts do not decrease and spans do not overlap, except for the parts
 *     of a latin word that friso's secondary split (friso.en_sseg = 1)
 *     gives before the word itself: each part's span lies inside the word's.
 *   - A kept line break, the word "\n", spans its line break: both units of
 *     a CR LF.  A word of U+FFFD that a replacing converter context made
 *     spans the ill-formed bytes or the lone surrogate that it replaced.
 *   - No span reaches past a NUL, which ends the text.
 *   - In ill-formed UTF-8 a span covers the bytes that friso took for the
 *     word's characters, also a byte that it then left out of the word
 *     (see "Bad input" above); friso may read such a byte again for the
 *     next word, whose span then shares it.
 *   - friso and the fast engine give the same spans for well-formed text
 *     (all UCS-2 text is, once converted).  In ill-formed UTF-8 friso does
 *     not tell where all of its words stand; the span calls then find them
 *     by their text, and a word whose text stands twice may be placed at
 *     the other place.
 * Only words that friso invents (synonyms, with friso.add_syn = 1) stand
 * where the word they belong to stands, as friso tells.
 *
 *   call                                 text in  words out  release with
 *   kavri_cwseg_seg_ucs2_spans           UCS-2    UCS-2      kavri_cwseg_recycle_spans
 *   kavri_cwseg_seg_ucs2_to_utf8_spans   UCS-2    UTF-8      kavri_cwseg_recycle_utf8_spans
 *   kavri_cwseg_seg_utf8_spans           UTF-8    UTF-8      kavri_cwseg_recycle_utf8_spans
 *   kavri_cwseg_seg_utf8_2_ucs2_spans    UTF-8    UCS-2      kavri_cwseg_recycle_spans
 *
 *   handle, options, text, text_len, pcount: as for the raw calls.
 *   pitems: address of the caller's span pointer, which must hold NULL.
 * Returns 0 and stores a new array of at least one item at *pitems and the
 * number of items at *pcount; -1 as the raw call of the same encodings
 * would, and then both variables are left as they were.  A span call costs
 * a little more than its raw call (the places are mapped back); the raw
 * calls pay nothing for it.  May run on several threads at once. */
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_ucs2_spans(kavri_cwseg_handle_t *handle,
                                                   const kavri_cwseg_options_t *options,
                                                   const uint16_t *text, uint64_t text_len,
                                                   kavri_cwseg_span_t **pitems, uint64_t *pcount);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_ucs2_to_utf8_spans(kavri_cwseg_handle_t *handle,
                                                           const kavri_cwseg_options_t *options,
                                                           const uint16_t *text, uint64_t text_len,
                                                           kavri_cwseg_span_t **pitems,
                                                           uint64_t *pcount);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_utf8_spans(kavri_cwseg_handle_t *handle,
                                                   const kavri_cwseg_options_t *options,
                                                   const char *text, uint64_t text_len,
                                                   kavri_cwseg_span_t **pitems, uint64_t *pcount);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_utf8_2_ucs2_spans(kavri_cwseg_handle_t *handle,
                                                          const kavri_cwseg_options_t *options,
                                                          const char *text, uint64_t text_len,
                                                          kavri_cwseg_span_t **pitems,
                                                          uint64_t *pcount);

/* ======================================================================== */
/* Word frequencies: every distinct word once                               */
/* ======================================================================== */

/* One distinct word. */
typedef struct kavri_cwseg_wordfreq_t {
  void *word;      /* uint16_t * (UCS-2 words) or char * (UTF-8 words)       */
  uint32_t length; /* as in kavri_cwseg_rawword_t                           */
  uint32_t pos;    /* part-of-speech byte of the word's first occurrence    */
  uint32_t freq;   /* occurrences among the kept words, at least 1          */
} kavri_cwseg_wordfreq_t;

/* The result of a word-frequency call. */
typedef struct kavri_cwseg_wordfreq_list_t {
  kavri_cwseg_wordfreq_t *items; /* count items; NULL when count is 0        */
  uint32_t count;                /* distinct words                           */
  uint32_t max_freq;             /* largest freq; 0 when count is 0          */
  uint32_t sum_freq;             /* sum of freq modulo 2^32; 0 when count is 0 */
} kavri_cwseg_wordfreq_list_t;

/* The five word-frequency calls.  Each segments one text and stores a new
 * result record at *result.  Every distinct word stands in one item.  The
 * items are in ascending order of the words' UTF-8 bytes (compared unsigned,
 * a word before every longer word it begins), also when the words come back
 * in UCS-2.  Only a replacing converter context can make two words of
 * ill-formed UTF-8 one UCS-2 word (both become U+FFFD); their items are then
 * one, standing where the first of them stood in that order, with its pos
 * and the sum of their counts, and max_freq and sum_freq count it so.
 *   handle, options, text, text_len: as for the raw calls.
 *   result: address of the caller's record pointer, which must hold NULL.
 * Returns 0 on success, also when no word is kept (count 0, items NULL; the
 * record must still be released); -1 when an argument is rejected or the
 * converter refuses the text or a word, and then *result is left as it was.
 *
 *   call                           text in  words out  release with
 *   kavri_cwseg_seg                UCS-2    UCS-2      kavri_cwseg_recycle
 *   kavri_cwseg_seg_ucs2           the same call as kavri_cwseg_seg
 *   kavri_cwseg_seg_ucs2_to_utf8   UCS-2    UTF-8      kavri_cwseg_recycle_utf8
 *   kavri_cwseg_seg_utf8           UTF-8    UTF-8      kavri_cwseg_recycle_utf8
 *   kavri_cwseg_seg_utf8_2_ucs2    UTF-8    UCS-2      kavri_cwseg_recycle
 */
KAVRI_CWSEG_API int32_t kavri_cwseg_seg(kavri_cwseg_handle_t *handle,
                                        const kavri_cwseg_options_t *options,
                                        const uint16_t *text, uint64_t text_len,
                                        kavri_cwseg_wordfreq_list_t **result);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_ucs2(kavri_cwseg_handle_t *handle,
                                             const kavri_cwseg_options_t *options,
                                             const uint16_t *text, uint64_t text_len,
                                             kavri_cwseg_wordfreq_list_t **result);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_ucs2_to_utf8(kavri_cwseg_handle_t *handle,
                                                     const kavri_cwseg_options_t *options,
                                                     const uint16_t *text, uint64_t text_len,
                                                     kavri_cwseg_wordfreq_list_t **result);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_utf8(kavri_cwseg_handle_t *handle,
                                             const kavri_cwseg_options_t *options,
                                             const char *text, uint64_t text_len,
                                             kavri_cwseg_wordfreq_list_t **result);
KAVRI_CWSEG_API int32_t kavri_cwseg_seg_utf8_2_ucs2(kavri_cwseg_handle_t *handle,
                                                    const kavri_cwseg_options_t *options,
                                                    const char *text, uint64_t text_len,
                                                    kavri_cwseg_wordfreq_list_t **result);

/* ======================================================================== */
/* Release calls                                                            */
/* ======================================================================== */

/* Release a raw result: pitems is the address of the caller's item pointer,
 * count the number of items that the call stored at *pcount (trusted as it
 * is).  kavri_cwseg_recycle_raw is for UCS-2 words (each goes back through
 * kavri_cscvt_dest_recycle), kavri_cwseg_recycle_utf8_raw for UTF-8 words.
 * Set *pitems to NULL; do nothing when pitems or *pitems is NULL.  They need
 * no handle, so they may run after the handle is destroyed.  Return 0. */
KAVRI_CWSEG_API int32_t kavri_cwseg_recycle_raw(kavri_cwseg_rawword_t **pitems, uint64_t count);
KAVRI_CWSEG_API int32_t kavri_cwseg_recycle_utf8_raw(kavri_cwseg_rawword_t **pitems,
                                                     uint64_t count);

/* Release a span result, as the raw release calls do: pitems is the address
 * of the caller's span pointer, count the number of items that the call
 * stored at *pcount.  kavri_cwseg_recycle_spans is for UCS-2 words,
 * kavri_cwseg_recycle_utf8_spans for UTF-8 words.  Set *pitems to NULL; do
 * nothing when pitems or *pitems is NULL.  Need no handle.  Return 0. */
KAVRI_CWSEG_API int32_t kavri_cwseg_recycle_spans(kavri_cwseg_span_t **pitems, uint64_t count);
KAVRI_CWSEG_API int32_t kavri_cwseg_recycle_utf8_spans(kavri_cwseg_span_t **pitems,
                                                       uint64_t count);

/* Release a word-frequency result: kavri_cwseg_recycle for UCS-2 words,
 * kavri_cwseg_recycle_utf8 for UTF-8 words.  Set *result to NULL; do nothing
 * when result or *result is NULL.  Return 0. */
KAVRI_CWSEG_API int32_t kavri_cwseg_recycle(kavri_cwseg_wordfreq_list_t **result);
KAVRI_CWSEG_API int32_t kavri_cwseg_recycle_utf8(kavri_cwseg_wordfreq_list_t **result);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The records cross the boundary as they stand: fixed widths, natural
 * alignment, 64-bit pointers. */
#if defined(__cplusplus)
#  define KAVRI_CWSEG_STATIC_ASSERT static_assert
#else
#  define KAVRI_CWSEG_STATIC_ASSERT _Static_assert
#endif
#if !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ < 201112L
/* C99 has no static assertion; the layout is checked by C11 and C++ builds. */
#else
KAVRI_CWSEG_STATIC_ASSERT(sizeof(void *) == 8, "kavri-cwseg targets 64-bit hosts");
KAVRI_CWSEG_STATIC_ASSERT(sizeof(kavri_cwseg_options_t) == 12, "options layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_options_t, clr_alpha) == 4, "options layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_options_t, clr_alnum) == 8, "options layout");
KAVRI_CWSEG_STATIC_ASSERT(sizeof(kavri_cwseg_rawword_t) == 16, "raw item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_rawword_t, length) == 8, "raw item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_rawword_t, pos) == 12, "raw item layout");
KAVRI_CWSEG_STATIC_ASSERT(sizeof(kavri_cwseg_span_t) == 32, "span item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_span_t, length) == 8, "span item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_span_t, pos) == 12, "span item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_span_t, start) == 16, "span item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_span_t, end) == 24, "span item layout");
KAVRI_CWSEG_STATIC_ASSERT(sizeof(kavri_cwseg_wordfreq_t) == 24, "frequency item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_wordfreq_t, length) == 8, "frequency item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_wordfreq_t, pos) == 12, "frequency item layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_wordfreq_t, freq) == 16, "frequency item layout");
KAVRI_CWSEG_STATIC_ASSERT(sizeof(kavri_cwseg_wordfreq_list_t) == 24, "frequency record layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_wordfreq_list_t, count) == 8, "frequency record layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_wordfreq_list_t, max_freq) == 12,
                          "frequency record layout");
KAVRI_CWSEG_STATIC_ASSERT(offsetof(kavri_cwseg_wordfreq_list_t, sum_freq) == 16,
                          "frequency record layout");
#endif
#undef KAVRI_CWSEG_STATIC_ASSERT

#endif /* KAVRI_CWSEG_H */
