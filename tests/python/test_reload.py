"""Segmenter.reload and Segmenter.add_words: the engine of the whole process
changes without a restart, a failure leaves it as it was, and other threads
go on cutting while it loads.  This file runs in a process of its own (one
CTest entry per file); each test starts from the build's configuration."""
import shutil
import threading

import pytest

import kavri_cwseg
from conftest import CONF_DIR

TEXT = "我们的凯瑞分词器很好用，奇葩语词也有。"
WORDS = ["凯瑞分词器", "奇葩语词"]


@pytest.fixture
def seg():
    seg = kavri_cwseg.Segmenter(CONF_DIR)
    seg.reload(CONF_DIR)
    yield seg
    seg.reload(CONF_DIR)


def test_add_words_adds_to_every_segmenter_until_a_reload(seg):
    assert not set(WORDS) & set(seg.cut(TEXT))
    seg.add_words(iter(WORDS[:1]))
    assert WORDS[0] in seg.cut(TEXT)
    seg.add_words([" " + WORDS[1] + "\t"])  # blanks around a word go, as in a user lexicon
    other = kavri_cwseg.Segmenter(CONF_DIR)  # the same configuration: the same engine
    assert set(WORDS) <= set(other.cut(TEXT))
    assert set(WORDS) <= set(kavri_cwseg.cut(TEXT))
    seg.reload()  # the default configuration, without the added words
    assert not set(WORDS) & set(seg.cut(TEXT))


def test_reload_takes_a_configuration_as_segmenter_does(seg, tmp_path):
    words = tmp_path / "words.txt"
    words.write_text("\n".join(WORDS) + "\n", encoding="utf-8")
    seg.reload(CONF_DIR, user_dict=words)
    assert set(WORDS) <= set(seg.cut(TEXT))
    assert seg.config == CONF_DIR and seg.user_dict == (str(words),)
    assert kavri_cwseg.Segmenter(CONF_DIR, user_dict=[words]).cut(TEXT) == seg.cut(TEXT)
    # Another configuration is still refused, and the message says how to change it.
    with pytest.raises(RuntimeError, match=r"user words of .*words\.txt.*Segmenter\.reload\(\)"):
        kavri_cwseg.Segmenter(CONF_DIR)

    other = tmp_path / "conf"
    shutil.copytree(CONF_DIR, other)
    seg.reload(other)
    assert seg.config == str(other) + "/" and seg.user_dict == ()
    assert not set(WORDS) & set(kavri_cwseg.Segmenter(other).cut(TEXT))


def test_a_failed_reload_keeps_the_engine(seg, tmp_path):
    seg.add_words(WORDS)
    before = seg.cut(TEXT)
    (tmp_path / "empty").mkdir()
    with pytest.raises(OSError, match="there is no .*empty/friso.ini"):
        seg.reload(tmp_path / "empty")
    with pytest.raises(OSError, match=r"add_words\(\): word 2: a blank inside a word"):
        seg.add_words(["好词", "坏 词"])
    with pytest.raises(TypeError, match="iterable of words, not one str"):
        seg.add_words("凯瑞")
    with pytest.raises(TypeError, match=r"words\[1\] must be str, not int"):
        seg.add_words(["好词", 3])
    assert seg.cut(TEXT) == before
    assert seg.config == CONF_DIR


def test_other_threads_cut_while_the_engine_reloads(seg):
    old = seg.cut(TEXT)
    cuts = []
    reloading = threading.Event()
    done = threading.Event()

    def cut():
        while not done.is_set():
            words = seg.cut(TEXT)
            if reloading.is_set():
                cuts.append(words)

    thread = threading.Thread(target=cut)
    thread.start()
    try:
        reloading.set()
        seg.add_words(WORDS)  # a whole reload of the build's lexicon
        reloading.clear()
    finally:
        done.set()
        thread.join()
    # The interpreter's lock was free while the library loaded: the thread
    # cut meanwhile, each time with one engine or the other.
    assert len(cuts) > 10
    new = seg.cut(TEXT)
    assert new != old
    assert all(words in (old, new) for words in cuts)
