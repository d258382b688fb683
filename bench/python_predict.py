#!/usr/bin/env python3
"""Memory and time of repeated predictions from Python: the bundled example
(2MJB model 1, bicelles, default sampling) predicted N times in one process;
the resident set size is printed along the way and must stay flat.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_predict.py [N]
"""
import os
import pathlib
import resource
import sys
import time

import kavo

ROOT = pathlib.Path(__file__).resolve().parents[1]


def rss_kib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * resource.getpagesize() // 1024


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    structure = kavo.read_structure(str(ROOT / "examples" / "2MJB.model1.kavo-pdb"))
    settings = kavo.Settings.from_file(str(ROOT / "examples" / "bicelle.params"))
    kavo.predict(structure, settings)
    print(f"kavo {kavo.__version__}, {os.cpu_count()} cores, {n} predictions")
    print(f"{'calls':>6} {'RSS KiB':>9} {'ms/call':>8}")
    start, last, done = time.perf_counter(), time.perf_counter(), 0
    print(f"{0:6d} {rss_kib():9d}")
    for i in range(1, n + 1):
        kavo.predict(structure, settings)
        if i % (n // 10 or 1) == 0:
            now = time.perf_counter()
            print(f"{i:6d} {rss_kib():9d} {(now - last) * 1000 / (i - done):8.2f}")
            last, done = now, i
    total = time.perf_counter() - start
    t0 = time.perf_counter()
    many = kavo.predict_many([structure] * 100, settings)
    t1 = time.perf_counter()
    assert all(p.saupe.tobytes() == many[0].saupe.tobytes() for p in many)
    print(f"predict: {total * 1000 / n:.2f} ms per call; "
          f"predict_many of 100 on every core: {(t1 - t0) * 1000 / 100:.2f} ms per structure")


if __name__ == "__main__":
    main()
