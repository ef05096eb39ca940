#!/usr/bin/python3
"""Makes the tests' real text from Debian's Chinese manual pages.

    make_test_text.py OUT_DIR [--package manpages-zh]

Reads the pages that the package installs (gzipped roff, UTF-8) under
/usr/share/man/zh_CN (Simplified) and /usr/share/man/zh_TW (Traditional),
keeps their prose and writes it as plain UTF-8, one paragraph a line:

    OUT_DIR/zh-hans.utf8   Simplified Chinese, LF line ends
    OUT_DIR/zh-hant.utf8   Traditional Chinese, CR LF line ends and an empty
                           line between pages, as a Windows editor saves text

The result depends only on the package's files: a fixed share of its pages
is read (every third Simplified, every sixth Traditional page, in the order
of their paths; BSD mdoc pages left out), the roff is reduced to text by
fixed rules (below), a paragraph is kept when it is prose (eight Han
characters or more, at most 4 KB) and has not been kept before, and each
file stops short of its byte budget.  Both files stay in the Basic
Multilingual Plane and hold no control character but their line ends.
Run by the build (tests/CMakeLists.txt) and by scripts/ci-fuzz.sh.
"""

import argparse
import gzip
import os
import re
import subprocess
import sys

# (folder under /usr/share/man, output file, line end, every how many pages,
# byte budget)
SCRIPTS = (
    ("zh_CN", "zh-hans.utf8", "\n", 3, 1024 * 1024),
    ("zh_TW", "zh-hant.utf8", "\r\n", 6, 512 * 1024),
)
MAN_ROOT = "/usr/share/man"
MIN_HAN = 8  # Han characters in a line of prose
MAX_BYTES = 4096  # a longer paragraph is a page whose structure was lost

HAN = re.compile(r"[\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]")
# Characters next to which a joined source line takes no blank, as Chinese
# text runs on without one: Han, CJK punctuation, full-width forms.
CJK_JOIN = re.compile(r"[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef]")

# Named characters, \(xx and \[xx]; any other is dropped.
NAMED = {
    "lq": "“", "rq": "”", "oq": "‘", "cq": "’", "aq": "'", "dq": '"',
    "em": "—", "en": "–", "hy": "-", "mi": "-", "pl": "+", "eq": "=",
    "co": "©", "rg": "®", "tm": "™", "bu": "·", "de": "°", "mu": "×",
    "<=": "≤", ">=": "≥", "!=": "≠", "->": "→", "<-": "←", "ti": "~",
    "ha": "^", "ga": "`", "aa": "'", "rs": "\\", "sl": "/", "ba": "|",
    "br": "|", "at": "@", "sh": "#", "Do": "$", "lB": "[", "rB": "]",
    "lC": "{", "rC": "}", "la": "⟨", "ra": "⟩",
}

# One escape: the forms that take an argument first.
ESCAPE = re.compile(
    r"""\\(?:
        f(?:\[[^\]]*\]|\(..|.)          # font
      | s[-+]?(?:\d\d?|\(\d\d|\[[^\]]*\]) # size
      | \*(?:\[[^\]]*\]|\(..|.)         # string
      | n[-+]?(?:\[[^\]]*\]|\(..|.)     # number register
      | [hvwlLbDoxXZNRS]'[^']*'         # motions, widths, lines, devices
      | \((?P<named2>..)                # named character
      | \[(?P<named>[^\]]*)\]
      | (?P<char>.)
      )""",
    re.VERBOSE,
)
# What the one-character escapes stand for; the rest print themselves.
SIMPLE = {
    "-": "-", "e": "\\", "\\": "\\", " ": " ", "~": " ", "0": " ", "t": " ",
    "&": "", "|": "", "^": "", "c": "", "%": "", ":": "", "/": "", ",": "",
    "!": "", "{": "", "}": "", "a": "", "d": "", "u": "", "p": "", "k": "",
    "z": "", "r": "",
}

# Requests and macros that end a paragraph.
BREAKS = {
    "PP", "LP", "P", "sp", "br", "HP", "RS", "RE", "in", "ti", "bp", "ne",
    "SH", "SS", "TP", "IP", "TQ", "nf", "fi", "TH", "EX", "EE", "UR", "UE",
    "MT", "ME", "SY", "YS", "OP", "PD", "ce", "ns", "rs",
}
# Macros whose arguments are text: joined with blanks, or with none (the
# alternating-font macros).
TEXT_SPACED = {"B", "I", "SM", "SB"}
TEXT_TIGHT = {"BR", "RB", "IR", "RI", "BI", "IB"}
# Blocks skipped whole: start -> end.
SKIPPED = {"TS": "TE", "EQ": "EN", "PS": "PE", "de": "..", "am": "..", "ig": ".."}


def strip_comment(text):
    return re.sub(r'\\".*', "", text)


def unescape(text):
    def one(match):
        if match.group("named2") is not None:
            return NAMED.get(match.group("named2"), "")
        if match.group("named") is not None:
            return NAMED.get(match.group("named"), "")
        char = match.group("char")
        if char is None:
            return ""
        return SIMPLE.get(char, char)

    return ESCAPE.sub(one, strip_comment(text))


