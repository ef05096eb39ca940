"""Every error of the module is a Python exception with a message: wrong
types, text that UTF-8 cannot carry, bad arguments, configurations that do
not load, and a second configuration in a process that has one.  What needs
a fresh engine runs in a child interpreter of its own."""
import json
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import kavri_cwseg
from conftest import CONF_DIR, DELIMITER, run_cwseg

CALLS = [
    ("cut", lambda seg, text: seg.cut(text)),
    ("frequencies", lambda seg, text: seg.frequencies(text)),
    ("cut_many", lambda seg, text: seg.cut_many(["中国", text])),
    ("frequencies_many", lambda seg, text: seg.frequencies_many(["中国", text])),
    ("kavri_cwseg.cut", lambda seg, text: kavri_cwseg.cut(text)),
    ("kavri_cwseg.frequencies", lambda seg, text: kavri_cwseg.frequencies(text)),
]


@pytest.mark.parametrize("name, call", CALLS, ids=[name for name, _ in CALLS])
@pytest.mark.parametrize("value", [b"\xe4\xb8\xad", None, 3, ["中国"]], ids=repr)
def test_a_text_that_is_not_a_str_is_a_type_error(seg, name, call, value):
    with pytest.raises(TypeError, match=f"must be str, not {type(value).__name__}"):
        call(seg, value)


@pytest.mark.parametrize("name, call", CALLS, ids=[name for name, _ in CALLS])
@pytest.mark.parametrize("text", ["中\ud800国", "\udc80", "a\udfff"], ids=ascii)
def test_a_lone_surrogate_is_a_unicode_encode_error(seg, name, call, text):
    with pytest.raises(UnicodeEncodeError, match="surrogates not allowed"):
        call(seg, text)


@pytest.mark.parametrize("call", ["cut_many", "frequencies_many"])
def test_many_names_the_item_and_refuses_a_negative_job_count(seg, call):
    many = getattr(seg, call)
    with pytest.raises(TypeError, match=r"texts\[2\] must be str, not int"):
        many(["中国", "人民", 7])
    with pytest.raises(TypeError):
        many(5)  # not iterable
    with pytest.raises(ValueError, match="jobs"):
        many(["中国"], jobs=-1)
    # One text is not a sequence of its characters (or bytes).
    for text in ["中国人", b"abc", bytearray(b"abc")]:
        with pytest.raises(TypeError, match=f"iterable of str, not {type(text).__name__}"):
            many(text)


def test_options_are_keywords_and_paths_are_paths(seg):
    with pytest.raises(TypeError):
        seg.cut("中国", True)
    with pytest.raises(ValueError, match="config must name a directory"):
        kavri_cwseg.Segmenter("")
    with pytest.raises(TypeError):
        kavri_cwseg.Segmenter(42)
    with pytest.raises(TypeError, match="str path, not bytes"):
        kavri_cwseg.Segmenter(CONF_DIR.encode())


def test_another_configuration_names_the_loaded_one(seg, tmp_path):
    other = tmp_path / "conf"
    shutil.copytree(CONF_DIR, other)
    with pytest.raises(RuntimeError) as caught:
        kavri_cwseg.Segmenter(other)
    message = str(caught.value)
    assert f"loaded with {CONF_DIR};" in message and str(other) + "/" in message

    words = tmp_path / "words.txt"
    words.write_text("市图书馆\n", encoding="utf-8")
    with pytest.raises(RuntimeError, match=f"loaded with {CONF_DIR};.*user words of {words}"):
        kavri_cwseg.Segmenter(CONF_DIR, user_dict=[words])
    # The loaded one itself is still fine.
    assert kavri_cwseg.Segmenter(CONF_DIR).cut("中国人") == ["中国人"]


def test_a_configuration_that_does_not_exist_says_so_first(seg, tmp_path):
    # Not "the engine is loaded with ...": the configuration is not there.
    missing = tmp_path / "no-such-conf"
    with pytest.raises(OSError, match=f"{missing}/") as caught:
        kavri_cwseg.Segmenter(missing)
    assert "loaded with" not in str(caught.value)
    with pytest.raises(OSError, match=f"{missing}/"):
        kavri_cwseg.Segmenter(missing, user_dict=[])


@pytest.mark.parametrize("content, message", [
    (None, "No such file or directory"),
    (b"\xff\xfe\n", ":1: ill-formed UTF-8"),
    ("好词\n坏 词\n".encode(), ":2: "),
])
def test_a_user_lexicon_that_does_not_read_is_an_os_error(tmp_path, content, message):
    path = tmp_path / "words.txt"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(OSError, match=f"{path}.*{message}" if content else message):
        kavri_cwseg.Segmenter(CONF_DIR, user_dict=str(path))


def child(code):
    """Runs `code` in a fresh interpreter (a fresh engine) and returns what
    it printed as JSON."""
    prelude = "import json, kavri_cwseg\n"
    done = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)],
                          capture_output=True, text=True, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def errors_of(code):
    return f"""
    def error(make):
        try:
            make()
            return None
        except Exception as e:
            return [type(e).__name__, str(e)]
    print(json.dumps({code}))
    """


def test_a_missing_configuration_leaves_the_engine_to_load():
    result = child(errors_of(
        f"[error(lambda: kavri_cwseg.Segmenter('/nonexistent/conf')),"
        f" kavri_cwseg.Segmenter({CONF_DIR!r}).cut('中国人')]"))
    kind, message = result[0]
    assert kind == "OSError" and "/nonexistent/conf/" in message
    assert result[1] == ["中国人"]


def test_a_configuration_whose_lexicon_does_not_load_is_final(tmp_path):
    bad = tmp_path / "bad"
    bad.mkdir()
    ini = open(os.path.join(CONF_DIR, "friso.ini"), encoding="utf-8").read()
    (bad / "friso.ini").write_text(ini.replace("friso.lex_dir = dict/", "friso.lex_dir = none/"),
                                   encoding="utf-8")
    assert "none/" in (bad / "friso.ini").read_text()
    result = child(errors_of(
        f"[error(lambda: kavri_cwseg.Segmenter({str(bad)!r})),"
        f" error(lambda: kavri_cwseg.Segmenter({CONF_DIR!r}))]"))
    (first_kind, first), (second_kind, second) = result
    # Why, in configkit's words, and then that the process cannot load again.
    assert first_kind == "OSError" and "lex" in first and str(bad) in first, first
    assert second_kind == "OSError" and "start a new process" in second and first in second


def test_user_words_give_what_cwseg_gives_with_them(tmp_path):
    words = tmp_path / "words.txt"
    words.write_text("# the library's own lexicon splits these\n市图书馆\n人工智能公开讲座\n",
                     encoding="utf-8")
    text = tmp_path / "in.txt"
    text.write_text("今天上午，市图书馆举办了一场关于人工智能公开讲座的活动。\n", encoding="utf-8")
    expected = run_cwseg("--format", "words", "-d", DELIMITER, "--user-dict", str(words),
                         str(text)).rstrip("\n").split(DELIMITER)
    assert "市图书馆" in expected
    result = child(errors_of(f"""[
        kavri_cwseg.Segmenter({CONF_DIR!r}, user_dict=[{str(words)!r}]).cut({text.read_text()!r}),
        kavri_cwseg.Segmenter({CONF_DIR!r}, user_dict={str(words)!r}).user_dict,
        error(lambda: kavri_cwseg.Segmenter({CONF_DIR!r}))]"""))
    assert result[0] == expected
    assert result[1] == [str(words)]
    kind, message = result[2]
    assert kind == "RuntimeError" and f"user words of {words}" in message
