// Input: bytes in, jobs out.  The byte-order mark is taken off here, so
// that the library never sees it as a character of the text.
#include "input.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "byte_source.h"

namespace cwseg {
namespace {

constexpr char kStandardInput[] = "(standard input)";
constexpr size_t kReadSize = 1 << 16;
// A lines job holds about this many bytes of lines, fewer when the input
// comes in slower than it is read: some milliseconds of work, and, with
// 2N jobs on their way, a few megabytes of text and output in memory.
constexpr size_t kBatchBytes = 1 << 14;
// The length of the parts of a whole file cut for several threads, in
// UTF-8 bytes (UTF-16 parts have half as many units).
constexpr size_t kPartBytes = 1 << 17;
// Toward the end of a file they shrink to this (see PartTarget).
constexpr size_t kLeastPartBytes = 1 << 15;
// A whole file is read this many bytes at a time, so that its first parts
// go to the workers while the rest is read.
constexpr size_t kWholeReadSize = 1 << 18;
// The first bytes of a whole file that settle whether it is cut while it
// is read: its byte-order mark and more than LooksLikeUtf16 reads.
constexpr size_t kStreamSettleBytes = 1 << 16;

using source_ptr = std::shared_ptr<const source_t>;

job_t Notice(const source_ptr &source, message_kind kind, const std::string &text,
             uint64_t input_bytes) {
  job_t job;
  job.source = source;
  job.input_bytes = input_bytes;
  if (!text.empty()) job.messages.push_back(message_t{kind, text, 0});
  return job;
}

// What names an input before its encoding is settled.
source_ptr UnsettledSource(const std::string &label) {
  auto unsettled = std::make_shared<source_t>();
  unsettled->name = label;
  return unsettled;
}

// Why a file's start refuses it, or "" when it does not.
std::string StartError(const file_start_t &start, const std::string &name) {
  switch (start.verdict) {
    case file_start_t::verdict_t::contradicts:
      return name + ": the byte-order mark contradicts --from";
    case file_start_t::verdict_t::utf16_needs_mark:
      return name + ": no byte-order mark says which UTF-16 this is (--from utf-16le or utf-16be)";
    case file_start_t::verdict_t::undecodable:
      return name + ": " + CannotDecode(start.encoding);
    case file_start_t::verdict_t::settled:
    case file_start_t::verdict_t::need_more:
      break;
  }
  return std::string();
}

std::shared_ptr<source_t> SettledSource(const std::string &name, const file_start_t &start,
                                        const char *text, size_t size) {
  auto source = std::make_shared<source_t>();
  source->name = name;
  source->encoding = start.encoding;
  source->guessed = start.guessed;
  if (start.guessed) source->utf16_look = LooksLikeUtf16(text, size);
  return source;
}

bool IsUtf16(text_encoding encoding) {
  return encoding == text_encoding::utf16le || encoding == text_encoding::utf16be;
}

// Cuts a file into lines as its bytes arrive and hands them over in
// batches: the bytes after the last complete line are all it keeps.
class line_reader_t {
 public:
  line_reader_t(const std::string &name, input_encoding from,
                const std::function<void(job_t &&)> &submit)
      : name_(name), from_(from), submit_(submit) {
    auto unsettled = std::make_shared<source_t>();
    unsettled->name = name == "-" ? kStandardInput : name;
    source_ = std::move(unsettled);
  }

  void Run() {
    byte_source_t in(name_);
    if (!in.IsOpen()) {
      submit_(Notice(source_, message_kind::error, source_->name + ": " + in.Error(), 0));
      return;
    }
    for (;;) {
      const size_t old_size = pending_.size();
      pending_.resize(old_size + kReadSize);
      const long got = in.Read(&pending_[old_size], kReadSize);
      pending_.resize(old_size + static_cast<size_t>(got > 0 ? got : 0));
      if (got < 0) {
        Hand(0);
        submit_(Notice(source_, message_kind::error, source_->name + ": " + in.Error(), 0));
        return;
      }
      const bool at_end = got == 0;
      if (!settled_ && !Settle(at_end)) return;
      if (settled_) CutLines(at_end);
      if (at_end) {
        Finish();
        return;
      }
    }
  }

