// Tests of kavri-charconv's converter: results checked against hand-written
// tables and against the reference (charconv_reference.h: glibc's iconv and
// ICU on Linux, a codec written from the Unicode standard on Windows), strict
// and replacing treatment of ill-formed input, argument rejection, output
// release and concurrent use of a context.  One table serves every platform.
//
// The same file also builds as charconv_chunk_test, linked with a copy of the
// converter that hands its backend tiny chunks, so every row below also
// exercises the cutting of long inputs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/kavri_test_text.h"
#include "charconv_inputs.h"
#include "charconv_reference.h"
#include "kavri_cscvt.h"

namespace {

using charconv_inputs::hex;
using reference::Mode;
using Units = std::vector<uint16_t>;

// A length value no conversion produces: shows whether a call wrote it.
constexpr uint64_t kUntouchedLen = 0xDEADBEEFCAFEull;

// ---- owners and helpers ----------------------------------------------------

class Context {
 public:
  explicit Context(uint32_t flags) { EXPECT_EQ(kavri_cscvt_create(flags, &ctx_), 0); }
  ~Context() { kavri_cscvt_destroy(&ctx_); }
  Context(const Context &) = delete;
  Context &operator=(const Context &) = delete;
  void *get() const { return ctx_; }

 private:
  void *ctx_ = nullptr;
};

// Runs one conversion and checks the invariants every call must keep: a
// failure returns -1 and touches neither output; a success returns a
// terminated block of the reported length, which recycle frees and clears.
std::optional<std::string> to_utf8(void *ctx, const Units &src) {
  char *out = nullptr;
  uint64_t len = kUntouchedLen;
  const int32_t rc = kavri_cscvt_unicode_to_utf8(ctx, src.data(), src.size(), &out, &len);
  if (rc != 0) {
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, kUntouchedLen);
    return std::nullopt;
  }
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return std::nullopt;
  EXPECT_EQ(out[len], '\0');
  std::string text(out, len);
  EXPECT_EQ(kavri_cscvt_dest_recycle(&out), 0);
  EXPECT_EQ(out, nullptr);
  return text;
}

std::optional<Units> to_unicode(void *ctx, const std::string &src) {
  uint16_t *out = nullptr;
  uint64_t len = kUntouchedLen;
  const int32_t rc = kavri_cscvt_utf8_to_unicode(ctx, src.data(), src.size(), &out, &len);
  if (rc != 0) {
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, kUntouchedLen);
    return std::nullopt;
  }
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return std::nullopt;
  EXPECT_EQ(out[len], 0u);
  Units units(out, out + len);
  EXPECT_EQ(kavri_cscvt_dest_recycle(&out), 0);
  EXPECT_EQ(out, nullptr);
  return units;
}

