/* The host of the README's Windows section, built against the package's
 * import libraries (and, for comparison, against the Linux build).
 *
 *   readme_host CONF_DIR TEXT_FILE OUT_FILE
 *
 * CONF_DIR is "<package>/share/kavri-cwseg/".  Every line of the UTF-8 file
 * is segmented twice: every word in order with its part-of-speech byte
 * (kavri_cwseg_seg_utf8_raw), and every distinct word with its count as
 * UCS-2 (kavri_cwseg_seg_utf8_2_ucs2), each word converted back to UTF-8
 * through kavri-charconv.  OUT_FILE is written in binary mode, so that it
 * holds the same bytes on every platform. */
#include <kavri_cscvt.h>
#include <kavri_cwseg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The whole file in a NUL-terminated heap block, or NULL. */
static char *ReadWhole(const char *path, size_t *size) {
  FILE *file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t capacity = 1 << 20, used = 0, got;
  char *bytes = malloc(capacity + 1);
  while (bytes != NULL && (got = fread(bytes + used, 1, capacity - used, file)) > 0) {
    used += got;
    if (used == capacity) {
      char *grown = realloc(bytes, 2 * capacity + 1);
      if (grown == NULL) free(bytes);
      bytes = grown;
      capacity *= 2;
    }
  }
  fclose(file);
  if (bytes != NULL) bytes[used] = '\0';
  *size = used;
  return bytes;
}

static void SegmentLine(kavri_cwseg_handle_t *handle, void *ctx, const char *line, size_t length,
                        FILE *out) {
  kavri_cwseg_options_t options = {0, 0, 0}; /* clr_digit, clr_alpha, clr_alnum */

  /* Every word in text order; the words are UTF-8, `length` bytes each. */
  kavri_cwseg_rawword_t *words = NULL;
  uint64_t count = 0;
  if (kavri_cwseg_seg_utf8_raw(handle, &options, line, length, &words, &count) == 0) {
    for (uint64_t i = 0; i < count; ++i) {
      fprintf(out, "%s/%u ", (const char *)words[i].word, words[i].pos);
    }
    kavri_cwseg_recycle_utf8_raw(&words, count);
  }
  fputc('\n', out);

  /* Every distinct word once with its count; the words are UCS-2 here. */
  kavri_cwseg_wordfreq_list_t *freq = NULL;
  if (kavri_cwseg_seg_utf8_2_ucs2(handle, &options, line, length, &freq) == 0) {
    for (uint32_t i = 0; i < freq->count; ++i) {
      char *utf8 = NULL;
      uint64_t utf8_len = 0;
      if (kavri_cscvt_unicode_to_utf8(ctx, (const uint16_t *)freq->items[i].word,
                                      freq->items[i].length, &utf8, &utf8_len) == 0) {
        fprintf(out, "%s*%u ", utf8, freq->items[i].freq);
        kavri_cscvt_dest_recycle(&utf8);
      }
    }
    fprintf(out, "(sum %u, max %u)\n", freq->sum_freq, freq->max_freq);
    kavri_cwseg_recycle(&freq);
  }
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: readme_host CONF_DIR TEXT_FILE OUT_FILE\n");
    return 2;
  }
  void *ctx = NULL;
  kavri_cwseg_handle_t *handle = NULL;
  if (kavri_cscvt_create(0, &ctx) != 0) return 1; /* strict: ill-formed text is refused */
  if (kavri_cwseg_init(argv[1], ctx, &handle) != 0) {
    fprintf(stderr, "readme_host: cannot load %sfriso.ini\n", argv[1]);
    return 1;
  }
  size_t size = 0;
  char *text = ReadWhole(argv[2], &size);
  FILE *out = fopen(argv[3], "wb");
  if (text == NULL || out == NULL) {
    fprintf(stderr, "readme_host: cannot read %s or write %s\n", argv[2], argv[3]);
    return 1;
  }
  for (char *line = text; line < text + size;) {
    char *end = memchr(line, '\n', (size_t)(text + size - line));
    if (end == NULL) end = text + size;
    size_t length = (size_t)(end - line);
    if (length > 0 && line[length - 1] == '\r') --length;
    if (length > 0) SegmentLine(handle, ctx, line, length, out);
    line = end + 1;
  }
  free(text);
  fclose(out);
  kavri_cwseg_destroy(&handle);
  kavri_cscvt_destroy(&ctx); /* after the last handle that uses it */
  return 0;
}
