"""Segmenter against cwseg, line by line, on the tests' texts: cut and
cut_many against --format words, frequencies against -F tsv, the filters
against cwseg's, and what a text is (its final line end, empty text)."""
import os

import pytest

import kavri_cwseg
from conftest import (CONF_DIR, DELIMITER, TEXTS, lines_of, run_cwseg, tsv_frequencies, tsv_rows,
                      unescape)

# The options and cwseg's flags for them; each option alone on the first
# lines of the texts, none and all of them on the whole texts.
FILTERS = [
    ({}, [], "whole"),
    ({"drop_digits": True}, ["--clr-digit"], "small"),
    ({"drop_alpha": True}, ["--clr-alpha"], "small"),
    ({"drop_alnum": True}, ["--clr-alnum"], "small"),
    ({"drop_digits": True, "drop_alpha": True, "drop_alnum": True},
     ["--clr-digit", "--clr-alpha", "--clr-alnum"], "whole"),
]


@pytest.fixture
def files_of(text_files, small_files):
    return lambda kind: text_files if kind == "whole" else small_files


def words_lines(path, *flags):
    """cwseg --format words of a file: one list of words per input line."""
    out = run_cwseg("--format", "words", "-d", DELIMITER, *flags, path)
    assert out.endswith("\n")
    return [line.split(DELIMITER) if line else [] for line in out[:-1].split("\n")]


@pytest.mark.parametrize("options, flags, kind", FILTERS, ids=lambda v: str(v))
def test_cut_and_cut_many_give_cwseg_format_words(seg, files_of, options, flags, kind):
    for path in files_of(kind):
        expected = words_lines(path, *flags)
        lines = lines_of(path)
        assert len(lines) == len(expected), path
        for number, (line, words) in enumerate(zip(lines, expected), 1):
            assert seg.cut(line, **options) == words, f"{path}:{number}: {line!r}"
        assert seg.cut_many(lines, jobs=3, **options) == expected, path


def test_lines_read_by_python_give_the_same_words(seg, tmp_path):
    # A line keeps its "\n" (newline="" leaves "\r\n" as it is); cut()
    # leaves the final line end out, as cwseg does.  (Python's text mode also
    # ends a line at a lone "\r", which cwseg does not: the edge lines hold
    # one.)
    crlf = tmp_path / "crlf.txt"
    crlf.write_bytes(open(TEXTS[0], "rb").read().replace(b"\n", b"\r\n"))
    for path in TEXTS + [str(crlf)]:
        with open(path, encoding="utf-8-sig", newline="") as f:
            assert [seg.cut(line) for line in f] == words_lines(path), path


@pytest.mark.parametrize("options, flags, kind", FILTERS, ids=lambda v: str(v))
def test_frequencies_give_cwseg_tsv(seg, files_of, options, flags, kind):
    for path in files_of(kind):
        # Line by line: cwseg --lines -F tsv labels every row with its line.
        per_line = {}
        for row in tsv_rows(run_cwseg("--lines", "-F", "tsv", *flags, path)):
            per_line.setdefault(int(row["line"]), {})[unescape(row["word"])] = int(row["freq"])
        for number, line in enumerate(lines_of(path), 1):
            assert seg.frequencies(line, **options) == per_line.get(number, {}), \
                f"{path}:{number}: {line!r}"
        # The whole file as one piece.
        with open(path, encoding="utf-8-sig", newline="") as f:
            whole = f.read()
        assert seg.frequencies(whole, **options) == tsv_frequencies(
            run_cwseg("-F", "tsv", *flags, path)), path


def test_a_text_of_many_lines_is_one_piece_as_a_file_for_cwseg_raw(seg, text_files):
    for path in text_files:
        with open(path, encoding="utf-8-sig", newline="") as f:
            whole = f.read()
        rows = tsv_rows(run_cwseg("--raw", "-F", "tsv", path))
        assert seg.cut(whole) == [unescape(row["word"]) for row in rows], path


def test_frequencies_come_in_the_library_order(seg, text_files):
    with open(text_files[0], encoding="utf-8") as f:
        counts = seg.frequencies(f.read())
    words = list(counts)
    assert len(words) > 10
    assert words == sorted(words, key=lambda word: word.encode("utf-8"))
    assert all(isinstance(count, int) and count > 0 for count in counts.values())


