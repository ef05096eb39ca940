// Reading the input: files or standard input, the encoding and its
// byte-order mark, and the cutting into jobs.  With --lines a file is read,
// cut into lines and handed over a batch at a time, so that memory does not
// grow with the input and lines are segmented as they arrive.  Otherwise
// each file is read whole and is one piece; to let several threads share a
// large file, it may be cut into parts where the library's result does not
// change (see CutIntoParts).
#ifndef CWSEG_INPUT_H
#define CWSEG_INPUT_H

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "decode.h"
#include "job.h"
#include "options.h"
#include "text.h"

namespace cwseg {

struct read_options_t {
  input_encoding from = input_encoding::auto_detect;
  bool lines = false;
  bool cut_into_parts = false;  // whole files: cut large ones for several threads
  bool offsets = false;         // whole files: map the text's units to the input's bytes
  bool total = false;           // whole files: the parts go into a --total sum
  unsigned threads = 1;         // whole files: threads to check a large one on and cut it for
};

// Reads the input `name` ("-": standard input) and hands its jobs to
// `submit`, in input order, as soon as each is complete.  A whole UTF-8
// file cut for several threads is cut while it is read, each part handed
// over once its bytes are in and checked; if a later part is not
// well-formed, the parts handed over are never completed by a last one, and
// the file is taken again whole.
void ReadInput(const std::string &name, const read_options_t &options, const decoder_t &decoder,
               const std::function<void(job_t &&)> &submit);

// Where to cut a text of `Length(text)` units so that the library gives the
// same words for the parts as for the whole: after a sentence end (。！？)
// that a Chinese character follows, with nothing but line breaks and
// blanks between them, which the library drops there anyway.  Parts are
// about 128 KiB long, shorter toward the end so that `threads` threads
// finish together.  The ranges [begin, end) cover the text but the dropped
// runs, in order; one range when there is no such place.
std::vector<std::pair<size_t, size_t>> CutIntoParts(text_view_t text, unsigned threads);

}  // namespace cwseg

#endif  // CWSEG_INPUT_H