 private:
  // False when the file is refused, or, before its end, while its first
  // bytes may still be a byte-order mark.
  bool Settle(bool at_end) {
    const file_start_t start = SettleEncoding(from_, pending_.data(), pending_.size(), at_end);
    if (start.verdict == file_start_t::verdict_t::need_more) return true;
    const std::string error = StartError(start, source_->name);
    if (!error.empty()) {
      submit_(Notice(source_, message_kind::error, error, 0));
      return false;
    }
    pending_.erase(0, start.mark_length);
    offset_ = start.mark_length;
    input_bytes_ = start.mark_length;
    source_ = SettledSource(source_->name, start, pending_.data(), pending_.size());
    unit_ = IsUtf16(start.encoding) ? 2 : 1;
    settled_ = true;
    return true;
  }

  bool UnitIs(size_t i, char c) const {
    if (unit_ == 1) return pending_[i] == c;
    const bool little_endian = source_->encoding == text_encoding::utf16le;
    const char low = pending_[little_endian ? i : i + 1];
    const char high = pending_[little_endian ? i + 1 : i];
    return low == c && high == 0;
  }

  // The position of the next line feed at or after `from`, or npos.
  size_t FindLineFeed(size_t from) const {
    if (unit_ == 1) {
      const void *found = std::memchr(pending_.data() + from, '\n', pending_.size() - from);
      return found == nullptr
                 ? std::string::npos
                 : static_cast<size_t>(static_cast<const char *>(found) - pending_.data());
    }
    for (size_t i = from; i + 1 < pending_.size(); i += 2) {
      if (UnitIs(i, '\n')) return i;
    }
    return std::string::npos;
  }

  void CutLines(bool at_end) {
    size_t start = 0;
    size_t feed;
    while ((feed = FindLineFeed(scanned_)) != std::string::npos) {
      size_t end = feed;
      if (end - start >= unit_ && UnitIs(end - unit_, '\r')) end -= unit_;  // CR LF
      AddLine(start, end);
      start = scanned_ = feed + unit_;
      if (start >= kBatchBytes) {
        Hand(start);
        start = 0;
      }
    }
    // What is left holds no line feed: scan only what comes after it.
    scanned_ = pending_.size() - (pending_.size() - start) % unit_;
    if (at_end && start < pending_.size()) {
      if ((pending_.size() - start) % unit_ != 0) {
        Hand(start);
        submit_(Notice(source_, message_kind::error,
                       source_->name + ": UTF-16 text with an odd number of bytes",
                       pending_.size()));
        pending_.clear();
        refused_ = true;
        return;
      }
      AddLine(start, pending_.size());
      start = pending_.size();
    }
    Hand(start);
  }

  void AddLine(size_t begin, size_t end) {
    batch_.lines.push_back(line_t{begin, end - begin, ++line_number_, offset_ + begin});
    any_text_ = any_text_ || end > begin;
  }

  // Hands over the lines in the first `consumed` bytes of pending_.
  void Hand(size_t consumed) {
    input_bytes_ += consumed;
    if (!batch_.lines.empty()) {
      batch_.kind = job_t::kind_t::lines;
      batch_.source = source_;
      batch_.bytes.assign(pending_, 0, consumed);
      batch_.input_bytes = input_bytes_;
      input_bytes_ = 0;
      submit_(std::move(batch_));
      batch_ = job_t{};
    }
    pending_.erase(0, consumed);
    offset_ += consumed;
    scanned_ -= std::min(scanned_, consumed);
  }

  void Finish() {
    const std::string empty = any_text_ || refused_ ? "" : source_->name + ": empty input";
    if (!empty.empty() || input_bytes_ > 0) {
      submit_(Notice(source_, message_kind::warning, empty, input_bytes_));
    }
  }

