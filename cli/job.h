// The units of work between reading, segmenting and writing.  The reader
// cuts the input into jobs, numbered in input order; any thread turns a job
// into an outcome; the writer puts outcomes out in that order.
#ifndef CWSEG_JOB_H
#define CWSEG_JOB_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decode.h"
#include "frequencies.h"
#include "segmenter.h"
#include "text.h"

namespace cwseg {

enum class message_kind {
  error,       // the input or piece could not be used: exit status 1
  warning,     // said, and the run goes on as if it had not been
  ill_formed,  // an error about one piece; the writer says only so many a file
  nul,         // a warning about one piece; likewise
};

struct message_t {
  message_kind kind = message_kind::error;
  std::string text;  // without the "cwseg: " in front
  size_t at = 0;     // said after this many bytes of the outcome's output
};

// A line of a lines job: where its bytes are in the job's `bytes`, without
// its line break, and where it was in the file.
struct line_t {
  size_t begin = 0;
  size_t size = 0;
  uint64_t number = 0;  // from 1
  uint64_t offset = 0;  // byte offset of its first byte in the file
};

struct job_t {
  enum class kind_t {
    notice,  // only `messages`: an input that cannot be read, an empty one
    lines,   // `lines` of `bytes`, each a piece, still in the file's encoding
    part,    // units [begin, end) of the decoded file `whole`, its part `part`
  };
  kind_t kind = kind_t::notice;
  uint64_t sequence = 0;  // set when the job is handed over
  std::shared_ptr<const source_t> source;
  uint64_t input_bytes = 0;         // of the file, for the progress line
  std::vector<message_t> messages;  // said before anything else of the job

  std::string bytes;
  std::vector<line_t> lines;

  shared_text_t whole;
  std::shared_ptr<const byte_map_t> whole_map;  // with --offsets: where its units came from
  size_t begin = 0, end = 0;
  size_t part = 0;
  bool last = true;  // the file's last part; a file not cut is part 0 and last
  // Of a file cut into several parts: the sum of their frequencies, which
  // the worker of each part adds to.
  std::shared_ptr<frequency_sum_t> parts_sum;
};

struct outcome_t {
  uint64_t sequence = 0;
  std::shared_ptr<const source_t> source;
  uint64_t input_bytes = 0;
  std::vector<message_t> messages;  // in order, each placed in `output`
  std::string output;               // rendered pieces, with what goes between them
  bool has_pieces = false;          // `output` holds a piece: a separator goes before it
  uint64_t segmented = 0;           // pieces that went through the library
  bool failed = false;              // a message was an error

  // A part of a file cut into several: its raw result, for the writer to
  // put together with the other parts, or its frequencies, already in
  // `parts_sum`.  `output` is then empty.
  bool is_part = false;
  size_t part = 0;
  bool last = true;
  bool part_ok = true;
  segmented_t part_result;
  std::shared_ptr<frequency_sum_t> parts_sum;
};

}  // namespace cwseg

#endif  // CWSEG_JOB_H
