#!/usr/bin/env python3
"""What the lexicon gives on a corpus: the figures of the README's
"Traditional Chinese" and "User words" sections.

    bench/lexicon_report.py [--cwseg build/cli/cwseg] [--conf build/share/kavri-cwseg]
                            [--corpus ../shared/corpus/news-msr.utf8]

It runs cwseg (--raw --lines -F json) and prints:
  - simplified text: the lines whose words differ between friso-dict alone
    and the default configuration;
  - the corpus converted to traditional with OpenCC (s2t, s2hk): how far its
    words agree with the simplified words (F1 over character spans), with
    friso-dict alone and with the default configuration;
  - friso.max_len 5 to 10: lines whose words change against 5, and the time.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FRISO_DICT = "/usr/share/friso/dict/UTF-8/"


def words_by_line(cwseg, conf, path):
    out = subprocess.run([cwseg, "--raw", "--lines", "-F", "json", "--config", conf, path],
                         capture_output=True, check=True).stdout
    return [[w["word"] for w in piece["words"]] for piece in json.loads(out)["pieces"]]


def spans(words):
    result, at = set(), 0
    for word in words:
        result.add((at, at + len(word)))
        at += len(word)
    return result


def agreement(reference, other):
    hits = total_ref = total_other = 0
    for a, b in zip(reference, other):
        sa, sb = spans(a), spans(b)
        hits += len(sa & sb)
        total_ref += len(sa)
        total_other += len(sb)
    precision, recall = hits / total_other, hits / total_ref
    return 2 * precision * recall / (precision + recall)


def differing(a, b):
    return sum(1 for x, y in zip(a, b) if x != y)


def variant(conf, scratch, name, edit):
    """A copy of the configuration with friso.ini edited by `edit`."""
    target = os.path.join(scratch, name)
    shutil.copytree(conf, target)
    ini = os.path.join(target, "friso.ini")
    with open(ini, encoding="utf-8") as f:
        text = f.read()
    with open(ini, "w", encoding="utf-8") as f:
        f.write(edit(text))
    return target + "/"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cwseg", default="build/cli/cwseg")
    parser.add_argument("--conf", default="build/share/kavri-cwseg")
    parser.add_argument("--corpus", default="../shared/corpus/news-msr.utf8")
    args = parser.parse_args()
    if not os.path.isfile(args.corpus):
        sys.exit(f"lexicon_report: {args.corpus} is missing; give a UTF-8 file of "
                 "Simplified Chinese with --corpus")
    conf = args.conf.rstrip("/") + "/"

    with tempfile.TemporaryDirectory() as scratch:
        plain = variant(conf, scratch, "friso-dict", lambda t: re.sub(
            r"(?m)^friso.lex_dir = .*$", f"friso.lex_dir = {FRISO_DICT}", t))
        simplified = words_by_line(args.cwseg, conf, args.corpus)
        before = words_by_line(args.cwseg, plain, args.corpus)
        print(f"simplified: {differing(before, simplified)} of {len(simplified)} lines "
              "differ from friso-dict alone")

        for conversion in ("s2t", "s2hk"):
            converted = os.path.join(scratch, conversion + ".txt")
            subprocess.run(["opencc", "-c", conversion + ".json", "-i", args.corpus,
                            "-o", converted], check=True)
            old = agreement(simplified, words_by_line(args.cwseg, plain, converted))
            new = agreement(simplified, words_by_line(args.cwseg, conf, converted))
            print(f"{conversion}: agreement with the simplified words {old:.3f} with "
                  f"friso-dict alone, {new:.3f} with the traditional forms")

        big = os.path.join(scratch, "big.txt")
        with open(args.corpus, "rb") as f, open(big, "wb") as out:
            out.write(f.read() * 10)
        baseline = None
        for max_len in range(5, 11):
            dir_ = variant(conf, scratch, f"max_len{max_len}", lambda t: re.sub(
                r"(?m)^friso.max_len = .*$", f"friso.max_len = {max_len}", t))
            words = words_by_line(args.cwseg, dir_, args.corpus)
            start = time.perf_counter()
            subprocess.run([args.cwseg, "--raw", "--lines", "--config", dir_, big],
                           stdout=subprocess.DEVNULL, check=True)
            seconds = time.perf_counter() - start
            if baseline is None:
                baseline = (words, seconds)
            print(f"max_len {max_len}: {differing(baseline[0], words)} lines differ from 5, "
                  f"time x{seconds / baseline[1]:.2f}")


if __name__ == "__main__":
    main()
