// The compiled lexicon file's reader.  The input edits a valid image, made
// at start-up from a small lexicon of every kind: each 6-byte record
// [op][offset, 4 bytes little-endian][value] sets a byte (op even), sets a
// 32-bit field to value's multiple of 0x01010101 (op 1 mod 4), or cuts the
// image at the offset (op 3 mod 4); offsets wrap around the image.  The
// reader runs without the body's checksum, which no edit could forge, and
// with the fingerprint the image carries, so every other check meets the
// edited bytes.  An image that it accepts segments a text of the input's
// bytes and a fixed sentence: whatever it accepted must be safe to walk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fast/kavri_cwseg_fast_lexicon_file.h"
#include "engine/fast/kavri_cwseg_fast_segmenter.h"

namespace {

struct lexicon_t {
  friso_lex_t kind;
  std::vector<const char *> words;
};

const lexicon_t kLexicons[] = {
    {__LEX_CJK_WORDS__,
     {"中", "中国", "中国人", "国", "人", "人民", "天", "今天", "天气", "好", "很好", "図書館",
      "图书馆", "\xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9"}},
    {__LEX_CJK_UNITS__, {"年", "月", "个"}},
    {__LEX_ECM_WORDS__, {"b超", "t恤"}},
    {__LEX_CEM_WORDS__, {"卡拉ok"}},
    {__LEX_STOPWORDS__, {"的", "了", "a"}},
    {__LEX_ENPUN_WORDS__, {"c++", "c#"}},
};

struct image_t {
  std::vector<unsigned char> bytes;
  uint64_t fingerprint = 0x5EED;
};

image_t MakeImage() {
  friso_dic_t dic = friso_dic_new();
  for (const lexicon_t &lexicon : kLexicons) {
    uint_t frequency = 1;
    for (const char *word : lexicon.words) {
      // friso_dic_free frees every word.
      friso_dic_add_with_fre(dic, lexicon.kind, strdup(word), nullptr, frequency++);
    }
  }
  kavri_fast::compiled_t compiled;
  compiled.cjk_words.Build(*dic[__LEX_CJK_WORDS__]);
  compiled.cjk_units.Build(*dic[__LEX_CJK_UNITS__]);
  compiled.ecm_words.Build(*dic[__LEX_ECM_WORDS__]);
  compiled.cem_words.Build(*dic[__LEX_CEM_WORDS__]);
  compiled.stopwords.Build(*dic[__LEX_STOPWORDS__]);
  compiled.enpun_words.Build(*dic[__LEX_ENPUN_WORDS__]);
  compiled.settings.clr_stw = true;
  std::memcpy(compiled.settings.kpuncs, "@%.#&+", 6);
  image_t image;
  image.bytes = kavri_fast::LexiconImage(compiled, image.fingerprint);
  friso_dic_free(dic);
  return image;
}

class null_sink_t final : public kavri_fast::sink_t {
 public:
  void Word(const unsigned char *text, size_t size, uint8_t length, uint32_t start,
            uint32_t extent) override {
    // Every byte of every word is read, as a host copies it.
    for (size_t i = 0; i < size; ++i) sum_ += text[i];
    sum_ += length + start + extent;
  }
  unsigned sum_ = 0;
};

void Segment(const kavri_fast::compiled_t &compiled, const std::string &text) {
  std::string padded = text.substr(0, text.find('\0'));
  const size_t length = padded.size();
  padded.append(8, '\0');
  null_sink_t sink;
  kavri_fast::Segment(compiled, padded.c_str(), length, sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const image_t image = MakeImage();
  // 8-byte aligned, as a mapping is.
  std::vector<uint64_t> storage((image.bytes.size() + 7) / 8);
  unsigned char *bytes = reinterpret_cast<unsigned char *>(storage.data());
  size_t length = image.bytes.size();
  std::memcpy(bytes, image.bytes.data(), length);
  for (size_t at = 0; at + 6 <= size; at += 6) {
    uint32_t offset;
    std::memcpy(&offset, data + at + 1, 4);
    if (length == 0) break;
    offset %= length;
    const uint8_t op = data[at], value = data[at + 5];
    if (op % 2 == 0) {
      bytes[offset] = value;
    } else if (op % 4 == 1) {
      const uint32_t field = value * 0x01010101u;
      std::memcpy(bytes + offset, &field, std::min<size_t>(4, length - offset));
    } else {
      length = offset;
    }
  }
  kavri_fast::compiled_t compiled;
  if (kavri_fast::ReadLexiconImage(bytes, length, image.fingerprint, false, compiled) == nullptr) {
    Segment(compiled, std::string(reinterpret_cast<const char *>(data), size));
    Segment(compiled, "今天天气很好，中国人民b超卡拉ok c++ 2024年 \xE4");
  }
  return 0;
}
