// Writing in order.
#include "writer.h"

#include <cerrno>
#include <utility>

#include "terminal.h"

namespace cwseg {
namespace {

// After this many messages about the pieces of one file, one line says
// that the rest go unsaid.
constexpr unsigned kSaidPerFile = 10;

}  // namespace

writer_t::writer_t(const report_t &report, bool raw, std::FILE *out, progress_t &progress)
    : report_(report),
      raw_(raw),
      out_(out),
      out_is_terminal_(IsTerminal(out)),
      progress_(progress) {}

void writer_t::Begin() { Put(report_.Begin()); }

void writer_t::Write(outcome_t &&outcome) {
  segmented_ += outcome.segmented;
  failed_ = failed_ || outcome.failed;
  if (outcome.is_part) {
    TakePart(outcome);
  } else {
    PutPieces(outcome);
  }
  if (out_is_terminal_) FlushOut();  // the words above the progress line
  progress_.Advance(outcome.input_bytes);
}

void writer_t::Tick() {
  if (out_is_terminal_) FlushOut();
  progress_.Tick();
}

// The output with each message in its place, and before its first byte
// what separates it from the pieces written before.
void writer_t::PutPieces(const outcome_t &outcome) {
  const std::string &output = outcome.output;
  size_t written = 0;
  bool separated = !outcome.has_pieces;
  auto put_until = [&](size_t end) {
    if (end <= written) return;
    if (!separated && pieces_ > 0) Put(report_.Between());
    separated = true;
    Put(output, written, end);
    written = end;
  };
  for (const message_t &message : outcome.messages) {
    put_until(message.at);
    Say(message, outcome.source.get());
  }
  put_until(output.size());
  if (outcome.has_pieces) ++pieces_;
}

// Parts come in order, each once; the last one completes the file, whose
// result is then what one call on the whole would have given.  The parts of
// a file whose reading abandoned them never see their last: the next file's
// first part starts afresh.
void writer_t::TakePart(outcome_t &outcome) {
  for (const message_t &message : outcome.messages) Say(message, outcome.source.get());
  if (outcome.part == 0) {
    parts_ok_ = true;
    raw_parts_ = segmented_t{};
  }
  parts_ok_ = parts_ok_ && outcome.part_ok;
  if (raw_) {
    raw_parts_.Append(outcome.part_result);
  }
  if (!outcome.last || !parts_ok_) return;
  // Every part is written, so every worker has added its part to the sum.
  outcome_t whole;
  whole.source = outcome.source;
  report_.Piece(piece_t{outcome.source->name, 0}, raw_ ? raw_parts_ : outcome.parts_sum->Result(),
                whole.output);
  whole.has_pieces = true;
  raw_parts_ = segmented_t{};
  PutPieces(whole);
}

void writer_t::Say(const message_t &message, const source_t *source) {
  if (source != said_source_) {
    said_source_ = source;
    ill_formed_said_ = nul_said_ = 0;
  }
  unsigned *said = message.kind == message_kind::ill_formed ? &ill_formed_said_
                   : message.kind == message_kind::nul      ? &nul_said_
                                                            : nullptr;
  std::string text = message.text;
  if (said != nullptr && ++*said > kSaidPerFile) {
    if (*said > kSaidPerFile + 1) return;
    text = source->name + (message.kind == message_kind::nul
                               ? ": further lines with a NUL character are not reported"
                               : ": further ill-formed lines are not reported");
  }
  FlushOut();  // what comes before the message in the output, out before it
  progress_.Clear();
  std::fprintf(stderr, "cwseg: %s\n", text.c_str());
}

void writer_t::Flush() { FlushOut(); }

void writer_t::Total(const frequency_sum_t &sum) { Put(report_.Total(sum.Result(), sum.Pieces())); }

void writer_t::End() {
  Put(report_.End(pieces_));
  progress_.Finish();
}

void writer_t::Put(const std::string &text, size_t begin, size_t end) {
  if (end <= begin || write_error_ != 0) return;
  if (out_is_terminal_) progress_.Clear();
  if (std::fwrite(text.data() + begin, 1, end - begin, out_) != end - begin) NoteWriteError();
}

void writer_t::FlushOut() {
  if (write_error_ == 0 && std::fflush(out_) != 0) NoteWriteError();
}

// errno says why, right after the call that failed; later calls on the
// stream may not set it at all.
void writer_t::NoteWriteError() {
  if (write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
}

}  // namespace cwseg
