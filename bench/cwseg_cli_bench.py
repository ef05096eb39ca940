#!/usr/bin/env python3
"""cwseg on many threads: throughput at 1, 2, 4, ... threads up to the core
count, and the peak memory of a run over a large input; or, with --ratios,
the whole process on all cores against one thread.

    python3 bench/cwseg_cli_bench.py [--cwseg build/cli/cwseg] [--corpus FILE]
        [--mb 64] [--rss-mb 1024] [--repeat 2] [--threads 1,2,4,8,15]
    python3 bench/cwseg_cli_bench.py --ratios [--runs 7] [--mb 32] [--config DIR]
        [--baseline OTHER_CWSEG]

The input is the corpus (../shared/corpus/news-msr.utf8 beside the checkout,
or --corpus) repeated to --mb megabytes, written to a temporary file.  Two
ways of running are timed on it, every one with its output to /dev/null:

    lines   cwseg -j N --lines --raw -F tsv FILE   every line a piece, streamed
    whole   cwseg -j N FILE                        the file's frequency table,
                                                   the file cut into parts

Each is run --repeat times per thread count; the best (shortest) run counts.
The rate leaves out the start-up (loading the configuration, timed on a
one-line file), which no number of threads shortens.  Scaling is the rate
at N threads over N times the rate at one; the goal is 0.85 or more.

Peak memory: cwseg -j <cores> --lines --raw -F tsv reads --rss-mb megabytes
of the corpus from a pipe (nothing is written to disk), and its peak
resident set size is reported; the goal is under 64 MB for 1024 MB.

--ratios: cwseg -j 1 and cwseg -j <cores>, whole processes with their
start-up, over the corpus repeated to --mb megabytes (32 unless given),
`--format words` and `-F tsv` (the file's frequency table, the file cut
into parts), each pair run one right after the other --runs times after a
warm-up; the ratio of a pair is the one-thread run's time over the other's,
and the median ratio counts (goal: 8 or more).  The configuration is the
fast engine's with its compiled lexicon (build/share/kavri-cwseg-variants/
fast-default/, or --config), as an installed one has.  With --baseline,
another cwseg (an older build) runs in every round too, right after, and
the table gets its rows and, pair by pair, the time of each over the
baseline's (medians): a change measured on a noisy machine.

Numbers from a shared machine vary by 10% or more from run to run; run it
when the machine is quiet.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

MB = 1_000_000
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run(argv, stdin=subprocess.DEVNULL, feed=None):
    """Runs argv with its output to /dev/null; returns (seconds, peak RSS in
    bytes).  With `feed`, a function that writes to a pipe, the pipe is the
    standard input."""
    with open(os.devnull, "wb") as null:
        start = time.monotonic()
        process = subprocess.Popen(argv, stdin=subprocess.PIPE if feed else stdin,
                                   stdout=null, stderr=subprocess.PIPE)
        if feed:
            feed(process.stdin)
            process.stdin.close()
        errors = process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(argv), process.returncode,
                                          errors.decode(errors="replace")))
    return seconds, usage.ru_maxrss * 1024


def thread_counts(cores):
    counts, n = [], 1
    while n < cores:
        counts.append(n)
        n *= 2
    return counts + [cores]


def ratios(args, corpus, cores):
    """The -j 1 / -j <cores> table over the corpus repeated to args.mb MB."""
    config = args.config or os.path.join(ROOT, "build", "share", "kavri-cwseg-variants",
                                         "fast-default")
    if not os.path.isfile(os.path.join(config, "friso.ini")):
        sys.exit("cwseg_cli_bench: no configuration in %s; build first or give --config" % config)
    formats = {"--format words": ["--format", "words"], "-F tsv": ["-F", "tsv"]}
    with tempfile.TemporaryDirectory() as tmp:
        big = os.path.join(tmp, "big.txt")
        copies = max(1, -(-args.mb * MB // len(corpus)))
        with open(big, "wb") as f:
            f.write(corpus * copies)
        size = copies * len(corpus)
        print("cwseg %s -c %s, %d cores, input %.1f MB (%d copies of %s), load %s"
              % (args.cwseg, config, cores, size / MB, copies, os.path.basename(args.corpus),
                 " ".join("%.1f" % x for x in os.getloadavg())))
        print("%-16s %12s %12s %8s %15s" % ("format", "-j 1 s", "-j %d s" % cores, "ratio",
                                              "ratio range"))
        binaries = [args.cwseg] + ([args.baseline] if args.baseline else [])
        for name, options in formats.items():
            def timed(cwseg, jobs):
                return run([cwseg, "-c", config, "-j", str(jobs)] + options + [big])[0]
            for cwseg in binaries:  # warm-up: the file and the lexicon in the page cache
                timed(cwseg, 1), timed(cwseg, cores)
            rounds = [[(timed(cwseg, 1), timed(cwseg, cores)) for cwseg in binaries]
                      for _ in range(args.runs)]
            for b, cwseg in enumerate(binaries):
                pairs = [r[b] for r in rounds]
                each = [one / many for one, many in pairs]
                ratio = statistics.median(each)
                print("%-16s %12.3f %12.3f %8.2f %7.2f to %5.2f  goal >= 8 %s%s" % (
                    name, statistics.median(p[0] for p in pairs),
                    statistics.median(p[1] for p in pairs), ratio, min(each), max(each),
                    "met" if ratio >= 8 else "MISSED", "  (baseline)" if b else ""))
            if args.baseline:
                print("%-16s %12.3f %12.3f   time over the baseline's, medians of the rounds" % (
                    "", statistics.median(r[0][0] / r[1][0] for r in rounds),
                    statistics.median(r[0][1] / r[1][1] for r in rounds)))
        print("load after: %s" % " ".join("%.1f" % x for x in os.getloadavg()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cwseg", default=os.path.join(ROOT, "build", "cli", "cwseg"))
    parser.add_argument("--corpus",
                        default=os.path.join(ROOT, "..", "shared", "corpus", "news-msr.utf8"))
    parser.add_argument("--mb", type=int, help="size of the timed input (64; 32 with --ratios)")
    parser.add_argument("--rss-mb", type=int, default=1024, help="size of the piped input")
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--threads", help="comma-separated thread counts")
    parser.add_argument("--ratios", action="store_true",
                        help="only -j 1 against -j <cores>, --format words and -F tsv")
    parser.add_argument("--runs", type=int, default=7, help="pairs of runs with --ratios")
    parser.add_argument("--config", help="configuration directory with --ratios")
    parser.add_argument("--baseline", help="with --ratios, another cwseg timed in every round")
    args = parser.parse_args()
    if args.mb is None:
        args.mb = 32 if args.ratios else 64
    if not os.path.isfile(args.corpus):
        sys.exit("cwseg_cli_bench: %s is missing; give a UTF-8 file with --corpus "
                 "(the tests' build/tests/text/zh-hans.utf8 will do)" % args.corpus)

    cores = len(os.sched_getaffinity(0))
    counts = [int(n) for n in args.threads.split(",")] if args.threads else thread_counts(cores)
    with open(args.corpus, "rb") as f:
        corpus = f.read()
    if not corpus.endswith(b"\n"):
        corpus += b"\n"
    if args.ratios:
        ratios(args, corpus, cores)
        return

    with tempfile.TemporaryDirectory() as tmp:
        big = os.path.join(tmp, "big.txt")
        copies = max(1, args.mb * MB // len(corpus))
        with open(big, "wb") as f:
            for _ in range(copies):
                f.write(corpus)
        size = copies * len(corpus)
        one_line = os.path.join(tmp, "one.txt")
        with open(one_line, "wb") as f:
            f.write(corpus.split(b"\n", 1)[0] + b"\n")

        modes = {
            "lines": ["--lines", "--raw", "-F", "tsv"],
            "whole": [],
        }
        print("cwseg %s, %d cores, input %.1f MB (%d copies of %s)"
              % (args.cwseg, cores, size / MB, copies, os.path.basename(args.corpus)))
        for mode, options in modes.items():
            startup = min(run([args.cwseg, "-j", "1"] + options + [one_line])[0]
                          for _ in range(args.repeat))
            print("\n%s: cwseg -j N %sFILE (start-up %.2f s, left out of the rate)"
                  % (mode, "".join(option + " " for option in options), startup))
            print("%8s %9s %9s %9s %10s" % ("threads", "seconds", "MB/s", "scaling", "peak RSS"))
            single = None
            for n in counts:
                runs = [run([args.cwseg, "-j", str(n)] + options + [big])
                        for _ in range(args.repeat)]
                seconds = min(r[0] for r in runs)
                rss = max(r[1] for r in runs)
                rate = size / MB / max(seconds - startup, 1e-9)
                single = single or rate
                scaling = rate / (n * single)
                print("%8d %9.2f %9.2f %9.3f %8.1f MB%s" % (
                    n, seconds, rate, scaling, rss / MB,
                    "" if n == 1 else ("  goal >= 0.85 met" if scaling >= 0.85
                                       else "  goal >= 0.85 MISSED")))

        piped_copies = -(-args.rss_mb * MB // len(corpus))  # whole copies, at least rss_mb

        def feed(pipe):
            for _ in range(piped_copies):
                pipe.write(corpus)

        options = ["-j", str(cores), "--lines", "--raw", "-F", "tsv"]
        seconds, rss = run([args.cwseg] + options, feed=feed)
        piped = piped_copies * len(corpus) / MB
        print("\npeak memory: %.0f MB of the corpus piped into cwseg %s: %.1f MB in %.1f s "
              "(%.1f MB/s)%s" % (piped, " ".join(options), rss / MB, seconds, piped / seconds,
                                 "  goal < 64 MB met" if rss < 64 * MB else
                                 "  goal < 64 MB MISSED"))


if __name__ == "__main__":
    main()