  const std::string name_;
  const input_encoding from_;
  const std::function<void(job_t &&)> &submit_;
  source_ptr source_;
  bool settled_ = false;
  size_t unit_ = 1;      // bytes of a code unit: 2 for UTF-16
  std::string pending_;  // bytes read and not yet handed over
  uint64_t offset_ = 0;  // file offset of pending_[0]
  size_t scanned_ = 0;   // pending_[start of its last line, scanned_) holds no line feed
  uint64_t line_number_ = 0;
  uint64_t input_bytes_ = 0;  // read and not yet counted in a job
  bool any_text_ = false;
  bool refused_ = false;  // the end of the file was refused
  job_t batch_;           // lines of pending_ not yet handed over
};

// A text file's last line ends with a terminator that belongs to the file,
// not to the text: without this, every file would end in a word "\n".
template <class Unit>
size_t WithoutFinalLineEnd(const Unit *units, size_t size) {
  if (size == 0 || units[size - 1] != static_cast<Unit>('\n')) return size;
  --size;
  return size > 0 && units[size - 1] == static_cast<Unit>('\r') ? size - 1 : size;
}
text_view_t WithoutFinalLineEnd(text_view_t text) {
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    return bytes->substr(0, WithoutFinalLineEnd(bytes->data(), bytes->size()));
  }
  const utf16_view_t units = std::get<utf16_view_t>(text);
  return utf16_view_t{units.data, WithoutFinalLineEnd(units.data, units.size)};
}

// The characters that CutIntoParts looks at, for UTF-8 bytes and for UTF-16
// units.  Both see only well-formed text, or text that is abandoned.
struct utf8_cuts_t {
  // The most units that one look at a place reads.
  static constexpr size_t kWidth = 3;
  std::string_view s;
  // The length of a sentence end at `i`, or 0.
  size_t SentenceEnd(size_t i) const {
    if (s.size() - i < 3) return 0;
    const char *c = s.data() + i;
    const bool end = std::memcmp(c, "\xE3\x80\x82", 3) == 0 ||  // 。
                     std::memcmp(c, "\xEF\xBC\x81", 3) == 0 ||  // ！
                     std::memcmp(c, "\xEF\xBC\x9F", 3) == 0;    // ？
    return end ? 3 : 0;
  }
  // The library's blanks and line breaks.
  bool Dropped(size_t i) const {
    const char c = s[i];
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
  }
  // U+4E00 to U+9FFF: E4 B8 80 to E9 BF BF.
  bool Ideograph(size_t i) const {
    if (s.size() - i < 3) return false;
    const auto lead = static_cast<unsigned char>(s[i]);
    const auto second = static_cast<unsigned char>(s[i + 1]);
    return (lead == 0xE4 && second >= 0xB8) || (lead >= 0xE5 && lead <= 0xE9);
  }
};

struct utf16_cuts_t {
  static constexpr size_t kWidth = 1;
  const uint16_t *s;
  size_t SentenceEnd(size_t i) const {
    return s[i] == 0x3002 || s[i] == 0xFF01 || s[i] == 0xFF1F ? 1 : 0;
  }
  bool Dropped(size_t i) const {
    return s[i] == ' ' || s[i] == '\t' || s[i] == '\v' || s[i] == '\f' || s[i] == '\r' ||
           s[i] == '\n';
  }
  bool Ideograph(size_t i) const { return s[i] >= 0x4E00 && s[i] <= 0x9FFF; }
};

enum class cut_t {
  found,      // a part ends at `end`; the next one begins at `next`
  none,       // no cut in the text
  need_more,  // only the units after the text can tell: look again from `at`
};

// Looks for the next cut at or after `at` in the first `size` units of
// `text`; `complete`: they are all there is, else more may follow.
template <class Cuts>
cut_t FindCut(const Cuts &text, size_t size, bool complete, size_t &at, size_t &end, size_t &next) {
  while (at < size) {
    if (!complete && size - at < Cuts::kWidth) return cut_t::need_more;
    const size_t end_length = text.SentenceEnd(at);
    if (end_length == 0) {
      ++at;
      continue;
    }
    end = at + end_length;
    next = end;
    while (next < size && text.Dropped(next)) ++next;
    if (!complete && size - next < Cuts::kWidth) return cut_t::need_more;
    if (next < size && text.Ideograph(next)) return cut_t::found;
    at = end;
  }
  return cut_t::none;
}

// Parts of about kPartBytes, shorter toward the end of a text of `length`
// units cut for `threads` threads (0: not shorter), so that the threads
// finish it together rather than wait for the one that took the last long
// part.  `unit`: bytes of a unit.
size_t PartTarget(size_t begin, size_t length, unsigned threads, size_t unit) {
  const size_t target = kPartBytes / unit;
  if (threads == 0 || length <= begin) return target;
  return std::clamp((length - begin) / (2 * size_t{threads}), kLeastPartBytes / unit, target);
}

// The parts of a whole text of `size` units, as CutIntoParts gives them.
template <class Cuts>
std::vector<std::pair<size_t, size_t>> Cut(const Cuts &text, size_t size, unsigned threads,
                                            size_t unit) {
  std::vector<std::pair<size_t, size_t>> parts;
  size_t begin = 0;
  size_t at = PartTarget(0, size, threads, unit);
  size_t end = 0, next = 0;
  while (FindCut(text, size, true, at, end, next) == cut_t::found) {
    parts.emplace_back(begin, end);
    begin = next;
    at = next + PartTarget(next, size, threads, unit);
  }
  parts.emplace_back(begin, size);
  return parts;
}

// A whole input's bytes as they are read, in one block that never moves
// while jobs view it: an input that outgrows it goes on in a block twice
// as large, a copy, and the jobs handed over keep the old one.  Not zeroed
// first: the reads fill it.
class read_bytes_t {
 public:
  explicit read_bytes_t(size_t capacity)
      : data_(new char[std::max<size_t>(capacity, 1)]), capacity_(std::max<size_t>(capacity, 1)) {}

