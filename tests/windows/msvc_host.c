/* A host built as Visual C++ builds one: compiled for the MSVC ABI
 * (x86_64-pc-windows-msvc) and linked by an MSVC-style linker against the
 * package's kavri_cwseg.lib and kavri_charconv.lib.  It needs no C runtime,
 * so it builds where no MSVC headers or CRT are installed: it includes only
 * the package's headers (whose <stddef.h> and <stdint.h> the compiler itself
 * provides), starts at HostStart and ends through ExitProcess.
 *
 * Its exit status names the first step that failed, 0 when all held:
 *   10 kavri_cscvt_create      14 the words of the raw call
 *   11 kavri_cwseg_init        15 kavri_cwseg_seg_utf8_2_ucs2
 *   12 kavri_cwseg_seg_utf8_raw 16 kavri_cscvt_unicode_to_utf8 of a word
 *   13 the number of words     17 the frequencies
 *   18 kavri_cwseg_reload of the same folder, then the raw call again
 *   19 kavri_cwseg_seg_utf8_spans, its words or their places
 * CONF_DIR is the package's "<folder>/share/kavri-cwseg/". */
#include <kavri_cscvt.h>
#include <kavri_cwseg.h>

#ifndef CONF_DIR
#error "CONF_DIR must name the package's share/kavri-cwseg/ folder"
#endif

__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int status);

/* The sentence and its words in order; each word occurs once. */
static const char kText[] = "讲座持续了两个小时。";
static const char *const kWords[] = {"讲座", "持续", "了", "两个", "小时", "。"};
enum { kWordCount = sizeof kWords / sizeof kWords[0] };

static int SameWord(const char *word, uint64_t length, const char *expected) {
  uint64_t i = 0;
  for (; i < length; ++i) {
    if (expected[i] == '\0' || word[i] != expected[i]) return 0;
  }
  return expected[i] == '\0' && word[i] == '\0';
}

/* Whether `word` is one of kWords. */
static int KnownWord(const char *word, uint64_t length) {
  for (int i = 0; i < kWordCount; ++i) {
    if (SameWord(word, length, kWords[i])) return 1;
  }
  return 0;
}

static unsigned RawWords(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options) {
  kavri_cwseg_rawword_t *words = NULL;
  uint64_t count = 0;
  if (kavri_cwseg_seg_utf8_raw(handle, options, kText, sizeof kText - 1, &words, &count) != 0) {
    return 12;
  }
  unsigned status = 0;
  if (count != kWordCount) {
    status = 13;
  } else {
    for (uint64_t i = 0; i < count && status == 0; ++i) {
      if (!SameWord(words[i].word, words[i].length, kWords[i])) status = 14;
    }
  }
  kavri_cwseg_recycle_utf8_raw(&words, count);
  return status;
}

/* The span call: the raw call's words, each where it stands (every word of
 * kText is one or more three-byte characters, one after the other). */
static unsigned Spans(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options) {
  kavri_cwseg_span_t *spans = NULL;
  uint64_t count = 0;
  if (kavri_cwseg_seg_utf8_spans(handle, options, kText, sizeof kText - 1, &spans, &count) != 0) {
    return 19;
  }
  unsigned status = count == kWordCount ? 0 : 19;
  uint64_t at = 0;
  for (uint64_t i = 0; i < count && status == 0; ++i) {
    const uint64_t length = spans[i].length;
    if (!SameWord(spans[i].word, length, kWords[i]) || spans[i].start != at ||
        spans[i].end != at + length) {
      status = 19;
    }
    at += length;
  }
  kavri_cwseg_recycle_utf8_spans(&spans, count);
  return status;
}

/* The frequencies as UCS-2 words, each converted back through kavri-charconv. */
static unsigned Frequencies(kavri_cwseg_handle_t *handle, void *ctx,
                            const kavri_cwseg_options_t *options) {
  kavri_cwseg_wordfreq_list_t *freq = NULL;
  if (kavri_cwseg_seg_utf8_2_ucs2(handle, options, kText, sizeof kText - 1, &freq) != 0) {
    return 15;
  }
  unsigned status = 0;
  if (freq->count != kWordCount || freq->sum_freq != kWordCount || freq->max_freq != 1) {
    status = 17;
  }
  for (uint32_t i = 0; i < freq->count && status == 0; ++i) {
    char *utf8 = NULL;
    uint64_t utf8_len = 0;
    if (kavri_cscvt_unicode_to_utf8(ctx, (const uint16_t *)freq->items[i].word,
                                    freq->items[i].length, &utf8, &utf8_len) != 0) {
      status = 16;
    } else if (!KnownWord(utf8, utf8_len) || freq->items[i].freq != 1) {
      status = 17;
    }
    kavri_cscvt_dest_recycle(&utf8);
  }
  kavri_cwseg_recycle(&freq);
  return status;
}

static unsigned Run(void) {
  const kavri_cwseg_options_t options = {0, 0, 0};
  void *ctx = NULL;
  kavri_cwseg_handle_t *handle = NULL;
  if (kavri_cscvt_create(0, &ctx) != 0) return 10;
  unsigned status = kavri_cwseg_init(CONF_DIR, ctx, &handle) == 0 ? 0 : 11;
  if (status == 0) status = RawWords(handle, &options);
  if (status == 0) status = Spans(handle, &options);
  if (status == 0) status = Frequencies(handle, ctx, &options);
  if (status == 0 && kavri_cwseg_reload(handle, CONF_DIR) != 0) status = 18;
  if (status == 0) status = RawWords(handle, &options);
  kavri_cwseg_destroy(&handle);
  kavri_cscvt_destroy(&ctx);
  return status;
}

void HostStart(void) { ExitProcess(Run()); }
