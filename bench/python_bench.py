#!/usr/bin/env python3
"""Throughput of the Python package and of the pipe mode, against tolmark-scan itself.

    PYTHONPATH=build-bench/python /usr/bin/python3 bench/python_bench.py build-bench \\
        [--mb 1024] [--files 32] [--records 200000] [--corpus DIR]

Writes a corpus of --files files (bench/make_corpus.py, --mb MiB in all) unless --corpus names
one, then times on the same files, rule sets pii and secrets:
  - tolmark-scan -j1 and -j2 (--format json to /dev/null);
  - the Python API, Scanner.scan_file over the files on one thread and on two threads;
  - redaction: tolmark-scan --redact file by file, Scanner.redact of each file's bytes on one
    thread and on two threads;
  - tolmark.dask.scan_paths on a LocalCluster of one, then two worker processes (one thread
    each), findings counted on the workers;
  - tolmark-scan --pipe on --records short JSON records against tolmark-scan on the same texts
    as lines of one file: the difference per record is the pipe mode's own cost.
Prints MiB/s and the ratios that matter: Python API to tolmark-scan at the same thread count
(target within 1.2x), two workers to one (target at least 1.7x). Every measure is the best of
--repeat runs. Run it by hand on an otherwise idle machine; the test script never runs it.
"""

import argparse
import concurrent.futures
import json
import os
import pathlib
import random
import subprocess
import sys
import time

RULES = ("pii", "secrets")


def best_of(repeat, action):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def make_corpus(directory, mb, files):
    directory.mkdir(parents=True, exist_ok=True)
    maker = pathlib.Path(__file__).with_name("make_corpus.py")
    each = max(1, mb // files)
    paths = []
    for n in range(files):
        path = directory / f"part-{n:04d}.txt"
        if not path.exists() or path.stat().st_size != each * 1024 * 1024:
            subprocess.run([sys.executable, str(maker), str(path), "--mb", str(each),
                            "--seed", str(20261215 + n)], check=True, stdout=subprocess.DEVNULL)
        paths.append(path)
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--mb", type=int, default=1024)
    parser.add_argument("--files", type=int, default=32)
    parser.add_argument("--records", type=int, default=200000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--corpus", type=pathlib.Path)
    args = parser.parse_args()

    import dask
    from dask.distributed import Client, LocalCluster

    import tolmark
    import tolmark.dask

    tolmark_scan = args.build / "bin" / "tolmark-scan"
    corpus = args.corpus or args.build / "python-bench-corpus"
    paths = make_corpus(corpus, args.mb, args.files)
    size_mib = sum(path.stat().st_size for path in paths) / (1024 * 1024)
    rules = "--rules=" + ",".join(RULES)
    rows = []

    # Ratios are only worth reading from a machine that was idle before the bench started.
    print(f"load average before the bench: {os.getloadavg()[0]:.2f}", flush=True)

    def record(name, seconds):
        rows.append((name, seconds, size_mib / seconds))
        print(f"{name:<40} {seconds:8.3f} s {size_mib / seconds:9.1f} MiB/s"
              f"  (load average {os.getloadavg()[0]:.2f})", flush=True)

    def cli(threads):
        subprocess.run([tolmark_scan, f"-j{threads}", "--format=json", "-q", rules,
                        *map(str, paths)], stdout=subprocess.DEVNULL, check=False)

    cli_1 = best_of(args.repeat, lambda: cli(1))
    record("tolmark-scan -j1", cli_1)
    cli_2 = best_of(args.repeat, lambda: cli(2))
    record("tolmark-scan -j2", cli_2)

    scanner = tolmark.Scanner(RULES)
    api_1 = best_of(args.repeat, lambda: [scanner.scan_file(path) for path in paths])
    record("Python Scanner.scan_file, 1 thread", api_1)
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        api_2 = best_of(args.repeat, lambda: list(pool.map(scanner.scan_file, paths)))
    record("Python Scanner.scan_file, 2 threads", api_2)

    def cli_redact():
        for path in paths:
            subprocess.run([tolmark_scan, "--redact", rules, str(path)],
                           stdout=subprocess.DEVNULL, check=True)

    def redact(path):
        return len(scanner.redact(path.read_bytes()))

    redact_cli = best_of(args.repeat, cli_redact)
    record("tolmark-scan --redact, file by file", redact_cli)
    redact_1 = best_of(args.repeat, lambda: [redact(path) for path in paths])
    record("Python Scanner.redact, 1 thread", redact_1)
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        redact_2 = best_of(args.repeat, lambda: list(pool.map(redact, paths)))
    record("Python Scanner.redact, 2 threads", redact_2)

    cluster_times = {}
    for workers in (1, 2):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster):
            def count():
                findings = tolmark.dask.scan_paths([str(p) for p in paths], rules=RULES,
                                                   files_per_task=1).findings
                return findings.map_partitions(len).compute().sum()

            count()  # warm the workers: imports and the Scanner of each process
            cluster_times[workers] = best_of(args.repeat, count)
        record(f"Dask LocalCluster, {workers} worker(s)", cluster_times[workers])

    # The pipe mode's cost per short record.
    rng = random.Random(7)
    words = "data consent notice record mail asha@example.in PAN ABCDE1234F note".split()
    texts = [" ".join(rng.choice(words) for _ in range(6)) for _ in range(args.records)]
    records = "".join(json.dumps({"id": n, "text": t}) + "\n" for n, t in enumerate(texts))
    lines_file = corpus / "pipe-lines.txt"
    lines_file.write_text("".join(t + "\n" for t in texts))
    plain = best_of(args.repeat, lambda: subprocess.run(
        [tolmark_scan, "-j1", "--format=json", "-q", rules, str(lines_file)],
        stdout=subprocess.DEVNULL, check=False))
    piped = best_of(args.repeat, lambda: subprocess.run(
        [tolmark_scan, "--pipe", rules], input=records.encode(), stdout=subprocess.DEVNULL,
        check=True))
    piped_plain = best_of(args.repeat, lambda: subprocess.run(
        [tolmark_scan, "--pipe-plain", rules], input=lines_file.read_bytes(),
        stdout=subprocess.DEVNULL, check=True))

    print()
    print(f"corpus: {len(paths)} files, {size_mib:.0f} MiB; {os.cpu_count()} logical processors")
    print(f"Python API / tolmark-scan, 1 thread:   {api_1 / cli_1:5.2f}x the time (target <= 1.2)")
    print(f"Python API / tolmark-scan, 2 threads:  {api_2 / cli_2:5.2f}x the time (target <= 1.2)")
    print(f"Python API, 2 threads over 1 thread:   {api_1 / api_2:5.2f}x the speed")
    print(f"Scanner.redact / tolmark-scan --redact: {redact_1 / redact_cli:5.2f}x the time; "
          f"2 threads over 1: {redact_1 / redact_2:5.2f}x the speed")
    print(f"LocalCluster, 2 workers over 1 worker: {cluster_times[1] / cluster_times[2]:5.2f}x"
          " the speed (target >= 1.7)")
    print(f"Dask, 2 workers / tolmark-scan -j2:    {cluster_times[2] / cli_2:5.2f}x the time")
    per = lambda seconds: (seconds - plain) / args.records * 1e6
    print(f"--pipe, {args.records} records: {piped:.3f} s against {plain:.3f} s as lines of a "
          f"file: {per(piped):.2f} us per record; --pipe-plain {per(piped_plain):.2f} us")


if __name__ == "__main__":
    main()
