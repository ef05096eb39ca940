#!/usr/bin/env python3
"""The one-core table: cwseg and its engines beside bare friso and two jieba peers.

    python3 bench/peers.py [--build build] [--runs 3] [--size 32] [--core 0] FILE

Everything runs pinned to one core (taskset -c CORE), each command --runs
times, the commands of one row group alternating; the best run counts.
MB = 10^6 bytes of the input.  FILE is repeated, whole, to --size MB for the
process rows (cwseg and the peers); cwseg_bench reads FILE as it is.

Rows:
  bare friso                      cwseg_bench bare_friso: friso's own loop
                                  (new task, set text, next_token, free task)
  fast engine, whole passes       cwseg_bench engine/fast/RawSegmenting
  cwseg -j 1 --format words       the fast engine's configuration with its
                                  compiled lexicon (kavri-cwseg-variants/
                                  fast-default), and the friso engine's
                                  (friso-default)
  cwseg -j 1 -F tsv               the frequency table, fast engine
  @node-rs/jieba, nodejieba       jieba-rs and cppjieba through Node, cut
                                  with HMM off (bench/peer_cut.js); installed
                                  with npm into BUILD/bench/peers/ on first
                                  use
Each process row gives MB/s over the whole run and without loading (cwseg's
start-up timed on a one-line file, the peers' by their own clock).  Then
start-up and memory: cwseg's whole run on a one-line file, and from
bench/engine_startup kavri_cwseg_init's time and the peak resident memory
(VmHWM) of a fresh process on each configuration; then the goals' ratios.

Without node or npm, or when npm cannot install a peer, its rows say so;
the rest runs.  Figures from a shared machine move with its load, printed
before and after.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PEERS = ("@node-rs/jieba", "nodejieba")


def load_average():
    return " ".join(f"{x:.2f}" for x in os.getloadavg())


class runner_t:
    def __init__(self, core):
        self.prefix = ["taskset", "-c", str(core)] if shutil.which("taskset") else []

    def run(self, command, stdout=subprocess.DEVNULL):
        """(wall seconds, standard error) of one run."""
        start = time.perf_counter()
        done = subprocess.run(self.prefix + command, stdout=stdout, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"peers: {' '.join(command)} failed:\n"
                     f"{done.stderr.decode(errors='replace')[:2000]}")
        return seconds, done.stderr.decode(errors="replace")


def install_peers(prefix):
    """The module folder and the peers installed in it; a reason for each missing one."""
    modules = os.path.join(prefix, "node_modules")
    if not shutil.which("node") or not shutil.which("npm"):
        return modules, {}, "node and npm are not installed (Debian: apt-get install nodejs npm)"
    missing = [p for p in PEERS
               if not os.path.isfile(os.path.join(modules, *p.split("/"), "package.json"))]
    if missing:
        print(f"--- npm install --prefix {prefix} {' '.join(missing)}", flush=True)
        os.makedirs(prefix, exist_ok=True)
        # nodejieba's install runs node-pre-gyp through npx, which asks first.
        env = dict(os.environ, npm_config_yes="true")
        subprocess.run(["npm", "install", "--prefix", prefix, "--no-audit", "--no-fund",
                        "--loglevel=error"] + missing, env=env)
    installed = {p: os.path.isfile(os.path.join(modules, *p.split("/"), "package.json"))
                 for p in PEERS}
    return modules, installed, None


def repeat(source, target, at_least):
    with open(source, "rb") as f:
        data = f.read()
    if not data.endswith(b"\n"):
        data += b"\n"
    with open(target, "wb") as f:
        f.write(data * max(1, -(-at_least // len(data))))


def bench_rates(runner, build, text, runs):
    """MB/s (best repetition) of cwseg_bench's bare friso loop and the fast engine."""
    binary = os.path.join(build, "bench", "cwseg_bench")
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        runner.run([binary, "--benchmark_filter=^bare_friso$|^engine/fast/RawSegmenting$",
                    f"--benchmark_repetitions={runs}", "--benchmark_report_aggregates_only=false",
                    f"--benchmark_out={out.name}", "--benchmark_out_format=json", text])
        with open(out.name) as f:
            report = json.load(f)
    best = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        rate = b.get("bytes_per_second", 0) / 1e6
        best[b["run_name"]] = max(best.get(b["run_name"], 0), rate)
    return best.get("bare_friso", 0), best.get("engine/fast/RawSegmenting", 0)


