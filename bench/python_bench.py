#!/usr/bin/env python3
"""The Python module's speed: kavri_cwseg against cwseg, Python threads,
cut_many's threads, and kavri_cwseg.dask on 1, 2 and 4 worker processes.

    /usr/bin/python3 bench/python_bench.py CORPUS.utf8 [MORE.utf8 ...]
        [--build build] [--mb 8] [--dask-mb 64] [--jobs 1,2,4,8] [--workers 1,2,4]
        [--repeat 3] [--measures loop,threads,jobs,release,dask]

The corpus files (UTF-8, one sentence or paragraph a line) are concatenated
and repeated to --mb megabytes for the first four measures and to
--dask-mb for the Dask one, written to a temporary file.  The best of
--repeat runs counts.  Measures and their goals:

    loop     seg.cut(line) for every line, in one Python thread, against
             cwseg -j 1 --format words FILE >/dev/null on the build's
             fast-default configuration (its start-up, the configuration's
             load, left out): at most 1.15 times its
             processor time (user and system, which a busy machine
             disturbs less than the clock)
    threads  4 Python threads, each over every line, against one: at
             least 1.0 times its rate (never slower); the same on pieces
             of 50 lines: at least 3 times
    jobs     seg.cut_many(lines, jobs=N) against jobs=1: at least 3.4
             times its rate at 4 jobs
    release  4 Python threads on pieces of 1 to 64 lines, with the
             interpreter's lock released for every call against kept for
             every call: where releasing starts to pay, which sets the
             module's threshold (2 KB)
    dask     word_frequencies on a LocalCluster of N worker processes (one
             thread each), the engine loaded before the clock starts,
             against N times one worker's rate: at least 0.8; and against
             segment_files on the same workers: no slower

A shared machine makes single runs vary by 10% or more: run it quiet.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

MB = 1_000_000
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def corpus_file(paths, megabytes, directory):
    data = b"".join(open(path, "rb").read().rstrip(b"\n") + b"\n" for path in paths)
    path = os.path.join(directory, f"corpus-{megabytes}mb.utf8")
    with open(path, "wb") as out:
        for _ in range(max(1, round(megabytes * MB / len(data)))):
            out.write(data)
    return path


def best(repeat, run, clock=time.perf_counter):
    """The shortest of `repeat` runs of run(), in seconds of `clock`."""
    times = []
    for _ in range(repeat):
        start = clock()
        run()
        times.append(clock() - start)
    return min(times)


def cpu_best(repeat, command):
    """The least processor time (user and system, every thread) of `repeat`
    runs of `command`, its output thrown away."""
    times = []
    for _ in range(repeat):
        with open(os.devnull, "wb") as null:
            child = subprocess.Popen(command, stdout=null)
        _, status, usage = os.wait4(child.pid, 0)
        assert status == 0, command
        times.append(usage.ru_utime + usage.ru_stime)
    return min(times)


def cwseg_seconds(cwseg, path, repeat, directory):
    one_line = os.path.join(directory, "one-line.utf8")
    with open(one_line, "w", encoding="utf-8") as f:
        f.write("今天上午，市图书馆举办了一场讲座。\n")
    # The installed configuration's twin, with its compiled lexicon: cwseg
    # then starts in hundredths of a second, where compiling the lexicon
    # took half a second, whose noise swamped the difference below.
    variant = os.path.join(os.path.dirname(os.path.dirname(cwseg)), "share",
                           "kavri-cwseg-variants", "fast-default")
    config = ["--config", variant] if os.path.isdir(variant) else []

    def run(target):
        return cpu_best(repeat, [cwseg, "-j", "1", "--format", "words"] + config + [target])

    return run(path) - run(one_line)


def rate(size, seconds):
    return size / MB / seconds


def cut_all(seg, texts):
    for text in texts:
        seg.cut(text)


def on_threads(count, work):
    threads = [threading.Thread(target=work) for _ in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def pieces_of(lines, size):
    return ["".join(lines[i:i + size]) for i in range(0, len(lines), size)]


def measure_loop(seg, lines, size, cwseg, path, repeat, directory):
    # Processor time, which a busy machine disturbs less than the clock.
    python = best(repeat, lambda: cut_all(seg, lines), time.process_time)
    command = cwseg_seconds(cwseg, path, repeat, directory)
    print(f"loop     seg.cut, one thread: {rate(size, python):6.2f} MB/s;  "
          f"cwseg -j 1 --format words: {rate(size, command):6.2f} MB/s;  "
          f"time ratio {python / command:.2f} (goal <= 1.15)", flush=True)


def threads_ratio(seg, texts, size, repeat, count):
    one = rate(size, best(repeat, lambda: cut_all(seg, texts)))
    many = rate(count * size, best(repeat, lambda: on_threads(count, lambda: cut_all(seg, texts))))
    return one, many


def measure_threads(seg, lines, size, repeat, count=4):
    for lines_a_call, goal in ((1, 1.0), (50, 3)):
        one, many = threads_ratio(seg, pieces_of(lines, lines_a_call), size, repeat, count)
        print(f"threads  {count} Python threads, {lines_a_call:2d} lines a call: {many:6.2f} MB/s, "
              f"one: {one:6.2f} MB/s;  {many / one:.2f} times (goal >= {goal})", flush=True)


def measure_jobs(seg, lines, size, repeat, jobs):
    rates = {n: rate(size, best(repeat, lambda: seg.cut_many(lines, jobs=n))) for n in [1] + jobs}
    for n in jobs:
        goal = "  (goal >= 3.4)" if n == 4 else ""
        print(f"jobs     cut_many(jobs={n:2d}): {rates[n]:6.2f} MB/s;  "
              f"{rates[n] / rates[1]:.2f} times jobs=1{goal}", flush=True)


def measure_release(seg, lines, size, repeat, count=4):
    from kavri_cwseg import _kavri_cwseg

    threshold = _kavri_cwseg._release_bytes()
    try:
        for lines_a_call in (1, 2, 4, 8, 16, 32, 64):
            texts = pieces_of(lines, lines_a_call)
            rates = {}
            for release in (True, False):
                _kavri_cwseg._release_bytes(0 if release else 1 << 62)
                rates[release] = rate(count * size, best(
                    repeat, lambda: on_threads(count, lambda: cut_all(seg, texts))))
            print(f"release  {count} threads, {lines_a_call:2d} lines "
                  f"({size / len(texts):6.0f} bytes) a call: released {rates[True]:6.2f} MB/s, "
                  f"kept {rates[False]:6.2f} MB/s;  {rates[True] / rates[False]:.2f} times",
                  flush=True)
    finally:
        _kavri_cwseg._release_bytes(threshold)


def load_engine():
    from kavri_cwseg import dask as kd

    with kd._segmenter(None, ()):
        pass


def measure_dask(path, repeat, workers):
    import logging

    import distributed
    from kavri_cwseg import dask as kd

    size = os.path.getsize(path)
    rates = {}
    with tempfile.TemporaryDirectory() as out_dir:
        for n in workers:
            with distributed.LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                                          host="127.0.0.1", dashboard_address=None,
                                          scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
                                          silence_logs=logging.ERROR) as cluster, \
                    distributed.Client(cluster) as client:
                client.run(load_engine)  # each worker loads it now
                seconds = best(repeat, lambda: kd.word_frequencies(path, client=client,
                                                                    progress=False))
                files = best(repeat, lambda: kd.segment_files(path, out_dir, client=client,
                                                               progress=False))
                rates[n] = rate(size, seconds)
            print(f"dask     {n} workers, {size / MB:.0f} MB: word_frequencies {rates[n]:6.2f} MB/s, "
                  f"scaling {rates[n] / (n * rates[workers[0]] / workers[0]):.2f} (goal >= 0.8);  "
                  f"segment_files {rate(size, files):6.2f} MB/s, word_frequencies "
                  f"{files / seconds:.2f} times its rate (goal >= 1)", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("corpus", nargs="+")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--mb", type=float, default=8)
    parser.add_argument("--dask-mb", type=float, default=64)
    parser.add_argument("--jobs", default="1,2,4,8")
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--measures", default="loop,threads,jobs,release,dask")
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    os.environ["PYTHONPATH"] = os.pathsep.join(
        filter(None, [os.path.join(args.build, "python"), os.environ.get("PYTHONPATH")]))
    import kavri_cwseg

    seg = kavri_cwseg.Segmenter()
    with tempfile.TemporaryDirectory() as directory:
        path = corpus_file(args.corpus, args.mb, directory)
        with open(path, encoding="utf-8", newline="") as f:
            lines = f.readlines()
        size = os.path.getsize(path)
        print(f"corpus: {' '.join(args.corpus)} repeated to {size / MB:.1f} MB, "
              f"{len(lines)} lines; best of {args.repeat}", flush=True)
        measures = args.measures.split(",")
        if "loop" in measures:
            measure_loop(seg, lines, size, os.path.join(args.build, "cli", "cwseg"), path,
                         args.repeat, directory)
        if "threads" in measures:
            measure_threads(seg, lines, size, args.repeat)
        if "jobs" in measures:
            measure_jobs(seg, lines, size, args.repeat, [int(n) for n in args.jobs.split(",")])
        if "release" in measures:
            measure_release(seg, lines, size, args.repeat)
        if "dask" in measures:
            measure_dask(corpus_file(args.corpus, args.dask_mb, directory), args.repeat,
                         [int(n) for n in args.workers.split(",")])

if __name__ == "__main__":
    main()
