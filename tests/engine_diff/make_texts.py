#!/usr/bin/env python3
"""Writes the texts that the engine comparisons segment.

    make_texts.py --lexicon build/share/kavri-cwseg/dict --sources tests --out DIR \
                  [--real build/tests/text/zh-hans.utf8 ...]

DIR/tables.txt   every string literal of the test sources (*.cpp, *.h, *.c
                 under --sources), escapes decoded, one a line: the tables'
                 texts, the hostile inputs of the hardening tests among them.
DIR/real.txt     every REAL_STEP-th line of the real texts given by --real
                 (the tests' text from Debian's manual pages), so that they
                 all meet every call and option record at a small cost.
DIR/hostile.txt  generated lines, the same on every run: words of the
                 lexicon run together (every kind: words, names, units after
                 numbers, mixed Latin and Chinese words, stop words, words
                 with synonyms, traditional forms), Latin with friso's kept
                 punctuation, digits in every width, full-width forms, blanks
                 of every kind, emoji, ill-formed and cut-off UTF-8, and long
                 runs of one kind (digits, letters, one character, unknown
                 characters, punctuation, bytes that start nothing).

Nothing outside the repository and the build tree is read.
"""

import argparse
import os
import random
import re

SEED = 20261225
HOSTILE_LINES = 250
REAL_STEP = 40

