/* kavri_cwseg.h from C: it compiles as C11 and as C99 with -pedantic-errors,
 * every function has the prototype that the manual gives, the records have
 * the layout that crosses the boundary, and a C host can go through one
 * handle's life against the shared library. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "kavri_cwseg.h"

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
/* C11 puts the second argument into the compiler's message; the C99 form below drops it, so there
   only the typedef's name and position point at the broken check. */
#define LAYOUT(cond, what) _Static_assert(cond, what)
#else
/* C99 has no _Static_assert: a negative array size stops the build. */
#define LAYOUT_CAT2(a, b) a##b
/* The extra macro level lets __LINE__ expand before ## pastes it. Pasted directly, each typedef
   would be named layout_check___LINE__, and C99 rejects a repeated typedef in one scope. Hence
   also at most one LAYOUT on a source line. */
#define LAYOUT_CAT(a, b) LAYOUT_CAT2(a, b)
#define LAYOUT(cond, what) typedef char LAYOUT_CAT(layout_check_, __LINE__)[(cond) ? 1 : -1]
#endif

/* The last field starts at 8 and the size is 12, so three 4-byte slots fill the record with no
   padding. */
LAYOUT(sizeof(kavri_cwseg_options_t) == 12, "options size");
LAYOUT(offsetof(kavri_cwseg_options_t, clr_digit) == 0, "options clr_digit");
LAYOUT(offsetof(kavri_cwseg_options_t, clr_alpha) == 4, "options clr_alpha");
LAYOUT(offsetof(kavri_cwseg_options_t, clr_alnum) == 8, "options clr_alnum");
/* length at 8, straight after the word pointer, fits a target with 8-byte pointers; a 32-bit build
   is expected to stop here. */
LAYOUT(sizeof(kavri_cwseg_rawword_t) == 16, "rawword size");
LAYOUT(offsetof(kavri_cwseg_rawword_t, word) == 0, "rawword word");
LAYOUT(offsetof(kavri_cwseg_rawword_t, length) == 8, "rawword length");
LAYOUT(offsetof(kavri_cwseg_rawword_t, pos) == 12, "rawword pos");
/* The size is a multiple of 8, so word stays aligned in every element of an array of these
   records. */
LAYOUT(sizeof(kavri_cwseg_wordfreq_t) == 24, "wordfreq size");
LAYOUT(offsetof(kavri_cwseg_wordfreq_t, word) == 0, "wordfreq word");
LAYOUT(offsetof(kavri_cwseg_wordfreq_t, length) == 8, "wordfreq length");
LAYOUT(offsetof(kavri_cwseg_wordfreq_t, pos) == 12, "wordfreq pos");
LAYOUT(offsetof(kavri_cwseg_wordfreq_t, freq) == 16, "wordfreq freq");
LAYOUT(sizeof(kavri_cwseg_wordfreq_list_t) == 24, "list size");
LAYOUT(offsetof(kavri_cwseg_wordfreq_list_t, items) == 0, "list items");
LAYOUT(offsetof(kavri_cwseg_wordfreq_list_t, count) == 8, "list count");
LAYOUT(offsetof(kavri_cwseg_wordfreq_list_t, max_freq) == 12, "list max_freq");
LAYOUT(offsetof(kavri_cwseg_wordfreq_list_t, sum_freq) == 16, "list sum_freq");

/* Every export, through a pointer of the exact type the manual gives. */
typedef int32_t (*raw_ucs2_in_fn)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                  const uint16_t *, uint64_t, kavri_cwseg_rawword_t **, uint64_t *);
typedef int32_t (*raw_utf8_in_fn)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                  const char *, uint64_t, kavri_cwseg_rawword_t **, uint64_t *);
typedef int32_t (*freq_ucs2_in_fn)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                   const uint16_t *, uint64_t, kavri_cwseg_wordfreq_list_t **);
typedef int32_t (*freq_utf8_in_fn)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                   const char *, uint64_t, kavri_cwseg_wordfreq_list_t **);
typedef int32_t (*recycle_raw_fn)(kavri_cwseg_rawword_t **, uint64_t);
typedef int32_t (*recycle_freq_fn)(kavri_cwseg_wordfreq_list_t **);

/* These initialisers are the prototype check: a function whose type differs from the pointer's is
   a constraint violation, which -pedantic-errors turns into a build failure. Taking the addresses
   also makes each export resolve at link or load time. */
static int32_t (*const p_init)(const char *, void *, kavri_cwseg_handle_t **) = kavri_cwseg_init;
static int32_t (*const p_destroy)(kavri_cwseg_handle_t **) = kavri_cwseg_destroy;
static const raw_ucs2_in_fn p_raw_ucs2[] = {kavri_cwseg_seg_ucs2_raw,
                                            kavri_cwseg_seg_ucs2_to_utf8_raw};
/* Order matters: main calls element 0, whose words are UTF-8, and must release them with the UTF-8
   entry of p_recycle_raw. */
static const raw_utf8_in_fn p_raw_utf8[] = {kavri_cwseg_seg_utf8_raw,
                                            kavri_cwseg_seg_utf8_2_ucs2_raw};
