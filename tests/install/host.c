/* A minimal host of the installed kavri-cwseg: one converter context, one
 * handle, one sentence segmented into its words in order and into its word
 * frequencies.  The configuration directory is argv[1], or the one that the
 * build names with KAVRI_HOST_CONF_DIR. */
#include <kavri_cscvt.h>
#include <kavri_cwseg.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
#ifdef KAVRI_HOST_CONF_DIR
  const char *conf_dir = argc > 1 ? argv[1] : KAVRI_HOST_CONF_DIR;
#else
  const char *conf_dir = argc > 1 ? argv[1] : "/usr/share/kavri-cwseg/";
#endif
  const char *text = "今天上午，市图书馆举办了一场讲座。讲座持续了两个小时。";
  const kavri_cwseg_options_t options = {0, 0, 0};
  void *ctx = NULL;
  kavri_cwseg_handle_t *handle = NULL;
  kavri_cwseg_rawword_t *words = NULL;
  uint64_t count = 0;
  kavri_cwseg_wordfreq_list_t *freq = NULL;
  int status = 0;

  if (kavri_cscvt_create(0, &ctx) != 0) return 1;
  if (kavri_cwseg_init(conf_dir, ctx, &handle) != 0) {
    fprintf(stderr, "host: cannot load configuration from %s\n", conf_dir);
    kavri_cscvt_destroy(&ctx);
    return 1;
  }

  if (kavri_cwseg_seg_utf8_raw(handle, &options, text, strlen(text), &words, &count) == 0) {
    for (uint64_t i = 0; i < count; ++i) printf("word %s\n", (const char *)words[i].word);
    kavri_cwseg_recycle_utf8_raw(&words, count);
  } else {
    status = 1;
  }

  if (kavri_cwseg_seg_utf8(handle, &options, text, strlen(text), &freq) == 0) {
    for (uint32_t i = 0; i < freq->count; ++i) {
      printf("freq %s %u\n", (const char *)freq->items[i].word, freq->items[i].freq);
    }
    printf("sum %u max %u\n", freq->sum_freq, freq->max_freq);
    kavri_cwseg_recycle_utf8(&freq);
  } else {
    status = 1;
  }

  /* The handle keeps the context: it goes first. */
  kavri_cwseg_destroy(&handle);
  kavri_cscvt_destroy(&ctx);
  return status;
}
