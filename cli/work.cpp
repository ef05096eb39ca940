// Jobs to outcomes.  Everything here runs on any worker thread: it reads the
// job and the shared context and writes only the outcome and the worker's
// own state.
#include "work.h"

#include <algorithm>
#include <utility>

#include "input.h"

namespace cwseg {
namespace {

std::string Refusal(const piece_t &piece, status_t status) {
  if (status == status_t::starts_with_fffe) {
    return Label(piece) + ": text starts with U+FFFE, a byte-swapped byte-order mark";
  }
  return Label(piece) + ": ill-formed UTF-16 text (--replace-invalid segments it with U+FFFD)";
}

bool HasNul(text_view_t text) {
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    return bytes->find('\0') != std::string_view::npos;
  }
  const utf16_view_t units = std::get<utf16_view_t>(text);
  return std::find(units.data, units.data + units.size, 0) != units.data + units.size;
}

// The words' places, units [start, end) of the text segmented that begins
// at unit `first` of the mapped text, as bytes of the input.
void PlaceInInput(segmented_t &result, const byte_map_t &map, size_t first) {
  for (word_t &word : result.words) {
    const uint64_t start = map.Begin(first + word.start);
    word.end = map.End(first + word.end - 1);
    word.start = start;
  }
}

// Where a piece stands in the input, for the --total sum: jobs in order,
// the pieces of a job in order.
uint64_t Order(uint64_t sequence, size_t index) { return (sequence << 32) | index; }

// Hands a piece's raw words from the library straight to the report.
class rendering_sink_t final : public raw_sink_t {
 public:
  rendering_sink_t(const report_t &report, std::string &out) : report_(report), out_(out) {}

  void Take(const kavri_cwseg_rawword_t *items, uint64_t count) override {
    report_.PieceItems(items, count, first_, out_);
    first_ = false;
  }

 private:
  const report_t &report_;
  std::string &out_;
  bool first_ = true;
};

class outcome_builder_t {
 public:
  outcome_builder_t(job_t &job, const work_context_t &context) : context_(context) {
    outcome_.sequence = job.sequence;
    outcome_.source = job.source;
    outcome_.input_bytes = job.input_bytes;
    outcome_.messages = std::move(job.messages);
    for (const message_t &message : outcome_.messages) Note(message.kind);
    // Room for about what the words format makes of the lines (a delimiter
    // a word), so that the output seldom grows by copying.
    if (job.kind == job_t::kind_t::lines) {
      outcome_.output.reserve(job.bytes.size() + job.bytes.size() / 2 + job.lines.size());
    }
  }

  void Say(message_kind kind, std::string text) {
    outcome_.messages.push_back(message_t{kind, std::move(text), outcome_.output.size()});
    Note(kind);
  }

  void Render(const piece_t &piece, const segmented_t &result) {
    Separate();
    context_.report.Piece(piece, result, outcome_.output);
  }

  // A piece that came through the library.
  void Segmented(const piece_t &piece, const segmented_t &result, uint64_t order,
                 worker_state_t &state) {
    ++outcome_.segmented;
    if (context_.total) {
      state.total.Add(result, order, 1);
    } else {
      Render(piece, result);
    }
  }

  // Segments a piece that came through the library straight into the
  // output (report_t::TakesItems); on a refusal the output is as before.
  status_t SegmentAndRender(text_view_t text) {
    const size_t mark = outcome_.output.size();
    const bool had_pieces = outcome_.has_pieces;
    Separate();
    rendering_sink_t sink(context_.report, outcome_.output);
    const status_t status = context_.segmenter.Segment(text, sink);
    if (status != status_t::ok) {
      outcome_.output.resize(mark);
      outcome_.has_pieces = had_pieces;
      return status;
    }
    context_.report.EndItems(outcome_.output);
    ++outcome_.segmented;
    return status;
  }

  // A piece that did not.
  void Refused(const piece_t &piece) {
    const std::string stand_in = context_.report.Refused(piece);
    if (stand_in.empty()) return;
    Separate();
    outcome_.output += stand_in;
  }

  outcome_t &Outcome() { return outcome_; }

 private:
  // What goes before a piece that follows another.
  void Separate() {
    if (outcome_.has_pieces) outcome_.output += context_.report.Between();
    outcome_.has_pieces = true;
  }

  void Note(message_kind kind) {
    if (kind == message_kind::error || kind == message_kind::ill_formed) outcome_.failed = true;
  }