LITERAL = re.compile(rb'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
SIMPLE_ESCAPES = {
    b"n": b"\n", b"t": b"\t", b"r": b"\r", b"0": b"\0", b"\\": b"\\", b'"': b'"', b"'": b"'",
    b"a": b"\a", b"b": b"\b", b"f": b"\f", b"v": b"\v", b"?": b"?",
}


def decode_literal(body):
    """The bytes of a C string literal's body (UTF-8 source, C escapes)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i:i + 1]
        if c != b"\\" or i + 1 == len(body):
            out += c
            i += 1
            continue
        e = body[i + 1:i + 2]
        if e == b"x":
            m = re.match(rb"[0-9a-fA-F]+", body[i + 2:])
            digits = m.group(0) if m else b"0"
            out.append(int(digits, 16) & 0xFF)
            i += 2 + (len(digits) if m else 0)
        elif e in (b"u", b"U"):
            width = 4 if e == b"u" else 8
            digits = body[i + 2:i + 2 + width]
            try:
                out += chr(int(digits, 16)).encode("utf-8", "surrogatepass")
            except ValueError:
                out += b"?"
            i += 2 + width
        elif e in b"01234567":
            m = re.match(rb"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out += SIMPLE_ESCAPES.get(e, e)
            i += 2
    return bytes(out)


def table_texts(sources):
    """Every distinct non-blank string literal of the sources, in file order."""
    seen = set()
    texts = []
    paths = []
    for folder, dirs, files in os.walk(sources):
        dirs.sort()
        paths += [os.path.join(folder, f) for f in sorted(files) if f.endswith((".cpp", ".h", ".c"))]
    for path in paths:
        with open(path, "rb") as f:
            for line in f:
                if line.lstrip().startswith(b"#include"):
                    continue
                for m in LITERAL.finditer(line):
                    text = decode_literal(m.group(1))
                    if text.strip() and text not in seen:
                        seen.add(text)
                        texts.append(text)
    return texts


def lexicon_words(lexicon):
    """The words of each lexicon file, by file stem (lex-main, lex-units, ...)."""
    words = {}
    for name in sorted(os.listdir(lexicon)):
        if not name.endswith(".lex"):
            continue
        entries = []
        with open(os.path.join(lexicon, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\r\n")
                if not line or line.startswith("#"):
                    continue
                entries.append(line.split("/", 1)[0])
        words[name[:-len(".lex")]] = [w for w in entries if w]
    return words


class hostile_t:
    """Generates the hostile lines from the lexicon, with one seeded generator."""

    KEPT_PUNCTUATION = "@%.#&+"
    ASCII_PUNCTUATION = "!\"$'()*,-/:;<=>?[\\]^_`{|}~"
    CJK_PUNCTUATION = "，。、；：？！“”‘’（）《》【】…—·「」『』"
    BLANKS = [" ", "  ", "\t", "\u3000", "\u00a0", "\x0b", "\x0c", "\r"]
    EMOJI = ["😀", "👍🏽", "🇨🇳", "𠀀", "𪚥", "\u200b", "\ufeff", "\ufffd", "e\u0301"]
    CHINESE_NUMERALS = "零一二三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟萬億两〇"
    ILL_FORMED = [b"\xff", b"\xfe", b"\x80", b"\xbf", b"\xc0\x80", b"\xc3", b"\xe4\xb8", b"\xf0\x9f\x98",
                  b"\xed\xa0\x80", b"\xf8\x88\x80\x80\x80", b"\xfc\x84\x80\x80\x80\x80",
                  b"\xf4\x90\x80\x80", b"\xe0\x80\xaf", b"\xc1\xbf", b"\xa0\xa1",
                  b"\xe5", b"\xef", b"\xe0", b"\xf0", b"\xdf", b"\xe6\x9c"]

    def __init__(self, words):
        self.rng = random.Random(SEED)
        self.words = words
        self.pools = {
            "main": words.get("lex-main", []) + words.get("lex-main-hant", []),
            "chars": words.get("lex-chars", []) + words.get("lex-chars-hant", []),
            "names": [a + b for a in words.get("lex-lname", [])[:80]
                      for b in words.get("lex-sname", [])[:20]],
            "dnames": words.get("lex-dname-1", []) + words.get("lex-dname-2", []),
            "adorn": words.get("lex-ln-adorn", []),
            "units": words.get("lex-units", []) + words.get("lex-units-hant", []),
            "ecm": words.get("lex-ecmixed", []) + words.get("lex-ecmixed-hant", []),
            "cem": words.get("lex-cemixed", []) + words.get("lex-cemixed-hant", []),
            "en": words.get("lex-en", []) + words.get("lex-en-pun", []),
            "stop": words.get("lex-stopword", []) + words.get("lex-stopword-hant", []),
            "places": words.get("lex-cn-place", []) + words.get("lex-cn-place-hant", []),
        }
        for key, pool in self.pools.items():
            if not pool:
                self.pools[key] = ["词"]

    def pick(self, pool):
        return self.rng.choice(self.pools[pool])

    def number(self):
        r = self.rng
        digits = "".join(r.choice("0123456789") for _ in range(r.randint(1, 6)))
        form = r.randrange(6)
        if form == 0:
            return digits + "." + str(r.randint(0, 99))
        if form == 1:
            return "".join(chr(ord(c) + 0xFEE0) for c in digits)  # full width
        if form == 2:
            return "".join(r.choice(self.CHINESE_NUMERALS) for _ in range(r.randint(1, 5)))
        if form == 3:
            return digits + r.choice(["%", "％", "‰", "+", "#"])
        return digits

    def latin(self):
        r = self.rng
        word = "".join(r.choice("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                       for _ in range(r.randint(1, 9)))
        form = r.randrange(8)
        if form == 0:
            return "".join(chr(ord(c) + 0xFEE0) for c in word)  # full width
        if form == 1:
            return word + r.choice(self.KEPT_PUNCTUATION) + word.lower()
        if form == 2:
            return word + str(r.randint(0, 999))
        if form == 3:
            return r.choice(["C++", "c#", "node.js", "e-mail", "user@example.com", "i++", "x-ray",
                             "GDP", "iPhone15", "v2.0", "3D", "U.S.A.", "Ph.D", "AT&T", "C++11"])
        if form == 4:
            return self.pick("en")
        return word

    def piece(self):
        r = self.rng
        kind = r.randrange(20)
        if kind < 7:
            return self.pick("main")
        if kind == 7:
            return self.pick("chars")
        if kind == 8:
            return r.choice([self.pick("names"), self.pick("adorn") + self.pick("names")[:1],
                             self.pick("names")[:1] + self.pick("dnames") + self.pick("dnames")])
        if kind == 9:
            return self.number() + self.pick("units")
        if kind == 10:
            return self.number()
        if kind == 11:
            return self.latin()
        if kind == 12:
            return r.choice([self.pick("ecm"), self.pick("cem"), self.pick("ecm").upper()])
        if kind == 13:
            return self.pick("stop")
        if kind == 14:
            return self.pick("places")
        if kind == 15:
            return r.choice(self.CJK_PUNCTUATION + self.ASCII_PUNCTUATION + self.KEPT_PUNCTUATION)
        if kind == 16:
            return r.choice(self.BLANKS)
        if kind == 17:
            return r.choice(self.EMOJI)
        if kind == 18:
            return self.latin() + self.pick("main")
        return self.pick("main") + self.latin()

    def long_run(self):
        r = self.rng
        n = r.choice([20, 63, 64, 65, 66, 80, 130, 300])
        kind = r.randrange(9)
        if kind == 0:
            return "6" * n + r.choice(["年", "米", "", "%", ".5"])
        if kind == 1:
            return "".join(r.choice("abcxyzQ") for _ in range(n))
        if kind == 2:
            return r.choice("啊的了哈丶") * n
        if kind == 3:
            return "".join(chr(r.randint(0x3400, 0x4DBF)) for _ in range(n // 3 + 1))  # Ext. A
        if kind == 4:
            return "".join(r.choice(self.CJK_PUNCTUATION + ".,!") for _ in range(n))
        if kind == 5:
            return "".join(r.choice(self.pools["main"]) for _ in range(n // 4 + 1))
        if kind == 6:
            return "１" * (n // 3 + 1) + "２３年"
        if kind == 7:
            return " " * (n // 4 + 1) + "x" + "\t" * 3
        return "".join(r.choice(self.pools["chars"]) for _ in range(n // 3 + 1))

    def line(self):
        r = self.rng
        parts = []
        for _ in range(r.randint(1, 24)):
            parts.append(self.long_run() if r.random() < 0.04 else self.piece())
        text = "".join(parts).encode("utf-8", "surrogatepass")
        if r.random() < 0.25:  # bytes that are no UTF-8, inside or at the end
            bad = r.choice(self.ILL_FORMED)
            at = r.randint(0, len(text)) if r.random() < 0.7 else len(text)
            text = text[:at] + bad + text[at:]
        if r.random() < 0.02:
            text += bytes(r.randint(0x80, 0xFF) for _ in range(r.randint(1, 40)))
        return text.replace(b"\n", b" ") or b"x"

    def lines(self, count):
        return [self.line() for _ in range(count)]


def write_lines(path, lines):
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\n" for line in lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lexicon", required=True, help="the configuration's dict/ folder")
    parser.add_argument("--sources", required=True, help="the folder of the test sources")
    parser.add_argument("--out", required=True)
    parser.add_argument("--real", nargs="*", default=[], help="real texts to take lines of")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    write_lines(os.path.join(args.out, "tables.txt"),
                [t.replace(b"\n", b" ") for t in table_texts(args.sources)])
    hostile = hostile_t(lexicon_words(args.lexicon))
    write_lines(os.path.join(args.out, "hostile.txt"), hostile.lines(HOSTILE_LINES))
    real = []
    for path in args.real:
        with open(path, "rb") as f:
            real += [line.rstrip(b"\n") for line in f][::REAL_STEP]
    write_lines(os.path.join(args.out, "real.txt"), real)


if __name__ == "__main__":
    main()