@pytest.mark.parametrize("text, words", [
    ("我们都是中国人", ["我们", "都是", "中国人"]),
    ("中国人\n", ["中国人"]),           # a final line end is not text
    ("中国人\r\n", ["中国人"]),
    ("中国人\n\n", ["中国人", "\n"]),     # only the last one: the line break before it is a word
    ("", []),
    ("\n", []),
    ("   ", []),                         # no word kept
    ("Hello World", ["hello", "world"]),  # folded as friso folds
    ("ＡＢＣ１２３", ["abc123"]),
    ("中国\0人民", ["中国"]),              # nothing after a NUL
])
def test_what_a_text_gives(seg, text, words):
    assert seg.cut(text) == words
    assert seg.frequencies(text) == {word: words.count(word) for word in words}


def test_module_functions_use_a_default_segmenter(seg):
    text = "今天上午，市图书馆举办了一场讲座。"
    assert kavri_cwseg.cut(text) == seg.cut(text)
    assert kavri_cwseg.tokenize(text, drop_digits=True) == seg.tokenize(text)
    assert kavri_cwseg.frequencies(text, drop_digits=True) == seg.frequencies(text)
    assert kavri_cwseg.cut("共120名", drop_digits=True) == seg.cut("共120名", drop_digits=True)


def test_cut_many_takes_any_iterable_and_job_count(seg, small_files):
    lines = [line for path in small_files for line in lines_of(path)]
    expected = [seg.cut(line) for line in lines]
    for jobs in (0, 1, 2, len(lines) + 5):
        assert seg.cut_many(iter(lines), jobs=jobs) == expected, jobs
    assert seg.cut_many([]) == []
    assert seg.cut_many(line for line in ["中国人"]) == [["中国人"]]


def test_segmenter_tells_its_configuration(seg, tmp_path):
    assert seg.config == CONF_DIR
    assert seg.user_dict == ()
    assert repr(seg) == f"Segmenter({CONF_DIR!r})"
    # The default configuration of a module in the build tree is the build's.
    assert os.path.samefile(kavri_cwseg.Segmenter().config, CONF_DIR)
    # Another name of the same folder is the same configuration.
    link = tmp_path / "conf-link"
    link.symlink_to(CONF_DIR.rstrip("/"))
    assert kavri_cwseg.Segmenter(link).config == str(link) + "/"


def test_docstrings_and_stubs_are_there():
    for name in ("cut", "tokenize", "frequencies", "cut_many"):
        doc = getattr(kavri_cwseg.Segmenter, name).__doc__
        assert doc.startswith(name + "("), doc
    assert "one engine" in kavri_cwseg.Segmenter.__doc__ or "once per process" in \
        kavri_cwseg.Segmenter.__doc__
    package = os.path.dirname(kavri_cwseg.__file__)
    for stub in ("__init__.pyi", "dask.pyi", "py.typed"):
        assert os.path.isfile(os.path.join(package, stub)), stub


def _folded(text):
    """friso's folding of Latin letters and digits: half width, lower case."""
    return "".join(chr(ord(c) - 0xFEE0) if "\uff10" <= c <= "\uff5a" else c for c in text).lower()


@pytest.mark.parametrize("text, tokens", [
    ("我们都是中国人", [("我们", 0, 2), ("都是", 2, 4), ("中国人", 4, 7)]),
    ("中华人\n民共和国", [("中华", 0, 2), ("人民共和国", 2, 8)]),  # across a dropped line break
    ("1\r\n2", [("1", 0, 1), ("\n", 1, 3), ("2", 3, 4)]),       # a kept "\n" covers CR LF
    ("Hello World", [("hello", 0, 5), ("world", 6, 11)]),
    ("Ｈｅｌｌｏ World", [("helloworld", 0, 11)]),  # the blank after full width is dropped
    ("😀中国", [("😀", 0, 1), ("中国", 1, 3)]),                   # code points, not UTF-16 units
    ("中国人\n", [("中国人", 0, 3)]),
    ("   ", []),
    ("中国\0人民", [("中国", 0, 2)]),
])
def test_tokenize_places_each_word_in_the_str(seg, text, tokens):
    assert seg.tokenize(text) == tokens
    assert [word for word, _, _ in tokens] == seg.cut(text)


def test_tokenize_gives_the_words_of_cut_where_they_stand(seg, text_files):
    for path in text_files:
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
        for options in ({}, {"drop_digits": True, "drop_alnum": True}):
            tokens = seg.tokenize(text, **options)
            assert [word for word, _, _ in tokens] == seg.cut(text, **options)
            end = 0
            for word, start, stop in tokens:
                assert end <= start < stop <= len(text), (word, start, stop)
                # What the library dropped inside a word are blanks and line breaks.
                kept = "".join(c for c in text[start:stop] if c not in " \t\v\f\r\n")
                assert _folded(kept) == _folded(word) or word == "\n", (word, text[start:stop])
                end = stop