def startup_rows(runner, build, runs):
    """engine_startup's best init seconds and median peak MB of each engine."""
    done = subprocess.run(runner.prefix + [os.path.join(build, "bench", "engine_startup"),
                                           "--runs", str(max(runs, 3))],
                          capture_output=True, text=True)
    rows = {}
    for line in done.stdout.splitlines():
        fields = line.split()
        if len(fields) == 6 and fields[0] in ("fast", "friso"):
            rows[fields[0]] = (float(fields[1]), float(fields[4]))
    if set(rows) != {"fast", "friso"}:
        sys.exit(f"peers: cannot read engine_startup's table:\n{done.stdout}{done.stderr}")
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file", help="a UTF-8 text file")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size", type=float, default=32, help="repeat FILE to this many MB")
    parser.add_argument("--core", type=int, default=0)
    args = parser.parse_args()

    cwseg = os.path.join(args.build, "cli", "cwseg")
    variants = os.path.join(args.build, "share", "kavri-cwseg-variants")
    fast_conf = os.path.join(variants, "fast-default") + "/"
    friso_conf = os.path.join(variants, "friso-default") + "/"
    for needed in (cwseg, fast_conf + "kavri-lexicon.bin", friso_conf + "friso.ini"):
        if not os.path.exists(needed):
            sys.exit(f"peers: no {needed}: build first (scripts/build.sh)")
    runner = runner_t(args.core)
    before = load_average()
    modules, installed, no_node = install_peers(os.path.join(args.build, "bench", "peers"))
    script = os.path.join(ROOT, "bench", "peer_cut.js")

    with tempfile.TemporaryDirectory() as work:
        text = os.path.join(work, "text.utf8")
        repeat(args.file, text, int(args.size * 1e6))
        one_line = os.path.join(work, "one-line.txt")
        with open(one_line, "w", encoding="utf-8") as f:
            f.write("今天上午，市图书馆举办了一场讲座。\n")
        mb = os.path.getsize(text) / 1e6

        bare, engine = bench_rates(runner, args.build, args.file, args.runs)

        words = ["-j", "1", "--format", "words"]
        commands = {
            "cwseg -j 1 --format words": [cwseg, "-c", fast_conf] + words,
            "cwseg -j 1 -F tsv": [cwseg, "-c", fast_conf, "-j", "1", "-F", "tsv"],
            "cwseg, friso engine, words": [cwseg, "-c", friso_conf] + words,
        }
        starts = {"fast": [], "friso": []}
        whole = {name: [] for name in commands}
        peer_whole = {p: [] for p in PEERS if installed.get(p)}
        peer_cut = {p: [] for p in peer_whole}
        peer_load = {p: [] for p in peer_whole}
        for _ in range(args.runs):
            for engine_name, conf in (("fast", fast_conf), ("friso", friso_conf)):
                starts[engine_name].append(
                    runner.run([cwseg, "-c", conf, "-j", "1", one_line])[0])
            for name, command in commands.items():
                whole[name].append(runner.run(command + [text])[0])
            for peer in peer_whole:
                seconds, err = runner.run(["node", script, peer, modules, text])
                load, cut = (float(x) for x in err.split()[:2])
                peer_whole[peer].append(seconds)
                peer_cut[peer].append(cut)
                peer_load[peer].append(load)
        init = startup_rows(runner, args.build, args.runs)
    after = load_average()

    start_fast, start_friso = min(starts["fast"]), min(starts["friso"])
    rate = {name: mb / min(t) for name, t in whole.items()}
    rate_no_load = {
        name: mb / max(min(t) - (start_friso if "friso" in name else start_fast), 1e-9)
        for name, t in whole.items()}
    print(f"{args.file} repeated to {mb:.1f} MB (cwseg_bench: the file as it is), "
          f"one core (taskset -c {args.core}), best of {args.runs}; "
          f"load average {before} before, {after} after")
    print(f"{'segmenter':<44} {'MB/s whole run':>15} {'MB/s no load':>13}")
    print(f"{'bare friso (cwseg_bench bare_friso)':<44} {'':>15} {bare:13.2f}")
    print(f"{'fast engine, whole passes (cwseg_bench)':<44} {'':>15} {engine:13.2f}")
    for name in commands:
        print(f"{name:<44} {rate[name]:15.2f} {rate_no_load[name]:13.2f}")
    for peer in PEERS:
        if peer in peer_whole:
            print(f"{peer + ', cut, HMM off':<44} {mb / min(peer_whole[peer]):15.2f} "
                  f"{mb / min(peer_cut[peer]):13.2f}")
        else:
            print(f"{peer:<44} skipped: {no_node or 'npm could not install it'}")

    print(f"{'start-up and memory':<44} {'best s':>15} {'peak MB':>13}")
    for engine_name in ("fast", "friso"):
        print(f"{'cwseg on one line, ' + engine_name + ' configuration':<44} "
              f"{min(starts[engine_name]):15.3f}")
    for engine_name in ("fast", "friso"):
        print(f"{'kavri_cwseg_init, ' + engine_name + ' (engine_startup)':<44} "
              f"{init[engine_name][0]:15.3f} {init[engine_name][1]:13.1f}")
    for peer in peer_load:
        print(f"{peer + ', loading its dictionary':<44} {min(peer_load[peer]):15.3f}")

    words_name = "cwseg -j 1 --format words"
    ratios = [
        ("fast engine over bare friso", engine / bare if bare else 0, ">= 15"),
        ("cwseg -F tsv over --format words", rate_no_load["cwseg -j 1 -F tsv"] /
         rate_no_load[words_name], ">= 1.1"),
        ("cwseg --format words over the engine", rate_no_load[words_name] / engine, ">= 0.9"),
        ("cwseg start-up, fast over friso configuration", start_fast / start_friso, ""),
        ("init, fast over friso configuration", init["fast"][0] / init["friso"][0], "<= 0.5"),
        ("peak memory, fast over friso configuration", init["fast"][1] / init["friso"][1],
         "<= 1.1"),
    ]
    if "@node-rs/jieba" in peer_cut:
        ratios.insert(1, ("cwseg --format words over jieba-rs, no load",
                          rate_no_load[words_name] / (mb / min(peer_cut["@node-rs/jieba"])),
                          ">= 2.5"))
        ratios.insert(2, ("cwseg --format words over jieba-rs, whole run",
                          rate[words_name] / (mb / min(peer_whole["@node-rs/jieba"])), ""))
    if "nodejieba" in peer_cut:
        ratios.insert(3, ("cwseg --format words over nodejieba, no load",
                          rate_no_load[words_name] / (mb / min(peer_cut["nodejieba"])), ""))
    print(f"{'ratio':<44} {'value':>15} {'goal':>13}")
    for name, value, goal in ratios:
        print(f"{name:<44} {value:15.2f} {goal:>13}")


if __name__ == "__main__":
    main()
