// The output in input order: the report's pieces with what goes between
// them, the messages on standard error where they belong among them, the
// parts of a cut file put back together, and the progress line.  Runs on
// one thread at a time.
#ifndef CWSEG_WRITER_H
#define CWSEG_WRITER_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "frequencies.h"
#include "job.h"
#include "progress.h"
#include "report.h"

namespace cwseg {

class writer_t {
 public:
  // `raw`: the pieces are words in order, else frequencies.  When `out` is
  // a terminal, which may be the progress line's too, the line is taken off
  // before each write and drawn again below what was written.
  writer_t(const report_t &report, bool raw, std::FILE *out, progress_t &progress);

  void Begin();
  // The outcomes, each once, in the order of their sequence numbers.
  void Write(outcome_t &&outcome);
  void Flush();  // what was written so far, out to the reader of the output
  void Tick();
  void Total(const frequency_sum_t &sum);
  void End();

  bool Failed() const { return failed_; }
  uint64_t Segmented() const { return segmented_; }
  // The errno of the first write or flush of the output that failed (a
  // full disk: ENOSPC), or 0.  Output stops there.
  int WriteError() const { return write_error_; }

 private:
  void Put(const std::string &text) { Put(text, 0, text.size()); }
  void Put(const std::string &text, size_t begin, size_t end);
  void FlushOut();
  void NoteWriteError();
  void PutPieces(const outcome_t &outcome);
  void Say(const message_t &message, const source_t *source);
  void TakePart(outcome_t &outcome);

  const report_t &report_;
  const bool raw_;
  std::FILE *const out_;
  const bool out_is_terminal_;
  progress_t &progress_;
  uint64_t pieces_ = 0;  // written
  uint64_t segmented_ = 0;
  bool failed_ = false;
  int write_error_ = 0;

  // Piece messages are said only so many times a file.
  const source_t *said_source_ = nullptr;
  unsigned ill_formed_said_ = 0;
  unsigned nul_said_ = 0;

  // The parts of a cut file so far (their frequencies sum in the parts'
  // own frequency_sum_t).
  bool parts_ok_ = true;
  segmented_t raw_parts_;
};

}  // namespace cwseg

#endif  // CWSEG_WRITER_H
