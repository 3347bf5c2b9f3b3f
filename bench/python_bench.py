#!/usr/bin/python3
"""Rows per second and peak memory of the Python module on W2 and W3, next to
NumPy on np.longdouble arrays and numexpr in double.

    PYTHONPATH=build/python bench/python_bench.py [--rows N] [--repeat R]

W2 is ((x*x + y*y)/(x + 1)) - sin(x)*exp(-y/10) + ln(y + 3), W3 the sum of
(x + k)*(y - k) for k = 1 to 200. Every measurement runs in a fresh process,
so that its peak resident memory is its own; the inputs (x and y as
np.longdouble, or double for numexpr) are made before the clock starts, and
"peak MB" is the growth of the resident set over them while computing.
"""

import argparse
import os
import resource
import subprocess
import sys
import time

W2 = "3 y + ln 10 y \u00b1 / exp x sin * x 1 + y y * x x * + / - +"
W3 = " ".join(f"{k} y - {k} x + *" + (" +" if k > 1 else "") for k in range(1, 201))
W2_INFIX = "((x*x + y*y)/(x + 1)) - sin(x)*exp(-y/10) + log(y + 3)"
W3_INFIX = " + ".join(f"(x + {k})*(y - {k})" for k in range(1, 201))


def numpy_w2(x, y):
    import numpy as np

    return ((x * x + y * y) / (x + 1)) - np.sin(x) * np.exp(-y / 10) + np.log(y + 3)


def numpy_w3(x, y):
    s = (x + 1) * (y - 1)
    for k in range(2, 201):
        s += (x + k) * (y - k)
    return s


def resident_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def measure(method, workload, rows, repeat):
    """Runs in the child: prints seconds (best of repeat) and peak MB."""
    import numpy as np

    rng = np.random.default_rng(1)
    dtype = np.float64 if method == "numexpr" else np.longdouble
    x = rng.uniform(0.5, 3.0, rows).astype(dtype)
    y = rng.uniform(1.0, 30.0, rows).astype(dtype)
    if method.startswith("polonaise"):
        import polonaise

        threads = 1 if method == "polonaise-1" else len(os.sched_getaffinity(0))
        expr = polonaise.Expression(W2 if workload == "W2" else W3, "x y")
        run = lambda: expr.evaluate(x=x, y=y, threads=threads)
    elif method == "numpy":
        f = numpy_w2 if workload == "W2" else numpy_w3
        run = lambda: f(x, y)
    else:
        import numexpr

        numexpr.set_num_threads(len(os.sched_getaffinity(0)))
        text = W2_INFIX if workload == "W2" else W3_INFIX
        run = lambda: numexpr.evaluate(text, local_dict={"x": x, "y": y})
    base = resident_mb()
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        result = run()
        best = min(best, time.perf_counter() - start)
        del result
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024 - base
    print(best, peak)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--only", help="comma-separated methods: polonaise-1,polonaise-all,numpy,numexpr")
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        measure(args.child[0], args.child[1], args.rows, args.repeat)
        return
    methods = ["polonaise-1", "polonaise-all", "numpy", "numexpr"]
    if args.only:
        methods = [m for m in methods if m in args.only.split(",")]
    cores = len(os.sched_getaffinity(0))
    names = {
        "polonaise-1": "Polonaise, 1 thread (80-bit)",
        "polonaise-all": f"Polonaise, {cores} threads (80-bit)",
        "numpy": "NumPy on np.longdouble",
        "numexpr": f"numexpr, {cores} threads (double)",
    }
    print(f"{args.rows:,} rows, best of {args.repeat}; peak MB: resident memory over the inputs")
    print("| Method | W2 rows/s | W2 peak MB | W3 rows/s | W3 peak MB |")
    print("|---|---|---|---|---|")
    for method in methods:
        cells = []
        for workload in ("W2", "W3"):
            out = subprocess.run(
                [sys.executable, __file__, "--rows", str(args.rows), "--repeat", str(args.repeat),
                 "--child", method, workload],
                capture_output=True, text=True, check=True,
            ).stdout.split()
            seconds, peak = float(out[0]), float(out[1])
            cells += [f"{args.rows / seconds / 1e6:.2f} M", f"{peak:.0f}"]
        print(f"| {names[method]} | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
