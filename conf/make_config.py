#!/usr/bin/env python3
"""Builds kavri-cwseg's relocatable configuration directory.

    make_config.py --ini conf/friso.ini --lexicon /usr/share/friso/dict/UTF-8 \
                   --opencc /usr/bin/opencc --out build/share/kavri-cwseg

The directory it writes:

    OUT/friso.ini               the default settings (friso.lex_dir = dict/,
                                which friso reads relative to the ini)
    OUT/dict/friso.lex.ini      friso's lexicon files, each followed by its
                                traditional forms
    OUT/dict/lex-*.lex          friso-dict's files, as they are
    OUT/dict/lex-*-hant.lex     generated: the traditional forms of the entries
                                of the file of the same stem

friso-dict's lexicon is simplified Chinese only, so traditional text would be
cut into single characters.  Every entry is converted with OpenCC's shipped
conversions (standard traditional, Taiwan, Taiwan with Taiwanese phrases, Hong
Kong); each form that differs from the entry and that its lexicon section does
not hold yet becomes an entry of the generated file, with the entry's
synonyms and frequency converted alike.  The simplified entries stay as they
are.  Every file is written with LF line ends (friso keeps a CR in the word).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

CONVERSIONS = ("s2t.json", "s2tw.json", "s2twp.json", "s2hk.json")
LEX_INI = "friso.lex.ini"
DICT_DIR = "dict"
GENERATED_SUFFIX = "-hant"

SECTION_START = re.compile(r"^\s*(__LEX_[A-Z0-9_]+__)\s*:\s*\[")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\r\n") for line in f]


def parse_lex_ini(path):
    """friso.lex.ini as a list of (section, [file, ...]) in file order."""
    sections = []
    current = None
    for line in read_lines(path):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        start = SECTION_START.match(text)
        if start:
            current = (start.group(1), [])
            sections.append(current)
        elif text.startswith("]"):
            current = None
        elif current is not None:
            name = text.rstrip(";").strip()
            if name:
                current[1].append(name)
    return sections


def word_of(entry):
    """The word of a lexicon line: the text before the first '/'."""
    return entry.split("/", 1)[0].strip()


def is_entry(line):
    text = line.strip()
    return bool(text) and not text.startswith("#")


def convert(opencc, conversion, lines):
    """The lines converted by one OpenCC conversion, line for line."""
    result = subprocess.run(
        [opencc, "-c", conversion],
        input="\n".join(lines) + "\n",
        capture_output=True,
        encoding="utf-8",
        check=True,
    )
    converted = result.stdout.split("\n")
    if converted and converted[-1] == "":
        converted.pop()
    if len(converted) != len(lines):
        sys.exit(f"make_config: opencc {conversion} changed the number of lines")
    return converted


def traditional_entries(opencc, sections, lexicons):
    """For every lexicon file, the generated lines of its -hant file."""
    files = [name for _, names in sections for name in names]
    entries = [line.strip() for name in files for line in lexicons[name] if is_entry(line)]
    with ThreadPoolExecutor(max_workers=len(CONVERSIONS)) as pool:
        forms = list(pool.map(lambda c: convert(opencc, c, entries), CONVERSIONS))

    generated = {}
    at = 0
    for _, names in sections:
        # friso keeps one dictionary per section: a word that the section
        # already holds is not added again.
        known = {word_of(line) for name in names for line in lexicons[name] if is_entry(line)}
        sources = {}  # generated word -> the entry it came from
        for name in names:
            lines = []
            for line in lexicons[name]:
                if not is_entry(line):
                    continue
                for converted in forms:
                    entry = converted[at].strip()
                    word = word_of(entry)
                    if word and word not in known:
                        known.add(word)
                        sources[word] = line.strip()
                        lines.append(entry)
                at += 1
            generated[name] = lines
        add_missing_characters(names, lexicons, generated, known, sources)
    return generated


def frequency_of(entry):
    fields = entry.split("/")
    return fields[2].strip() if len(fields) > 2 else None


def add_missing_characters(names, lexicons, generated, known, sources):
    """friso matches a word only from a character that its section holds as
    a word of its own, and the single-character conversion gives only the
    most common form (发 -> 發, never 髮).  Every character of a generated
    word that the section lacks is added to the -hant file of the section's
    character list, with the frequency of the character it stands for."""
    def single_characters(name):
        return sum(1 for line in lexicons[name] if is_entry(line) and len(word_of(line)) == 1)
    char_file = max(names, key=single_characters)
    if single_characters(char_file) == 0:
        return
    frequencies = {word_of(line): frequency_of(line)
                   for line in lexicons[char_file] if is_entry(line)}
    converted = [(name, list(generated[name])) for name in names]
    for name, entries in converted:
        for entry in entries:
            word = word_of(entry)
            source = word_of(sources[word])
            for i, char in enumerate(word):
                if char in known or ord(char) < 0x2E80:
                    continue
                known.add(char)
                aligned = source[i] if len(source) == len(word) else None
                frequency = frequencies.get(aligned)
                generated[char_file].append(
                    f"{char}/null/{frequency}" if frequency else f"{char}/null")


def generated_name(name):
    stem, ext = os.path.splitext(name)
    return stem + GENERATED_SUFFIX + ext


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for line in lines:
            f.write(line + "\n")


def write_lex_ini(path, sections, generated):
    lines = ["# kavri-cwseg's lexicon: friso-dict's files, each followed by the",
             "# traditional forms of its entries (generated at build time)."]
    for section, names in sections:
        lines.append(f"{section} :[")
        for name in names:
            lines.append(f"    {name};")
            if generated.get(name):
                lines.append(f"    {generated_name(name)};")
        lines.append("]")
    write_lines(path, lines)


def write_ini(source, target):
    lines = read_lines(source)
    if f"friso.lex_dir = {DICT_DIR}/" not in lines:
        sys.exit(f"make_config: {source} must say friso.lex_dir = {DICT_DIR}/")
    write_lines(target, lines)


def build(args, staging):
    dict_dir = os.path.join(staging, DICT_DIR)
    os.makedirs(dict_dir)
    sections = parse_lex_ini(os.path.join(args.lexicon, LEX_INI))
    if not sections:
        sys.exit(f"make_config: no lexicon section in {args.lexicon}/{LEX_INI}")
    lexicons = {}
    for _, names in sections:
        for name in names:
            lexicons[name] = read_lines(os.path.join(args.lexicon, name))
            write_lines(os.path.join(dict_dir, name), lexicons[name])
    generated = traditional_entries(args.opencc, sections, lexicons) if args.traditional else {}
    for name, lines in generated.items():
        if lines:
            write_lines(os.path.join(dict_dir, generated_name(name)), lines)
    write_lex_ini(os.path.join(dict_dir, LEX_INI), sections, generated)
    write_ini(args.ini, os.path.join(staging, "friso.ini"))
    return sum(len(lines) for lines in generated.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ini", required=True, help="the friso.ini to start from")
    parser.add_argument("--lexicon", required=True, help="friso-dict's UTF-8 folder")
    parser.add_argument("--opencc", default="opencc", help="the opencc program")
    parser.add_argument("--out", required=True, help="the directory to write")
    parser.add_argument("--no-traditional", dest="traditional", action="store_false",
                        help="friso-dict's lexicon only (quicker to load under valgrind)")
    args = parser.parse_args()

    # Written beside OUT and renamed into place, so that OUT is never half made.
    out = os.path.abspath(args.out)
    parent = os.path.dirname(out)
    os.makedirs(parent, exist_ok=True)
    staging = tempfile.mkdtemp(prefix=".make_config.", dir=parent)
    try:
        count = build(args, staging)
        if os.path.isdir(out):
            shutil.rmtree(out)
        os.rename(staging, out)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    print(f"make_config: {out}: {count} traditional entries beside friso's lexicon")


if __name__ == "__main__":
    main()