def arguments(rest):
    """A macro's arguments: split at blanks, "quoted" ones kept whole."""
    return [a if q == "" else q for q, a in re.findall(r'"((?:[^"]|"")*)"|(\S+)', rest)]


def clean(text):
    text = "".join(" " if c == "\t" else c for c in text)
    text = "".join(c for c in text if c >= " " and c != "\x7f" and ord(c) <= 0xFFFF)
    text = text.replace("\u00a0", " ")
    return re.sub(r" +", " ", text).strip()


def join(left, right):
    if not left:
        return right
    if not right:
        return left
    if CJK_JOIN.match(left[-1]) or CJK_JOIN.match(right[0]):
        return left + right
    return left + " " + right


def paragraphs(source):
    """The paragraphs of one page's roff, as plain text, in order."""
    out = []
    current = ""
    skip_until = None
    conditional_depth = 0
    single = False  # the line after .TP is a tag of its own

    def flush():
        nonlocal current
        if current:
            out.append(current)
        current = ""

    for raw in source.split("\n"):
        line = raw.rstrip("\r")
        if skip_until is not None:
            if line.strip() == skip_until or line.startswith(skip_until + " "):
                skip_until = None
            continue
        # Multi-line conditionals: \{ ... \}, all of it left out.
        if conditional_depth > 0:
            conditional_depth += line.count("\\{") - line.count("\\}")
            continue
        if line.startswith((".", "'")):
            request = line[1:].lstrip()
            name, _, rest = request.partition(" ")
            name = name.strip()
            if name in ("if", "ie", "el", "while"):
                conditional_depth = max(0, line.count("\\{") - line.count("\\}"))
                continue
            if name in SKIPPED:
                end = SKIPPED[name]
                if name == "ig" and rest.strip():
                    end = "." + rest.split()[0]
                elif end != "..":
                    end = "." + end
                skip_until = end
                flush()
                continue
            if name in BREAKS:
                flush()
                single = name == "TP"
                if name in ("SH", "SS"):
                    out.append(unescape(" ".join(arguments(rest))))
                continue
            if name in TEXT_SPACED or name in TEXT_TIGHT:
                sep = " " if name in TEXT_SPACED else ""
                text = unescape(sep.join(arguments(strip_comment(rest))))
            else:
                continue  # any other request prints nothing
        else:
            text = unescape(line)
        text = clean(text)
        if not text:
            if not line.startswith((".", "'")):
                flush()  # an empty source line is a break
            continue
        current = join(current, text)
        if single:
            flush()
            single = False
    flush()
    return [clean(p) for p in out]


def is_prose(line):
    return len(HAN.findall(line)) >= MIN_HAN


def package_pages(package, folder):
    """The package's own pages in one folder, sorted by path."""
    try:
        listed = subprocess.run(
            ["dpkg-query", "-L", package], check=True, capture_output=True, text=True
        ).stdout.split("\n")
    except (OSError, subprocess.CalledProcessError):
        sys.exit(
            f"make_test_text: package {package} is not installed "
            "(scripts/setup-deps.sh installs it)"
        )
    prefix = f"{MAN_ROOT}/{folder}/man"
    pages = sorted(
        p for p in listed
        if p.startswith(prefix) and p.endswith(".gz") and os.path.isfile(p)
        and not os.path.islink(p)
    )
    if not pages:
        sys.exit(f"make_test_text: no pages of {package} under {MAN_ROOT}/{folder} "
                 "(is /usr/share/man excluded from installs by a dpkg path-exclude?)")
    return pages


def is_mdoc(source):
    """BSD mdoc pages hold their text in macros that the rules here drop."""
    return re.search(r"^\.(Dd|Sh) ", source, re.MULTILINE) is not None


def make(package, folder, name, line_end, stride, budget, out_dir):
    seen = set()
    written = 0
    lines = 0
    pages = 0
    path = os.path.join(out_dir, name)
    tmp = path + ".tmp"
    with open(tmp, "wb") as out:
        for page in package_pages(package, folder)[::stride]:
            with gzip.open(page, "rb") as f:
                try:
                    source = f.read().decode("utf-8")
                except UnicodeDecodeError:
                    continue  # not UTF-8: not this text's
            if is_mdoc(source):
                continue
            kept = []
            for paragraph in paragraphs(source):
                if (is_prose(paragraph) and len(paragraph.encode("utf-8")) <= MAX_BYTES
                        and paragraph not in seen):
                    seen.add(paragraph)
                    kept.append(paragraph)
            if not kept:
                continue
            block = "".join(p + line_end for p in kept)
            if line_end == "\r\n" and written:
                block = line_end + block  # an empty line between pages
            data = block.encode("utf-8")
            if written + len(data) > budget:
                break
            out.write(data)
            written += len(data)
            lines += len(kept)
            pages += 1
    os.replace(tmp, path)
    print(f"make_test_text: {name}: {pages} pages, {lines} lines, {written} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out_dir")
    parser.add_argument("--package", default="manpages-zh")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    for folder, name, line_end, stride, budget in SCRIPTS:
        make(args.package, folder, name, line_end, stride, budget, args.out_dir)


if __name__ == "__main__":
    main()
