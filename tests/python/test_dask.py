"""kavri_cwseg.dask on a LocalCluster of two worker processes: the word
frequencies of several files are cwseg --lines --total's, the files written
are cwseg --format words's, however the files are cut into blocks, and a
worker killed in the middle of a job changes nothing."""
import logging
import os
import signal
import threading
import time

import pytest

from conftest import run_cwseg, tsv_frequencies

import distributed  # python3-distributed, installed by scripts/setup-deps.sh
from kavri_cwseg.dask import segment_files, word_frequencies


@pytest.fixture(scope="module")
def client():
    # No dashboard, and the scheduler's HTTP server (which it starts even
    # then) on a free port, as every other port.
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
        scheduler_port=0, dashboard_address=None, silence_logs=logging.ERROR,
        scheduler_kwargs={"dashboard": False, "dashboard_address": "127.0.0.1:0"})
    client = distributed.Client(cluster)
    yield client
    client.close()
    cluster.close()


@pytest.fixture(scope="module")
def big_file(tmp_path_factory, text_files):
    """The tests' texts, once or more, a megabyte at least: many blocks."""
    text = b"".join(open(path, "rb").read().removeprefix(b"\xef\xbb\xbf") + b"\n"
                    for path in text_files)
    path = tmp_path_factory.mktemp("big") / "big.txt"
    path.write_bytes(text * (1_000_000 // len(text) + 1))
    return str(path)


def cwseg_total(paths):
    return tsv_frequencies(run_cwseg("--lines", "--total", "-F", "tsv", *paths))


@pytest.mark.parametrize("block_size, small", [(7, True), (1000, True), (64 << 10, False),
                                               (None, False)],
                         ids=["7 B", "1000 B", "64 KiB", "default"])
def test_word_frequencies_are_cwseg_lines_total(client, text_files, small_files, block_size,
                                                small):
    paths = small_files if small else text_files
    sizes = {} if block_size is None else {"block_size": block_size}
    counts = word_frequencies(paths, client=client, **sizes)
    assert counts == cwseg_total(paths)
    assert list(counts) == sorted(counts, key=lambda word: word.encode("utf-8"))


def test_the_current_client_and_the_filters(client, small_files):
    # No client given: the current one.
    assert word_frequencies(small_files, drop_digits=True, drop_alpha=True) == tsv_frequencies(
        run_cwseg("--lines", "--total", "-F", "tsv", "--clr-digit", "--clr-alpha", *small_files))


@pytest.mark.parametrize("block_size, small", [(7, True), (64 << 10, False)],
                         ids=["7 B", "64 KiB"])
def test_segment_files_are_cwseg_format_words(client, tmp_path, text_files, small_files,
                                              block_size, small):
    paths = small_files if small else text_files
    written = segment_files(paths, tmp_path / "out", client=client, block_size=block_size)
    assert written == [str(tmp_path / "out" / os.path.basename(path)) for path in paths]
    for path, out in zip(paths, written):
        with open(out, "rb") as f:
            assert f.read().decode("utf-8") == run_cwseg("--format", "words", path), path
    assert sorted(os.listdir(tmp_path / "out")) == sorted(map(os.path.basename, paths))


def test_empty_files_and_bad_arguments(client, tmp_path, text_files):
    empty = tmp_path / "empty.txt"
    empty.write_bytes(b"")
    assert word_frequencies([empty], client=client) == {}
    [out] = segment_files([empty], tmp_path / "out", client=client)
    assert open(out, "rb").read() == b""
    with pytest.raises(ValueError, match="block_size"):
        word_frequencies(text_files, client=client, block_size=0)
    twin = tmp_path / "twin"
    twin.mkdir()
    (twin / os.path.basename(text_files[0])).write_bytes(b"x\n")
    with pytest.raises(ValueError, match="same base name"):
        segment_files([text_files[0], twin / os.path.basename(text_files[0])], tmp_path / "o",
                      client=client)
    with pytest.raises(ValueError, match="replace its own input"):
        segment_files([text_files[0]], os.path.dirname(text_files[0]), client=client)
    bad = tmp_path / "bad.txt"
    bad.write_bytes("中国\n人民".encode() + b"\xff\n")  # where cwseg says it is
    with pytest.raises(ValueError, match=r"bad.txt: ill-formed UTF-8 text at byte offset 13"):
        word_frequencies([bad], client=client)


def count_blocks(dask_scheduler):
    """On the scheduler: how many count_block tasks are done, and how many
    are still to do."""
    states = [task.state for key, task in dask_scheduler.tasks.items()
              if str(key).startswith("count_block")]
    done = sum(state == "memory" for state in states)
    return done, sum(state in ("queued", "processing", "waiting", "no-worker") for state in states)


def test_a_worker_killed_in_the_middle_of_a_job_changes_nothing(client, big_file, text_files):
    """One of the two worker processes is killed (SIGKILL) while it segments
    a block; its nanny starts a new one, Dask runs the lost tasks again, and
    the frequencies are still exactly cwseg's."""
    # Four names of the big file: enough work that the job is still running
    # when the test looks for a busy worker, also with a faster engine.
    paths = [big_file] + [big_file.replace("big.txt", f"big-{n}.txt") for n in range(3)]
    for path in paths[1:]:
        if not os.path.exists(path):
            os.link(big_file, path)
    expected = cwseg_total(paths)
    pids = client.run(os.getpid)
    outcome = {}

    def job():
        try:
            outcome["counts"] = word_frequencies(paths, client=client, block_size=32 << 10)
        except BaseException as error:  # reported by the assertions below
            outcome["error"] = error

    running = threading.Thread(target=job)
    running.start()
    # The victim: a worker busy with a block while many blocks are still to
    # do, so that the job is surely in its middle.
    victim = None
    deadline = time.monotonic() + 60
    while victim is None and running.is_alive() and time.monotonic() < deadline:
        done, to_do = client.run_on_scheduler(count_blocks)
        busy = [worker for worker, keys in client.processing().items()
                if any(str(key).startswith("count_block") for key in keys)]
        if done > 0 and to_do >= 16 and busy:
            victim = busy[0]
        time.sleep(0.005)
    assert victim is not None, "the job ended before a worker was busy in its middle"
    os.kill(pids[victim], signal.SIGKILL)
    running.join(timeout=180)
    assert not running.is_alive() and "error" not in outcome, outcome.get("error")
    assert outcome["counts"] == expected, "a rerun task changed the frequencies"
    # The scheduler saw the worker go with a block in its hands.
    lost = [message for _, message in client.get_events(victim)
            if message.get("action") == "remove-worker"]
    assert lost and any(str(key).startswith("count_block")
                        for key in lost[-1]["processing-tasks"]), lost
    client.wait_for_workers(2, timeout=60)
    assert pids[victim] not in client.run(os.getpid).values()


def test_a_job_with_another_configuration_reloads_the_workers(client, tmp_path, small_files):
    words = tmp_path / "words.txt"
    words.write_text("市图书馆\n", encoding="utf-8")
    with_words = word_frequencies(small_files, client=client, user_dict=words)
    assert "市图书馆" in with_words
    assert with_words == cwseg_total(["--user-dict", str(words), *small_files])
    # The workers hold that engine now; the next job reloads them back.
    assert word_frequencies(small_files, client=client) == cwseg_total(small_files)