static const freq_ucs2_in_fn p_freq_ucs2[] = {kavri_cwseg_seg, kavri_cwseg_seg_ucs2,
                                              kavri_cwseg_seg_ucs2_to_utf8};
static const freq_utf8_in_fn p_freq_utf8[] = {kavri_cwseg_seg_utf8, kavri_cwseg_seg_utf8_2_ucs2};
/* Element 1 is the UTF-8 release call that main uses. */
static const recycle_raw_fn p_recycle_raw[] = {kavri_cwseg_recycle_raw,
                                               kavri_cwseg_recycle_utf8_raw};
static const recycle_freq_fn p_recycle_freq[] = {kavri_cwseg_recycle, kavri_cwseg_recycle_utf8};

static int passed = 0;
static int failed = 0;

/* A failed check is counted and printed, but execution goes on, so code that depends on the
   condition needs its own guard. The do/while wrapper makes the macro one statement, usable as the
   body of an unbraced for or if. */
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (cond) {                                                                \
      ++passed;                                                                \
    } else {                                                                   \
      ++failed;                                                                \
      fprintf(stdout, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                          \
  } while (0)

int main(void) {
  size_t i;
  kavri_cwseg_handle_t *handle = NULL;
  kavri_cwseg_rawword_t *items = NULL;
  uint64_t count = 0;
  /* Hex escapes keep the bytes independent of the compiler's source character set. Seven
     characters of 3 bytes plus " hello" make 27 bytes. The space after \xa0 also ends that escape. */
  const char text[] =
      "\xe6\x88\x91\xe4\xbb\xac\xe5\x9c\xa8\xe5\x8c\x97\xe4\xba\xac"
      "\xe5\xad\xa6\xe4\xb9\xa0 hello"; /* "我们在北京学习 hello" */
  const kavri_cwseg_options_t options = {0, 0, 0};

  CHECK(p_init != NULL && p_destroy != NULL);
  for (i = 0; i < sizeof p_raw_ucs2 / sizeof p_raw_ucs2[0]; ++i) CHECK(p_raw_ucs2[i] != NULL);
  for (i = 0; i < sizeof p_raw_utf8 / sizeof p_raw_utf8[0]; ++i) CHECK(p_raw_utf8[i] != NULL);
  for (i = 0; i < sizeof p_freq_ucs2 / sizeof p_freq_ucs2[0]; ++i) CHECK(p_freq_ucs2[i] != NULL);
  for (i = 0; i < sizeof p_freq_utf8 / sizeof p_freq_utf8[0]; ++i) CHECK(p_freq_utf8[i] != NULL);
  for (i = 0; i < sizeof p_recycle_raw / sizeof p_recycle_raw[0]; ++i)
    CHECK(p_recycle_raw[i] != NULL);
  for (i = 0; i < sizeof p_recycle_freq / sizeof p_recycle_freq[0]; ++i)
    CHECK(p_recycle_freq[i] != NULL);
  /* Compared by content, so a changed key string still compiles but fails here. */
  CHECK(strcmp(KAVRI_CWSEG_OPT_CLR_DIGIT, "cwseg.clr_digit") == 0);
  CHECK(strcmp(KAVRI_CWSEG_OPT_CLR_ALPHA, "cwseg.clr_alpha") == 0);
  CHECK(strcmp(KAVRI_CWSEG_OPT_CLR_ALNUM, "cwseg.clr_alnum") == 0);
  CHECK(strcmp(KAVRI_CWSEG_OPT_CLR_STOPWORD, "cwseg.clr_stopword") == 0);

  /* One handle's life. */
  CHECK(p_init(KAVRI_CONF_DIR, NULL, &handle) == 0);
  CHECK(handle != NULL);
  /* If init gave no handle, segmentation is skipped and the destroy checks below still run. */
  if (handle != NULL) {
    CHECK(p_raw_utf8[0](handle, &options, text, (uint64_t)strlen(text), &items, &count) == 0);
    CHECK(items != NULL);
    CHECK(count > 1);
    if (items != NULL) {
      for (i = 0; i < count; ++i) {
        CHECK(items[i].word != NULL);
        /* length counts bytes without the terminator: a word of two of these Chinese characters
           has length 6. */
        if (items[i].word != NULL) CHECK(strlen((const char *)items[i].word) == items[i].length);
        CHECK(items[i].pos <= 255);
      }
    }
    /* The release needs the count from the segmentation call, and must reset the caller's pointer
       to NULL. */
    CHECK(p_recycle_raw[1](&items, count) == 0);
    CHECK(items == NULL);
  }
  CHECK(p_destroy(&handle) == 0);
  CHECK(handle == NULL);
  /* The handle is already NULL here, so this checks that a repeated destroy also returns 0. */
  CHECK(p_destroy(&handle) == 0);

#if defined(__STDC_VERSION__)
  fprintf(stdout, "compiled as C %ld\n", (long)__STDC_VERSION__);
#endif
  fprintf(stdout, "c_header_test: %d passed, %d failed\n", passed, failed);
  /* The exit status carries the result to whatever runs the test; one failed check is enough for
     1. */
  return failed == 0 ? 0 : 1;
}