void append_code_point(Units &units, uint32_t cp) {
  if (cp < 0x10000) {
    units.push_back(static_cast<uint16_t>(cp));
  } else {
    cp -= 0x10000;
    units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
    units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- well-formed text --------------------------------------------------------

struct WellFormedCase {
  const char *name;
  std::string utf8;
  Units units;
};

const std::vector<WellFormedCase> &well_formed_cases() {
  // clang-format off
  static const std::vector<WellFormedCase> cases = {
    {"empty", "", {}},
    {"ascii", "Hello, kavri!", {'H', 'e', 'l', 'l', 'o', ',', ' ', 'k', 'a', 'v', 'r', 'i', '!'}},
    {"chinese", "\xE4\xB8\xAD\xE6\x96\x87\xE5\x88\x86\xE8\xAF\x8D", {0x4E2D, 0x6587, 0x5206, 0x8BCD}},
    {"mixed", "a\xE4\xB8\xAD" "1", {'a', 0x4E2D, '1'}},
    {"embedded nul", std::string("a\0b\0", 4), {'a', 0, 'b', 0}},
    {"only nul", std::string("\0", 1), {0}},
    {"2-byte bounds", "\xC2\x80\xDF\xBF", {0x0080, 0x07FF}},
    {"3-byte bounds", "\xE0\xA0\x80\xEF\xBF\xBF", {0x0800, 0xFFFF}},
    {"around surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
    {"noncharacters", "\xEF\xBF\xBE\xEF\xB7\x90", {0xFFFE, 0xFDD0}},
    {"replacement char", "\xEF\xBF\xBD", {0xFFFD}},
    {"U+10000", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
    {"emoji", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    {"supplementary between", "x\xF0\xA0\x80\x80y", {'x', 0xD840, 0xDC00, 'y'}},
  };
  // clang-format on
  return cases;
}

TEST(WellFormed, TableConvertsExactlyBothWaysInEveryMode) {
  const Context strict(0);
  const Context replace(KAVRI_CSCVT_REPLACE);
  for (void *ctx : {static_cast<void *>(nullptr), strict.get(), replace.get()}) {
    for (const auto &c : well_formed_cases()) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(to_unicode(ctx, c.utf8), c.units);
      EXPECT_EQ(to_utf8(ctx, c.units), c.utf8);
    }
  }
}

TEST(WellFormed, EveryScalarValueMatchesReference) {
  Units all;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp < 0xD800 || cp > 0xDFFF) append_code_point(all, cp);
  }
  const auto utf8 = reference::to_utf8(all, Mode::kStrict);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(to_utf8(nullptr, all), utf8);
  EXPECT_EQ(to_unicode(nullptr, *utf8), all);
}

TEST(RealText, WholeTextMatchesReferenceBothWays) {
  for (const char *name : kavri_test::kTestTexts) {
    SCOPED_TRACE(name);
    const std::string text = kavri_test::TestText(name);
    const auto expected = reference::to_unicode(text, Mode::kStrict);
    ASSERT_TRUE(expected.has_value());

    const auto units = to_unicode(nullptr, text);
    ASSERT_TRUE(units.has_value());
    EXPECT_TRUE(*units == *expected);  // not EXPECT_EQ: a failure would print 300k units
    const auto back = to_utf8(nullptr, *expected);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == text);
  }
}

// The segmenter converts word by word: many short inputs of all lengths.
TEST(RealText, EachLineMatchesReferenceBothWays) {
  const Context replace(KAVRI_CSCVT_REPLACE);
  for (const char *name : kavri_test::kTestTexts) {
    SCOPED_TRACE(name);
    std::size_t mismatches = 0;
    for (const auto &line : split_lines(kavri_test::TestText(name))) {
      const auto expected = reference::to_unicode(line, Mode::kStrict);
      ASSERT_TRUE(expected.has_value());
      mismatches += to_unicode(replace.get(), line) != expected;
      mismatches += to_utf8(replace.get(), *expected) != line;
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// ---- ill-formed input ----------------------------------------------------------

#define FFFD "\xEF\xBF\xBD"

struct BadUnicodeCase {
  const char *name;
  Units units;
  std::string replaced;  // UTF-8 expected in replace mode
};

const std::vector<BadUnicodeCase> &bad_unicode_cases() {
  // clang-format off
  static const std::vector<BadUnicodeCase> cases = {
    {"lone high at start", {0xD800, 'a'}, FFFD "a"},
    {"lone high in middle", {'a', 0xDA00, 'b'}, "a" FFFD "b"},
    {"lone high at end", {'a', 0xDBFF}, "a" FFFD},
    {"lone high alone", {0xD800}, FFFD},
    {"lone low at start", {0xDC00, 'a'}, FFFD "a"},
    {"lone low in middle", {'a', 0xDE00, 'b'}, "a" FFFD "b"},
    {"lone low at end", {'a', 0xDFFF}, "a" FFFD},
    {"pair reversed", {0xDC00, 0xD800}, FFFD FFFD},
    {"high before pair", {0xD800, 0xD800, 0xDC00}, FFFD "\xF0\x90\x80\x80"},
    {"high before chinese", {0xD83D, 0x4E2D}, FFFD "\xE4\xB8\xAD"},
    {"low after pair", {0xD83D, 0xDE00, 0xDE00}, "\xF0\x9F\x98\x80" FFFD},
    {"high before nul", {0xD800, 0}, std::string(FFFD) + std::string("\0", 1)},
  };
  // clang-format on
  return cases;
}

TEST(IllFormed, UnicodeFailsStrictAndIsReplaced) {
  const Context strict(0);
  const Context replace(KAVRI_CSCVT_REPLACE);
  for (const auto &c : bad_unicode_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(to_utf8(nullptr, c.units).has_value());
    EXPECT_FALSE(to_utf8(strict.get(), c.units).has_value());
    const auto out = to_utf8(replace.get(), c.units);
    EXPECT_EQ(out, c.replaced);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(reference::to_unicode(*out, Mode::kStrict).has_value())
        << "replaced output is not valid UTF-8";
  }
}

// Windows' own replacement (as Wine has it) does not follow this table: it
// gives fewer U+FFFD on the three- and four-byte overlong rows, the encoded
// surrogates and "above U+10FFFF", and swallows the 'A' of "truncated 4-byte
// before ASCII".  The Windows backend cuts the pieces itself, so the table
// holds there as it does on Linux.
struct BadUtf8Case {
  const char *name;
  std::string bytes;
  Units replaced;  // one U+FFFD per maximal ill-formed piece
};

constexpr uint16_t R = 0xFFFD;

const std::vector<BadUtf8Case> &bad_utf8_cases() {
  // clang-format off
  static const std::vector<BadUtf8Case> cases = {
    {"overlong 2-byte nul", "\xC0\x80", {R, R}},
    {"overlong 2-byte", "\xC1\xBF", {R, R}},
    {"overlong 3-byte", "\xE0\x80\xAF", {R, R, R}},
    {"overlong 3-byte nul", "\xE0\x80\x80", {R, R, R}},
    {"overlong 3-byte max", "\xE0\x9F\xBF", {R, R, R}},
    {"overlong 4-byte", "\xF0\x80\x80\xAF", {R, R, R, R}},
    {"overlong 4-byte nul", "\xF0\x80\x80\x80", {R, R, R, R}},
    {"overlong 4-byte max", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
    {"truncated 2 of 3 at end", "a\xE4\xB8", {'a', R}},
    {"truncated 1 of 2 at end", "a\xC3", {'a', R}},
    {"truncated 3 of 4 at end", "\xF0\x9F\x98", {R}},
    {"truncated in middle", "\xE4\xB8" "a", {R, 'a'}},
    {"truncated 4-byte in middle", "\xF0\x9F\x98" "b", {R, 'b'}},
    {"truncated before lead", "\xE4\xE4\xB8\xAD", {R, 0x4E2D}},
    {"truncated before nul", std::string("\xE4\xB8\0", 3), {R, 0}},
    {"truncated lowest 3-byte start", "\xE0\xA0", {R}},
    {"truncated last non-surrogate start", "\xED\x9F" "a", {R, 'a'}},
    {"truncated lowest 4-byte start", "\xF0\x90\x80", {R}},
    {"truncated highest 4-byte start", "\xF4\x8F\xBF" "a", {R, 'a'}},
    {"truncated 4-byte before ASCII", "\xF1\x80" "A", {R, 'A'}},
    {"truncated then truncated", "\xE4\xB8\xF0\x9F\x98", {R, R}},
    {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"lead F5", "\xF5\x80\x80\x80", {R, R, R, R}},
    {"lead F7", "\xF7\xBF\xBF\xBF", {R, R, R, R}},
    {"encoded high surrogate", "\xED\xA0\x80", {R, R, R}},
    {"encoded low surrogate", "\xED\xBF\xBF", {R, R, R}},
    {"cesu pair", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
    {"stray continuation", "\x80", {R}},
    {"stray continuation in middle", "a\xBF" "b", {'a', R, 'b'}},
    {"continuations after sequence", "\xE4\xB8\xAD\x80\x80", {0x4E2D, R, R}},
    {"byte FE", "\xFE", {R}},
    {"byte FF in middle", "a\xFF" "b", {'a', R, 'b'}},
    {"bytes FE FF", "\xFE\xFF", {R, R}},
  };
  // clang-format on
  return cases;
}

TEST(IllFormed, Utf8FailsStrictAndIsReplaced) {
  const Context strict(0);
  const Context replace(KAVRI_CSCVT_REPLACE);
  for (const auto &c : bad_utf8_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(to_unicode(nullptr, c.bytes).has_value());
    EXPECT_FALSE(to_unicode(strict.get(), c.bytes).has_value());
    const auto out = to_unicode(replace.get(), c.bytes);
    EXPECT_EQ(out, c.replaced);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(reference::to_utf8(*out, Mode::kStrict).has_value())
        << "replaced output is not valid UTF-16";
  }
}

// ---- generated input, against the reference ---------------------------------------

// Converts every input with a strict and a replacing context and counts the
// inputs on which either result differs from the reference's.
template <class Input, class Convert, class Expect>
void expect_inputs_match_reference(const std::vector<Input> &inputs, Convert convert,
                                   Expect expect) {
  const Context strict(0);
  const Context replace(KAVRI_CSCVT_REPLACE);
  std::size_t mismatches = 0;
  for (const auto &input : inputs) {
    const bool same = convert(strict.get(), input) == expect(input, Mode::kStrict) &&
                      convert(replace.get(), input) == expect(input, Mode::kReplace);
    if (!same && mismatches++ == 0) {
      ADD_FAILURE() << "first:" << hex(input) << " (reference: " << reference::kName << ")";
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << inputs.size();
}

void expect_utf8_inputs_match_reference(const std::vector<std::string> &inputs) {
  expect_inputs_match_reference(inputs, to_unicode, reference::to_unicode);
}

void expect_utf16_inputs_match_reference(const std::vector<Units> &inputs) {
  expect_inputs_match_reference(inputs, to_utf8, reference::to_utf8);
}

// Every sequence of up to four bytes where Table 3-7's ranges change: each
// lead with each kind of second byte, truncated or not, before anything.
TEST(Generated, EveryShortUtf8SequenceMatchesReferenceInBothModes) {
  expect_utf8_inputs_match_reference(charconv_inputs::every_utf8_sequence(4));
}

// Longer texts: runs between faults, and faults next to each other.
TEST(Generated, RandomUtf8StringsMatchReferenceInBothModes) {
  expect_utf8_inputs_match_reference(charconv_inputs::random_utf8_strings(20000, 1));
}

TEST(Generated, EveryShortUtf16SequenceMatchesReferenceInBothModes) {
  expect_utf16_inputs_match_reference(charconv_inputs::every_utf16_sequence(3));
}

TEST(Generated, RandomUtf16StringsMatchReferenceInBothModes) {
  expect_utf16_inputs_match_reference(charconv_inputs::random_utf16_strings(20000, 2));
}

// A fault at the very end of a long text: the strict failure must release the
// large block it had filled, the replacing call must keep all the text.
TEST(IllFormed, FaultAtEndOfLongText) {
  std::string utf8;
  Units units;
  for (int i = 0; i < 100000; ++i) {
    utf8 += "\xE4\xB8\xAD\x61";  // U+4E2D, 'a'
    units.insert(units.end(), {0x4E2D, 'a'});
  }
  const Context replace(KAVRI_CSCVT_REPLACE);

  EXPECT_FALSE(to_unicode(nullptr, utf8 + "\xE4\xB8").has_value());
  Units units_replaced = units;
  units_replaced.push_back(0xFFFD);
  EXPECT_TRUE(to_unicode(replace.get(), utf8 + "\xE4\xB8") == units_replaced);

  Units bad_units = units;
  bad_units.push_back(0xD800);
  EXPECT_FALSE(to_utf8(nullptr, bad_units).has_value());
  EXPECT_TRUE(to_utf8(replace.get(), bad_units) == utf8 + FFFD);
}

// ---- arguments --------------------------------------------------------------------

struct ArgCase {
  const char *name;
  bool null_src;
  uint64_t src_len;
  bool null_pdest;
  bool preset_dest;  // *pdest holds a pointer already
  bool null_len;
};

// The length rows would read far beyond the 8-byte source if not refused
// before any conversion: they are the first lengths whose worst-case output
// size overflows.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
const ArgCase kArgCases[] = {
    {"NULL pdest", false, 1, true, false, false},
    {"*pdest not NULL", false, 1, false, true, false},
    {"NULL pdest_len", false, 1, false, false, true},
    {"NULL src with length", true, 1, false, false, false},
    {"length UINT64_MAX", false, kMax, false, false, false},
};

template <class Out, class In, class Fn>
void check_rejections(Fn convert, const In *text, uint64_t overflow_len) {
  std::vector<ArgCase> cases(std::begin(kArgCases), std::end(kArgCases));
  cases.push_back({"first overflowing length", false, overflow_len, false, false, false});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Out sentinel[1] = {};
    Out *dest = c.preset_dest ? sentinel : nullptr;
    uint64_t len = kUntouchedLen;
    EXPECT_EQ(convert(nullptr, c.null_src ? nullptr : text, c.src_len,
                      c.null_pdest ? nullptr : &dest, c.null_len ? nullptr : &len),
              -1);
    EXPECT_EQ(dest, c.preset_dest ? sentinel : nullptr);
    EXPECT_EQ(len, kUntouchedLen);
  }
}

TEST(Arguments, UnicodeToUtf8Rejects) {
  const uint16_t text[4] = {'a', 'b', 'c', 'd'};
  // Worst case is 3 bytes a unit plus the terminator.
  check_rejections<char>(kavri_cscvt_unicode_to_utf8, text,
                         (std::numeric_limits<std::size_t>::max() - 1) / 3 + 1);
}

TEST(Arguments, Utf8ToUnicodeRejects) {
  const char text[8] = "abcdefg";
  // Worst case is one 2-byte unit a byte plus the terminator.
  check_rejections<uint16_t>(kavri_cscvt_utf8_to_unicode, text,
                             std::numeric_limits<std::size_t>::max() / 2);
}

// Zero length gives an empty, terminated block, with or without a source.
// The incoming length value is not read: callers reuse one length variable.
TEST(Arguments, ZeroLengthGivesEmptyTerminatedOutput) {
  const uint16_t units[1] = {'x'};
  const char bytes[2] = "x";
  for (bool null_src : {true, false}) {
    SCOPED_TRACE(null_src ? "NULL src" : "src");
    char *text = nullptr;
    uint64_t len = 77;
    ASSERT_EQ(kavri_cscvt_unicode_to_utf8(nullptr, null_src ? nullptr : units, 0, &text, &len), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(text[0], '\0');
    kavri_cscvt_dest_recycle(&text);

    uint16_t *word = nullptr;
    len = 77;
    ASSERT_EQ(kavri_cscvt_utf8_to_unicode(nullptr, null_src ? nullptr : bytes, 0, &word, &len), 0);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(word[0], 0u);
    kavri_cscvt_dest_recycle(&word);
  }
}

// ---- release --------------------------------------------------------------------------

TEST(Recycle, NullAddressAndNullVariableAreNoOps) {
  EXPECT_EQ(kavri_cscvt_dest_recycle(nullptr), 0);
  char *text = nullptr;
  EXPECT_EQ(kavri_cscvt_dest_recycle(&text), 0);
  EXPECT_EQ(text, nullptr);
  uint16_t *word = nullptr;
  EXPECT_EQ(kavri_cscvt_dest_recycle(&word), 0);
  EXPECT_EQ(word, nullptr);
}

// Recycling clears the variable, so a second recycle of it does nothing
// (a double free would show under ASan or valgrind).
TEST(Recycle, ClearsVariableSoSecondCallIsNoOp) {
  const uint16_t units[2] = {0x4E2D, 0x6587};
  char *text = nullptr;
  uint64_t len = 0;
  ASSERT_EQ(kavri_cscvt_unicode_to_utf8(nullptr, units, 2, &text, &len), 0);
  EXPECT_EQ(kavri_cscvt_dest_recycle(&text), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(kavri_cscvt_dest_recycle(&text), 0);

  uint16_t *word = nullptr;
  ASSERT_EQ(kavri_cscvt_utf8_to_unicode(nullptr, "\xE4\xB8\xAD", 3, &word, &len), 0);
  EXPECT_EQ(kavri_cscvt_dest_recycle(&word), 0);
  EXPECT_EQ(word, nullptr);
  EXPECT_EQ(kavri_cscvt_dest_recycle(&word), 0);
}

TEST(Recycle, OutputMayBeReleasedOnAnotherThread) {
  uint16_t *word = nullptr;
  uint64_t len = 0;
  ASSERT_EQ(kavri_cscvt_utf8_to_unicode(nullptr, "abc", 3, &word, &len), 0);
  std::thread([&word] { kavri_cscvt_dest_recycle(&word); }).join();
  EXPECT_EQ(word, nullptr);
}

// ---- context ----------------------------------------------------------------------------

TEST(Context, CreateAcceptsOnlyKnownFlags) {
  const struct {
    uint32_t flags;
    int32_t rc;
  } cases[] = {{0, 0}, {KAVRI_CSCVT_REPLACE, 0}, {2, -1}, {3, -1}, {0x80000000u, -1}, {~0u, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flags);
    void *ctx = nullptr;
    EXPECT_EQ(kavri_cscvt_create(c.flags, &ctx), c.rc);
    EXPECT_EQ(ctx != nullptr, c.rc == 0);
    kavri_cscvt_destroy(&ctx);
  }
}

TEST(Context, CreateRejectsBadAddress) {
  EXPECT_EQ(kavri_cscvt_create(0, nullptr), -1);
  int other = 0;
  void *ctx = &other;
  EXPECT_EQ(kavri_cscvt_create(0, &ctx), -1);
  EXPECT_EQ(ctx, &other);  // left as it was, not overwritten or freed
}

TEST(Context, DestroyClearsAndToleratesNull) {
  EXPECT_EQ(kavri_cscvt_destroy(nullptr), 0);
  void *ctx = nullptr;
  EXPECT_EQ(kavri_cscvt_destroy(&ctx), 0);
  ASSERT_EQ(kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &ctx), 0);
  EXPECT_EQ(kavri_cscvt_destroy(&ctx), 0);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(kavri_cscvt_destroy(&ctx), 0);
}

// ---- threads --------------------------------------------------------------------------------

// Deterministic mixed inputs: ASCII, Chinese, supplementary, NUL and
// ill-formed bytes, of many lengths.
std::vector<std::string> mixed_inputs() {
  const char *pieces[] = {"a",        "Z9 ",  "\xE4\xB8\xAD", "\xE6\x96\x87", "\xF0\x9F\x98\x80",
                          "\xC3\xA9", "\x80", "\xED\xA0\x80", "\xE4\xB8"};
  std::vector<std::string> inputs;
  uint32_t seed = 12345;
  for (int i = 0; i < 400; ++i) {
    std::string s;
    const int n = i % 97;
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      s += pieces[(seed >> 16) % std::size(pieces)];
    }
    if (i % 5 == 0) s.push_back('\0');
    inputs.push_back(s);
  }
  return inputs;
}

TEST(Threads, SharedContextGivesSameOutputAsOneThread) {
  const Context replace(KAVRI_CSCVT_REPLACE);
  const auto inputs = mixed_inputs();
  std::vector<std::optional<Units>> expected_units;
  std::vector<std::optional<std::string>> expected_text;
  for (const auto &in : inputs) {
    expected_units.push_back(to_unicode(replace.get(), in));
    expected_text.push_back(to_utf8(replace.get(), *expected_units.back()));
  }

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          const auto units = to_unicode(replace.get(), inputs[i]);
          if (!units || units != expected_units[i]) {
            ++mismatches;
            continue;
          }
          if (to_utf8(replace.get(), *units) != expected_text[i]) ++mismatches;
        }
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// ---- inputs beyond int32_t ------------------------------------------------------------------

// Needs about 11 GB of memory; run by hand with --gtest_also_run_disabled_tests.
// Inputs longer than the backends' int lengths are cut into chunks; a pair and a
// UTF-8 sequence straddle the first cut (units 2^28 - 1 and 2^28).
TEST(Huge, DISABLED_InputsBeyondInt32) {
  const std::size_t n = (std::size_t{1} << 31) + 3;
  const std::size_t cut = std::size_t{1} << 28;
  Units units(n, 'a');
  units[cut - 1] = 0xD83D;
  units[cut] = 0xDE00;
  units[n - 1] = 0x4E2D;

  char *text = nullptr;
  uint64_t text_len = 0;
  ASSERT_EQ(kavri_cscvt_unicode_to_utf8(nullptr, units.data(), n, &text, &text_len), 0);
  ASSERT_EQ(text_len, (n - 3) + 4 + 3);
  EXPECT_EQ(std::memcmp(text + cut - 1, "\xF0\x9F\x98\x80", 4), 0);
  EXPECT_EQ(std::memcmp(text + text_len - 3, "\xE4\xB8\xAD", 4), 0);  // with the NUL

  uint16_t *back = nullptr;
  uint64_t back_len = 0;
  ASSERT_EQ(kavri_cscvt_utf8_to_unicode(nullptr, text, text_len, &back, &back_len), 0);
  kavri_cscvt_dest_recycle(&text);
  ASSERT_EQ(back_len, n);
  EXPECT_EQ(std::memcmp(back, units.data(), n * 2), 0);
  EXPECT_EQ(back[n], 0u);
  kavri_cscvt_dest_recycle(&back);
}

}  // namespace