  const char *Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  std::string_view View() const { return {data_.get(), size_}; }

  // Reads what comes next of `in` into `bytes`, moving them to a larger
  // block first when it is full: the number read, 0 at the end of the
  // input, -1 on a failure.
  static long ReadMore(byte_source_t &in, std::shared_ptr<read_bytes_t> &bytes) {
    if (bytes->size_ == bytes->capacity_) {
      auto larger = std::make_shared<read_bytes_t>(2 * bytes->capacity_);
      std::memcpy(larger->data_.get(), bytes->data_.get(), bytes->size_);
      larger->size_ = bytes->size_;
      bytes = std::move(larger);
    }
    const size_t room = std::min(bytes->capacity_ - bytes->size_, kWholeReadSize);
    const long got = in.Read(bytes->data_.get() + bytes->size_, room);
    if (got > 0) bytes->size_ += static_cast<size_t>(got);
    return got;
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// Room for all of a regular file's bytes, and for one more read to find
// its end; some for other inputs.
std::shared_ptr<read_bytes_t> ReadBytesFor(const std::string &name) {
  const std::optional<uint64_t> size = RegularFileSize(name);
  return std::make_shared<read_bytes_t>(size ? static_cast<size_t>(*size) + kReadSize
                                             : kWholeReadSize);
}

// The submissions of one input, with the progress line's bytes that parts
// given out and abandoned counted already: the jobs that take their place
// count for that many fewer.
class counted_submit_t {
 public:
  counted_submit_t(const std::function<void(job_t &&)> &submit, uint64_t counted)
      : submit_(submit), counted_(counted) {}
  void operator()(job_t &&job) {
    const uint64_t taken = std::min(counted_, job.input_bytes);
    job.input_bytes -= taken;
    counted_ -= taken;
    submit_(std::move(job));
  }

 private:
  const std::function<void(job_t &&)> &submit_;
  uint64_t counted_;
};

job_t PartJob(const source_ptr &source, const shared_text_t &text,
              const std::shared_ptr<const byte_map_t> &map, size_t begin, size_t end, size_t part,
              bool last, const std::shared_ptr<frequency_sum_t> &sum) {
  job_t job;
  job.kind = job_t::kind_t::part;
  job.source = source;
  job.whole = text;
  job.whole_map = map;
  job.begin = begin;
  job.end = end;
  job.part = part;
  job.last = last;
  job.parts_sum = sum;
  return job;
}

// A whole UTF-8 file cut into parts while it is read, so that the workers
// start on its first part long before its last bytes are in: a part is
// checked and handed over as soon as the bytes after it show that it ends
// there (a cut of CutIntoParts).  A part that is not well-formed UTF-8
// abandons the file's parts: the writer completes a cut file only at its
// last part, which is then never handed over, and the file is taken whole
// as if it had never been cut.
class part_stream_t {
 public:
  part_stream_t(source_ptr source, size_t mark, std::optional<uint64_t> file_size,
                const read_options_t &options, const std::function<void(job_t &&)> &submit)
      : source_(std::move(source)),
        mark_(mark),
        expected_(file_size && *file_size > mark ? static_cast<size_t>(*file_size - mark) : 0),
        threads_(options.threads),
        map_(options.offsets ? std::make_shared<const byte_map_t>(byte_map_t::Bytes(mark))
                             : nullptr),
        sum_(std::make_shared<frequency_sum_t>()),
        submit_(submit) {
    at_ = Target(0);
  }

  // Hands over the parts that the bytes read so far complete.  False once
  // the parts are abandoned.
  bool Advance(const std::shared_ptr<const read_bytes_t> &bytes) {
    if (abandoned_) return false;
    const std::string_view text = bytes->View().substr(mark_);
    size_t end = 0, next = 0;
    while (FindCut(utf8_cuts_t{text}, text.size(), false, at_, end, next) == cut_t::found) {
      if (!Hand(bytes, text, end, next, false)) return false;
    }
    return true;
  }

  // At the end of the input: hands over the rest of its parts, the last one
  // with the file's messages.  False when the parts are abandoned; nothing
  // was handed over when none had been before.
  bool Finish(const std::shared_ptr<const read_bytes_t> &bytes) {
    if (abandoned_ || part_ == 0) return false;
    const std::string_view all = bytes->View().substr(mark_);
    // The last line end is not checked with a part: it is ASCII or is not.
    if (!Check(all, all.size())) return false;
    const std::string_view text = all.substr(0, WithoutFinalLineEnd(all.data(), all.size()));
    size_t end = 0, next = 0;
    while (FindCut(utf8_cuts_t{text}, text.size(), true, at_, end, next) == cut_t::found) {
      if (!Hand(bytes, text, end, next, false)) return false;
    }
    return Hand(bytes, text, text.size(), text.size(), true);
  }

  // The bytes of the input that the parts handed over count for.
  uint64_t Counted() const { return counted_; }

 private:
  size_t Target(size_t begin) const { return PartTarget(begin, expected_, threads_, 1); }

  // Checks the text's bytes up to `upto`, and finds its first NUL.
  bool Check(std::string_view text, size_t upto) {
    if (upto <= checked_) return true;
    const char *from = text.data() + checked_;
    const size_t size = upto - checked_;
    if (FirstIllFormedUtf8(from, size) < size) {
      abandoned_ = true;
      return false;
    }
    const char *nul =
        nul_message_ ? nullptr : static_cast<const char *>(std::memchr(from, 0, size));
    if (nul != nullptr) {
      const auto lines_before = static_cast<uint64_t>(std::count(text.data(), nul, '\n'));
      nul_message_ = message_t{message_kind::nul, NulMessage(*source_, 1 + lines_before), 0};
    }
    checked_ = upto;
    return true;
  }

  // Hands over text [begin_, end) as a part; the next one begins at `next`.
  bool Hand(const std::shared_ptr<const read_bytes_t> &bytes, std::string_view text, size_t end,
            size_t next, bool last) {
    if (!last && !Check(text, end)) return false;
    job_t job =
        PartJob(source_, shared_text_t{text, bytes}, map_, begin_, end, part_++, last, sum_);
    const uint64_t upto = last ? mark_ + bytes->Size() : mark_ + end;
    job.input_bytes = upto - counted_;
    counted_ = upto;
    if (last && nul_message_) job.messages.push_back(*nul_message_);
    submit_(std::move(job));
    begin_ = next;
    at_ = next + Target(next);
    return true;
  }

  const source_ptr source_;
  const size_t mark_;
  const size_t expected_;  // the text's length from the file's size, or 0
  const unsigned threads_;
  const std::shared_ptr<const byte_map_t> map_;
  const std::shared_ptr<frequency_sum_t> sum_;
  const std::function<void(job_t &&)> &submit_;
  size_t begin_ = 0;    // of the part not yet handed over
  size_t at_ = 0;       // where to look for its end
  size_t checked_ = 0;  // text bytes checked
  size_t part_ = 0;
  uint64_t counted_ = 0;
  bool abandoned_ = false;
  std::optional<message_t> nul_message_;  // of the text's first NUL
};

// Takes a whole input's bytes, read, not mapped: a mapped file that
// another program shortens meanwhile would end the process at the first
// touch of a page past its new end.  `submit` takes off what parts of it
// that were abandoned counted for the progress line.
void TakeWhole(const std::string &label, std::shared_ptr<const void> bytes_owner,
               std::string_view bytes, const read_options_t &options, const decoder_t &decoder,
               counted_submit_t &submit) {
  const uint64_t file_bytes = bytes.size();
  const file_start_t start = SettleEncoding(options.from, bytes.data(), bytes.size(), true);
  if (const std::string error = StartError(start, label); !error.empty()) {
    submit(Notice(UnsettledSource(label), message_kind::error, error, file_bytes));
    return;
  }
  const char *const text_bytes = bytes.data() + start.mark_length;
  const size_t text_size = bytes.size() - start.mark_length;
  const source_ptr source = SettledSource(label, start, text_bytes, text_size);
  if (IsUtf16(source->encoding) && text_size % 2 != 0) {
    submit(Notice(source, message_kind::error, label + ": UTF-16 text with an odd number of bytes",
                  file_bytes));
    return;
  }

  shared_text_t text;
  auto map = std::make_shared<byte_map_t>(byte_map_t::Bytes(start.mark_length));
  if (source->encoding == text_encoding::utf8 &&
      IsWellFormedUtf8(text_bytes, text_size, options.threads)) {
    // Well-formed: the bytes are the text.
    text.view = std::string_view(text_bytes, text_size);
    text.owner = std::move(bytes_owner);
  } else {
    decoded_t decoded;
    if (options.offsets) {
      decoder.DecodeMapped(text_bytes, text_size, source->encoding, start.mark_length, decoded,
                           *map);
    } else {
      decoder.Decode(text_bytes, text_size, source->encoding, decoded);
    }
    if (decoded.ill_formed) {
      const std::string message =
          IllFormedMessage(*source, LineAt(text_bytes, decoded.bad_offset, source->encoding),
                           start.mark_length + decoded.bad_offset, text_bytes, text_size);
      submit(Notice(source, message_kind::error, message, file_bytes));
      return;
    }
    bytes_owner.reset();
    auto decoded_text = std::make_shared<const piece_text_t>(std::move(decoded.text));
    text.view = View(*decoded_text);
    text.owner = std::move(decoded_text);
  }
  text.view = WithoutFinalLineEnd(text.view);
  const size_t length = Length(text.view);
  if (length == 0) {
    submit(Notice(source, message_kind::warning, label + ": empty input", file_bytes));
    return;
  }

  std::vector<message_t> messages;
  const size_t nul = FirstNul(text.view);
  if (nul < length) {
    uint64_t lines_before;
    if (const auto *utf8 = std::get_if<std::string_view>(&text.view)) {
      lines_before = static_cast<uint64_t>(std::count(utf8->data(), utf8->data() + nul, '\n'));
    } else {
      const uint16_t *units = std::get<utf16_view_t>(text.view).data;
      lines_before = static_cast<uint64_t>(std::count(units, units + nul, uint16_t{'\n'}));
    }
    messages.push_back(message_t{message_kind::nul, NulMessage(*source, 1 + lines_before), 0});
  }
  const auto parts = options.cut_into_parts ? CutIntoParts(text.view, options.threads)
                                            : std::vector<std::pair<size_t, size_t>>{{0, length}};
  const auto parts_sum = parts.size() > 1 ? std::make_shared<frequency_sum_t>() : nullptr;
  const auto whole_map = options.offsets ? std::shared_ptr<const byte_map_t>(map) : nullptr;
  uint64_t counted = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    job_t job =
        PartJob(source, text, whole_map, parts[i].first, parts[i].second, i, last, parts_sum);
    // The progress line moves with the parts, in proportion to their length.
    const uint64_t upto =
        last ? file_bytes
             : static_cast<uint64_t>(static_cast<double>(file_bytes) * job.end / length);
    job.input_bytes = upto - counted;
    counted = upto;
    if (i == 0) job.messages = std::move(messages);
    submit(std::move(job));
  }
}

// Whether an input is cut while it is read, settled by its first bytes:
// UTF-8 (by its mark, --from or by default) is.  Its source and mark.
std::optional<std::pair<source_ptr, size_t>> StreamedSource(const std::string &label,
                                                            const read_bytes_t &bytes,
                                                            const read_options_t &options) {
  const file_start_t start = SettleEncoding(options.from, bytes.Data(), bytes.Size(), false);
  if (start.verdict != file_start_t::verdict_t::settled || start.encoding != text_encoding::utf8) {
    return std::nullopt;
  }
  const size_t mark = start.mark_length;
  return std::make_pair(SettledSource(label, start, bytes.Data() + mark, bytes.Size() - mark),
                        mark);
}

void ReadWhole(const std::string &name, const read_options_t &options, const decoder_t &decoder,
               const std::function<void(job_t &&)> &submit) {
  const std::string label = name == "-" ? kStandardInput : name;
  byte_source_t in(name);
  if (!in.IsOpen()) {
    submit(Notice(UnsettledSource(label), message_kind::error, label + ": " + in.Error(), 0));
    return;
  }
  // Only a file cut for several threads, whose parts do not go straight
  // into a --total sum, which abandoned parts would have added to.
  const bool streams = options.cut_into_parts && !options.total;
  std::shared_ptr<read_bytes_t> bytes = ReadBytesFor(name);
  std::optional<part_stream_t> stream;
  bool settled = false;
  long got;
  while ((got = read_bytes_t::ReadMore(in, bytes)) > 0) {
    // The first bytes, enough for the mark and LooksLikeUtf16, settle it.
    if (streams && !settled && bytes->Size() >= kStreamSettleBytes) {
      settled = true;
      if (const auto streamed = StreamedSource(label, *bytes, options)) {
        stream.emplace(streamed->first, streamed->second, RegularFileSize(name), options, submit);
      }
    }
    if (stream) stream->Advance(bytes);
  }
  if (got == 0 && stream && stream->Finish(bytes)) return;
  // Not cut while read: the input as a whole, what parts of it given out
  // counted for the progress line taken off.
  counted_submit_t counted_submit(submit, stream ? stream->Counted() : 0);
  if (got < 0) {
    counted_submit(Notice(UnsettledSource(label), message_kind::error, label + ": " + in.Error(),
                          bytes->Size()));
    return;
  }
  const std::string_view view = bytes->View();
  TakeWhole(label, std::move(bytes), view, options, decoder, counted_submit);
}

}  // namespace

void ReadInput(const std::string &name, const read_options_t &options, const decoder_t &decoder,
               const std::function<void(job_t &&)> &submit) {
  if (options.lines) {
    line_reader_t(name, options.from, submit).Run();
  } else {
    ReadWhole(name, options, decoder, submit);
  }
}

std::vector<std::pair<size_t, size_t>> CutIntoParts(text_view_t text, unsigned threads) {
  const size_t length = Length(text);
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    return Cut(utf8_cuts_t{*bytes}, length, threads, 1);
  }
  return Cut(utf16_cuts_t{std::get<utf16_view_t>(text).data}, length, threads, 2);
}

}  // namespace cwseg