  const work_context_t &context_;
  outcome_t outcome_;
};

void WorkLines(const job_t &job, const work_context_t &context, worker_state_t &state,
               outcome_builder_t &out) {
  const source_t &source = *job.source;
  const bool raw = context.raw && !context.total;
  // The words format renders each line's words as the library returns them.
  const bool direct = raw && !context.offsets && context.report.TakesItems();
  segmented_t result;  // each line's, in the room of the lines before
  for (size_t i = 0; i < job.lines.size(); ++i) {
    const line_t &line = job.lines[i];
    const piece_t piece{source.name, line.number};
    if (line.size == 0) {
      if (context.report.KeepsEmptyLines()) out.Render(piece, segmented_t{});
      continue;
    }
    const char *bytes = job.bytes.data() + line.begin;
    decoded_t decoded;
    byte_map_t map = byte_map_t::Bytes(line.offset);
    text_view_t text = std::string_view(bytes, line.size);
    // Well-formed UTF-8 is segmented where it lies; the rest is decoded.
    if (source.encoding != text_encoding::utf8 ||
        FirstIllFormedUtf8(bytes, line.size) < line.size) {
      if (context.offsets) {
        context.decoder.DecodeMapped(bytes, line.size, source.encoding, line.offset, decoded, map);
      } else {
        context.decoder.Decode(bytes, line.size, source.encoding, decoded);
      }
      if (decoded.ill_formed) {
        out.Say(message_kind::ill_formed,
                IllFormedMessage(source, line.number, line.offset + decoded.bad_offset, bytes,
                                 line.size));
        out.Refused(piece);
        continue;
      }
      text = View(decoded.text);
    }
    if (HasNul(text)) out.Say(message_kind::nul, NulMessage(source, line.number));
    const status_t status = direct ? out.SegmentAndRender(text)
                                   : context.segmenter.Segment(text, raw, result, context.offsets);
    if (status != status_t::ok) {
      out.Say(message_kind::error, Refusal(piece, status));
      out.Refused(piece);
      continue;
    }
    if (direct) continue;
    if (context.offsets) PlaceInInput(result, map, 0);
    out.Segmented(piece, result, Order(job.sequence, i), state);
  }
}

// The frequencies of one part of a file cut for several threads: one
// frequency call, whose distinct words go straight into the file's sum, or
// into the worker's --total.  Counting the raw calls' words instead made
// every occurrence a block of its own: 1.20 times the instructions of this
// (-j 2 over 3.4 MB).
void CountPart(const job_t &job, const work_context_t &context, worker_state_t &state,
               outcome_builder_t &out) {
  segmented_t &result = state.part_result;  // keeps its room from part to part
  const status_t status =
      context.segmenter.Segment(View(job.whole.view, job.begin, job.end), false, result);
  const bool ok = status == status_t::ok;
  if (!ok) out.Say(message_kind::error, Refusal(piece_t{job.source->name, 0}, status));
  outcome_t &outcome = out.Outcome();
  if (ok && job.last) outcome.segmented = 1;  // the file is one piece, once complete
  const uint64_t pieces = job.part == 0 ? 1 : 0;
  if (context.total) {
    if (ok) state.total.Add(result, Order(job.sequence, 0), pieces);
    return;
  }
  outcome.is_part = true;
  outcome.part = job.part;
  outcome.last = job.last;
  outcome.part_ok = ok;
  outcome.parts_sum = job.parts_sum;
  if (ok) job.parts_sum->Add(result, job.part, pieces);
}

// A whole file, or one part of it.  A part's raw result goes back
// unrendered: the writer puts the parts together.
void WorkPart(const job_t &job, const work_context_t &context, worker_state_t &state,
              outcome_builder_t &out) {
  const bool raw = context.raw && !context.total;
  // A file read whole, not cut, is one frequency call; each part of a cut
  // one is one too, summed as it comes (CountPart).
  const bool cut = job.part > 0 || !job.last;
  if (!raw && cut) {
    CountPart(job, context, state, out);
    return;
  }
  const piece_t piece{job.source->name, 0};
  segmented_t result;
  const status_t status = context.segmenter.Segment(View(job.whole.view, job.begin, job.end), raw,
                                                    result, context.offsets);
  if (status == status_t::ok && job.whole_map) PlaceInInput(result, *job.whole_map, job.begin);
  if (status != status_t::ok) out.Say(message_kind::error, Refusal(piece, status));
  if (!cut) {
    if (status == status_t::ok) out.Segmented(piece, result, Order(job.sequence, 0), state);
    return;
  }
  // A part's raw words, for the writer to put together.
  outcome_t &outcome = out.Outcome();
  outcome.is_part = true;
  outcome.part = job.part;
  outcome.last = job.last;
  outcome.part_ok = status == status_t::ok;
  if (outcome.part_ok && job.last) outcome.segmented = 1;  // the file is one piece, once complete
  outcome.part_result = std::move(result);
}

}  // namespace

outcome_t Work(job_t &&job, const work_context_t &context, worker_state_t &state) {
  outcome_builder_t out(job, context);
  switch (job.kind) {
    case job_t::kind_t::lines:
      WorkLines(job, context, state, out);
      break;
    case job_t::kind_t::part:
      WorkPart(job, context, state, out);
      break;
    case job_t::kind_t::notice:
      break;
  }
  return std::move(out.Outcome());
}

}  // namespace cwseg
