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

using source_ptr = std::shared_ptr<const source_t>;

job_t Notice(const source_ptr &source, message_kind kind, const std::string &text,
             uint64_t input_bytes) {
  job_t job;
  job.source = source;
  job.input_bytes = input_bytes;
  if (!text.empty()) job.messages.push_back(message_t{kind, text, 0});
  return job;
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

// Reads all of `in`; false after a failure.
bool ReadAll(const std::string &name, byte_source_t &in, std::string &bytes) {
  if (const std::optional<uint64_t> size = RegularFileSize(name)) {
    bytes.reserve(static_cast<size_t>(*size) + kReadSize);
  }
  for (;;) {
    const size_t old_size = bytes.size();
    bytes.resize(old_size + kReadSize);
    const long got = in.Read(&bytes[old_size], kReadSize);
    bytes.resize(old_size + static_cast<size_t>(got > 0 ? got : 0));
    if (got <= 0) return got == 0;
  }
}

// The bytes of a whole input at `bytes`, read into a buffer.  The file is
// read, not mapped: a mapped file that another program shortens meanwhile
// would end the process at the first touch of a page past its new end.
// Returns what keeps them, or nothing after saying why they cannot be had.
std::shared_ptr<const void> WholeBytes(const std::string &name, const source_ptr &unsettled,
                                       const std::function<void(job_t &&)> &submit,
                                       std::string_view &bytes) {
  auto read = std::make_shared<std::string>();
  byte_source_t in(name);
  if (!in.IsOpen() || !ReadAll(name, in, *read)) {
    submit(
        Notice(unsettled, message_kind::error, unsettled->name + ": " + in.Error(), read->size()));
    return nullptr;
  }
  bytes = *read;
  return read;
}

void ReadWhole(const std::string &name, const read_options_t &options, const decoder_t &decoder,
               const std::function<void(job_t &&)> &submit) {
  auto unsettled = std::make_shared<source_t>();
  unsettled->name = name == "-" ? kStandardInput : name;
  const std::string &label = unsettled->name;
  std::string_view bytes;
  std::shared_ptr<const void> bytes_owner = WholeBytes(name, unsettled, submit, bytes);
  if (!bytes_owner) return;
  const uint64_t file_bytes = bytes.size();
  const file_start_t start = SettleEncoding(options.from, bytes.data(), bytes.size(), true);
  if (const std::string error = StartError(start, label); !error.empty()) {
    submit(Notice(unsettled, message_kind::error, error, file_bytes));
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
  const size_t target =
      std::holds_alternative<std::string_view>(text.view) ? kPartBytes : kPartBytes / 2;
  const auto parts = options.cut_into_parts ? CutIntoParts(text.view, target)
                                            : std::vector<std::pair<size_t, size_t>>{{0, length}};
  const auto parts_sum = parts.size() > 1 ? std::make_shared<frequency_sum_t>() : nullptr;
  uint64_t counted = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    job_t job;
    job.kind = job_t::kind_t::part;
    job.source = source;
    job.whole = text;
    if (options.offsets) job.whole_map = map;
    job.begin = parts[i].first;
    job.end = parts[i].second;
    job.part = i;
    job.parts = parts.size();
    job.parts_sum = parts_sum;
    // The progress line moves with the parts, in proportion to their length.
    const uint64_t upto =
        i + 1 == parts.size()
            ? file_bytes
            : static_cast<uint64_t>(static_cast<double>(file_bytes) * job.end / length);
    job.input_bytes = upto - counted;
    counted = upto;
    if (i == 0) job.messages = std::move(messages);
    submit(std::move(job));
  }
}

// The characters that CutIntoParts looks at, for UTF-8 bytes and for UTF-16
// units.  Both see only well-formed text.
struct utf8_cuts_t {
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

template <class Cuts>
void Cut(const Cuts &text, size_t first, size_t size, size_t target,
         std::vector<std::pair<size_t, size_t>> &parts) {
  size_t begin = first;
  size_t at = first + target;
  while (at < size) {
    const size_t end_length = text.SentenceEnd(at);
    if (end_length == 0) {
      ++at;
      continue;
    }
    const size_t end = at + end_length;
    size_t next = end;
    while (next < size && text.Dropped(next)) ++next;
    if (next < size && text.Ideograph(next)) {
      parts.emplace_back(begin, end);
      begin = next;
      at = next + target;
    } else {
      at = end;
    }
  }
  parts.emplace_back(begin, size);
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

std::vector<std::pair<size_t, size_t>> CutIntoParts(text_view_t text, size_t target) {
  std::vector<std::pair<size_t, size_t>> parts;
  CutIntoParts(text, 0, Length(text), target, parts);
  return parts;
}

void CutIntoParts(text_view_t text, size_t first, size_t last, size_t target,
                  std::vector<std::pair<size_t, size_t>> &parts) {
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    Cut(utf8_cuts_t{*bytes}, first, last, target, parts);
  } else {
    Cut(utf16_cuts_t{std::get<utf16_view_t>(text).data}, first, last, target, parts);
  }
}

}  // namespace cwseg
