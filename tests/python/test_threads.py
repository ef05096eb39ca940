"""Threads: Python threads on one Segmenter give the words of one thread,
and the library segments without the interpreter's lock, in cut() as in
cut_many()."""
import sys
import threading
import time

from conftest import lines_of


def test_python_threads_on_one_segmenter_give_the_same_words(seg, small_files):
    lines = [line for path in small_files for line in lines_of(path)] * 10
    expected_words = [seg.cut(line) for line in lines]
    expected_counts = [seg.frequencies(line) for line in lines]
    results = {}

    def work(index):
        # Each thread starts at another line, so that different texts meet.
        shift = index * 7 % len(lines)
        order = list(range(shift, len(lines))) + list(range(shift))
        results[index] = ({i: seg.cut(lines[i]) for i in order},
                          {i: seg.frequencies(lines[i]) for i in order},
                          seg.cut_many(lines, jobs=2))

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(results) == list(range(8))
    for words, counts, many in results.values():
        assert [words[i] for i in range(len(lines))] == expected_words
        assert [counts[i] for i in range(len(lines))] == expected_counts
        assert many == expected_words


def runs_without_the_lock(call, attempts=5):
    """Whether another Python thread ran while `call` was inside the
    library.  With a switch interval longer than the test, the interpreter
    never takes the lock from a running thread: the main thread gets it
    back only when the worker blocks or releases it, so it sees `entered`
    without `done` only if the call released it.  On a loaded machine the
    main thread may not be scheduled before the call ends, so it has a few
    attempts; a call that keeps the lock fails every one."""
    return any(seen_inside(call) for _ in range(attempts))


def seen_inside(call):
    state = {"entered": False, "done": False}

    def worker():
        state["entered"] = True
        call()
        state["done"] = True

    interval = sys.getswitchinterval()
    sys.setswitchinterval(60)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        while not state["entered"]:
            time.sleep(0)  # lets the worker run up to its call
        seen_inside = not state["done"]
    finally:
        sys.setswitchinterval(interval)
    thread.join()
    return seen_inside


def test_the_library_segments_without_the_interpreter_lock(seg, text_files):
    # Some hundred kilobytes: a call that lasts a while.
    text = "".join(open(path, encoding="utf-8").read() for path in text_files)[:100_000] * 2
    assert runs_without_the_lock(lambda: seg.cut(text))
    assert runs_without_the_lock(lambda: seg.frequencies(text))
    assert runs_without_the_lock(lambda: seg.cut_many([text] * 4, jobs=2))


def test_a_short_text_keeps_the_lock(seg, text_files):
    # The threshold decides: a text below it is segmented with the lock held
    # (another thread cannot run meanwhile), one at or above it without.
    from kavri_cwseg import _kavri_cwseg
    text = "".join(open(path, encoding="utf-8").read() for path in text_files)[:100_000] * 2
    threshold = _kavri_cwseg._release_bytes()
    assert 0 < threshold <= 4096
    try:
        _kavri_cwseg._release_bytes(len(text.encode("utf-8")) + 1)
        assert not runs_without_the_lock(lambda: seg.cut(text), attempts=2)
        assert not runs_without_the_lock(lambda: seg.frequencies(text), attempts=2)
        _kavri_cwseg._release_bytes(len(text.encode("utf-8")))
        assert runs_without_the_lock(lambda: seg.cut(text))
    finally:
        _kavri_cwseg._release_bytes(threshold)
