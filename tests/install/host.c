/* A host of kavri-cwseg: one handle, one sentence, its words in order and its
 * word frequencies.  The configuration directory is argv[1], or CONF_DIR as
 * the build defines it (pkg-config's confdir, CMake's KAVRI_CWSEG_CONF_DIR). */
#include <kavri_cwseg.h>
#include <stdio.h>
#include <string.h>

#ifndef CONF_DIR
#define CONF_DIR "/usr/local/share/kavri-cwseg/"
#endif

int main(int argc, char **argv) {
  const char *conf_dir = argc > 1 ? argv[1] : CONF_DIR;
  const char *text = "今天上午，市图书馆举办了一场讲座。讲座持续了两个小时。";
  const kavri_cwseg_options_t options = {0, 0, 0}; /* clr_digit, clr_alpha, clr_alnum */
  kavri_cwseg_handle_t *handle = NULL;
  kavri_cwseg_rawword_t *words = NULL;
  uint64_t count = 0;
  kavri_cwseg_wordfreq_list_t *freq = NULL;

  /* No converter context (NULL): strict conversion, and UTF-8 text needs none. */
  if (kavri_cwseg_init(conf_dir, NULL, &handle) != 0) {
    fprintf(stderr, "host: cannot load %sfriso.ini: missing, unreadable, or its lexicon holds "
                    "no word (the directory must end with '/')\n", conf_dir);
    return 1;
  }

  /* Every word in text order. */
  if (kavri_cwseg_seg_utf8_raw(handle, &options, text, strlen(text), &words, &count) != 0) {
    fprintf(stderr, "host: no word kept\n");
    kavri_cwseg_destroy(&handle);
    return 1;
  }
  for (uint64_t i = 0; i < count; ++i) printf("word %s\n", (const char *)words[i].word);
  kavri_cwseg_recycle_utf8_raw(&words, count);

  /* Every distinct word once, in byte order, with its count. */
  if (kavri_cwseg_seg_utf8(handle, &options, text, strlen(text), &freq) == 0) {
    for (uint32_t i = 0; i < freq->count; ++i) {
      printf("freq %s %u\n", (const char *)freq->items[i].word, freq->items[i].freq);
    }
    printf("sum %u max %u\n", freq->sum_freq, freq->max_freq);
    kavri_cwseg_recycle_utf8(&freq);
  }

  kavri_cwseg_destroy(&handle);
  return 0;
}
