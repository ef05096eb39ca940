"""What the Python tests share: cwseg and the configuration of the build
under test, the tests' own texts, and cwseg's output read back.

CTest passes the build's paths in the environment (tests/python/
CMakeLists.txt); run by hand, pytest takes them from build/ beside the
sources."""
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("KAVRI_BUILD_DIR", os.path.join(ROOT, "build"))
CWSEG = os.environ.get("KAVRI_CWSEG", os.path.join(BUILD, "cli", "cwseg"))
CONF_DIR = os.environ.get("KAVRI_CONF_DIR", os.path.join(BUILD, "share", "kavri-cwseg") + "/")
# Real text: the build's text from Debian's Chinese manual pages (one
# paragraph a line; the traditional one with CR LF line ends and empty
# lines) and the repository's sample.
TEXTS = os.environ.get("KAVRI_TEST_TEXTS", os.pathsep.join([
    os.path.join(BUILD, "tests", "text", "zh-hans.utf8"),
    os.path.join(BUILD, "tests", "text", "zh-hant.utf8"),
    os.path.join(ROOT, "examples", "sample.txt"),
])).split(os.pathsep)
# The package of the build under test, for this interpreter and for the
# interpreters that the tests start (children, Dask's workers).
PACKAGE_DIR = os.environ.get("KAVRI_PYTHON_BUILD_DIR", os.path.join(BUILD, "python"))
if PACKAGE_DIR not in sys.path:
    sys.path.insert(0, PACKAGE_DIR)
if PACKAGE_DIR not in os.environ.get("PYTHONPATH", "").split(os.pathsep):
    os.environ["PYTHONPATH"] = os.pathsep.join(
        filter(None, [PACKAGE_DIR, os.environ.get("PYTHONPATH")]))

# Lines that reach the library's corners through cwseg as through the
# module: Latin (folded), digits and dots, full width, blanks the joiner
# keeps or drops, an empty line, a CR LF line end, a lone CR inside a line,
# a NUL (the library sees nothing after it), a byte-order mark (a file's,
# not text) and no final line feed.
EDGE_BYTES = (
    "\ufeff今天上午，市图书馆举办了一场讲座。\n"
    "Hello World 和 ＡＢＣ１２３ 以及 node.js\n"
    "他买了3.5公斤苹果, 共 120 元\r\n"
    "\n"
    "一 二  三\t四\n"
    "   \n"
    "行内\r回车\n"
    "空字符\0之后\n"
    "😀 表情 U+1F600\n"
    "最后一行没有换行"
).encode("utf-8")

# Lines of each text in small_files.
SMALL_LINES = 40

# cwseg's --format words delimiter in the tests: no word holds it.
DELIMITER = "\x1f"


def run_cwseg(*args):
    """cwseg's standard output for args; it must succeed."""
    done = subprocess.run([CWSEG, "--config", CONF_DIR, *args], capture_output=True)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout.decode("utf-8")


def unescape(cell):
    """A TSV cell of cwseg's back to its text (\\\\, \\t, \\n, \\r, \\xHH)."""
    out, i = [], 0
    while i < len(cell):
        if cell[i] == "\\":
            kind = cell[i + 1]
            if kind == "x":
                out.append(chr(int(cell[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}[kind])
            i += 2
        else:
            out.append(cell[i])
            i += 1
    return "".join(out)


def tsv_rows(output):
    """The rows of cwseg's TSV output as dicts by its header's names."""
    lines = output.split("\n")
    assert lines[-1] == ""
    names = lines[0].split("\t")
    return [dict(zip(names, line.split("\t"))) for line in lines[1:-1]]


def tsv_frequencies(output):
    """{word: count} of one frequency table of cwseg -F tsv."""
    return {unescape(row["word"]): int(row["freq"]) for row in tsv_rows(output)}


def lines_of(path):
    """The lines of a file as cwseg --lines cuts them: at every line feed,
    a CR before it dropped, the byte-order mark dropped."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    text = text.removeprefix("\ufeff")
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    return [line.removesuffix("\r") for line in lines]


@pytest.fixture(scope="session")
def edge_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("texts") / "edge.txt"
    path.write_bytes(EDGE_BYTES)
    return str(path)


@pytest.fixture(scope="session")
def text_files(edge_file):
    """Every test text: the real text and the edge lines."""
    for path in TEXTS:
        assert os.path.isfile(path), f"{path}: the test text is missing (built with the tests)"
    return TEXTS + [edge_file]


@pytest.fixture(scope="session")
def small_files(tmp_path_factory, text_files):
    """The first lines of every test text, where a test does much per line."""
    directory = tmp_path_factory.mktemp("small")
    small = []
    for path in text_files:
        with open(path, "rb") as f:
            head = b"".join(line for _, line in zip(range(SMALL_LINES), f))
        (directory / os.path.basename(path)).write_bytes(head)
        small.append(str(directory / os.path.basename(path)))
    return small


@pytest.fixture(scope="session")
def seg():
    import kavri_cwseg
    return kavri_cwseg.Segmenter(CONF_DIR)
