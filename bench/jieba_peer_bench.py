#!/usr/bin/env python3
"""jieba-rs beside cwseg on one core: MB/s of each over the same UTF-8 file.

    python3 bench/jieba_peer_bench.py [--build build] [--runs 3] [--size MB]
                                      [--config DIR] FILE

Installs the npm package @node-rs/jieba (jieba-rs, Rust, through Node) into
BUILD/bench/jieba-peer/ on first use, then runs, pinned to core 0 (taskset
-c 0) and alternating, `node bench/jieba_cut.js` (cut with HMM off, every
line's words joined by blanks, as cwseg writes them) and `cwseg -j 1
--format words FILE`, both writing to /dev/null.  Reports the best of the
runs of each: MB/s over the whole run, and over the run without loading the
dictionary (jieba's own clock; cwseg's start-up measured on a file of one
character).  MB = 10^6 bytes of the file.  --size repeats the file, whole,
into a temporary one of at least that many MB; --config is cwseg's
configuration (default: the build tree's).

Without node or npm, or when npm cannot install the package, it says so and
exits 0: the peer is optional and never fails a build.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = "@node-rs/jieba"


def skip(reason):
    print(f"jieba_peer_bench: {reason}: skipped")
    sys.exit(0)


def install(prefix):
    """The module folder holding the package, installed there when missing."""
    modules = os.path.join(prefix, "node_modules")
    if os.path.isfile(os.path.join(modules, *PACKAGE.split("/"), "package.json")):
        return modules
    print(f"--- npm install --prefix {prefix} {PACKAGE}")
    os.makedirs(prefix, exist_ok=True)
    done = subprocess.run(["npm", "install", "--prefix", prefix, "--no-audit", "--no-fund",
                           "--loglevel=error", PACKAGE])
    if done.returncode != 0:
        skip(f"npm could not install {PACKAGE}")
    return modules


def repeat(source, target, at_least):
    """Writes `source` whole into `target` as often as needed for `at_least` bytes."""
    with open(source, "rb") as f:
        data = f.read()
    if not data.endswith(b"\n"):
        data += b"\n"
    with open(target, "wb") as f:
        f.write(data * max(1, -(-at_least // len(data))))


def pinned(command):
    return (["taskset", "-c", "0"] if shutil.which("taskset") else []) + command


def timed(command):
    """Wall seconds and standard error of one run with output to /dev/null."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        done = subprocess.run(pinned(command), stdout=null, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"jieba_peer_bench: {' '.join(command)} failed:\n"
                 f"{done.stderr.decode(errors='replace')[:2000]}")
    return seconds, done.stderr.decode()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file", help="a UTF-8 text file")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="the build tree (cwseg, and where the package goes)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size", type=float, default=0, help="repeat the file to this many MB")
    parser.add_argument("--config", help="cwseg's configuration directory")
    args = parser.parse_args()

    if not shutil.which("node") or not shutil.which("npm"):
        skip("node and npm are not installed (Debian: apt-get install nodejs npm)")
    cwseg = os.path.join(args.build, "cli", "cwseg")
    if not os.access(cwseg, os.X_OK):
        sys.exit(f"jieba_peer_bench: no {cwseg}: build first")
    modules = install(os.path.join(args.build, "bench", "jieba-peer"))
    script = os.path.join(ROOT, "bench", "jieba_cut.js")
    segment = [cwseg, "-j", "1", "--format", "words"]
    if args.config:
        segment += ["--config", args.config]

    with tempfile.TemporaryDirectory() as work:
        text = args.file
        if args.size > 0:
            text = os.path.join(work, "text.utf8")
            repeat(args.file, text, int(args.size * 1e6))
        tiny = os.path.join(work, "tiny.txt")
        with open(tiny, "wb") as f:
            f.write("。\n".encode())
        size = os.path.getsize(text)
        startup = min(timed(segment + [tiny])[0] for _ in range(args.runs))
        jieba_whole, jieba_cut, cwseg_whole = [], [], []
        for _ in range(args.runs):
            seconds, err = timed(["node", script, modules, text])
            jieba_whole.append(seconds)
            jieba_cut.append(float(err.split()[1]))
            cwseg_whole.append(timed(segment + [text])[0])

    mb = size / 1e6
    rows = [
        ("@node-rs/jieba, cut, HMM off", mb / min(jieba_whole), mb / min(jieba_cut)),
        ("cwseg -j 1 --format words", mb / min(cwseg_whole),
         mb / max(min(cwseg_whole) - startup, 1e-9)),
    ]
    print(f"{args.file}{' repeated' if args.size > 0 else ''}: {mb:.1f} MB, "
          f"one core (taskset -c 0), best of {args.runs}")
    print(f"{'segmenter':<32} {'MB/s whole run':>15} {'MB/s no load':>13}")
    for name, whole, without_load in rows:
        print(f"{name:<32} {whole:15.2f} {without_load:13.2f}")
    ahead = rows[1][2] / rows[0][2]
    print(f"cwseg over jieba-rs (without loading): {ahead:.2f} "
          f"(goal: ahead, > 1: {'met' if ahead > 1 else 'MISSED'}); "
          f"cwseg's start-up {startup:.2f} s")


if __name__ == "__main__":
    main()
