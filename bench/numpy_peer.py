#!/usr/bin/python3
"""Real-valued input against numpy's loadtxt on the same file.

Writes a 256 x 256 x 256 text of real values in the customary layout (one row of x values per
line), converts it with `voxloom-cli convert --range auto --depth 16`, and does the same work
with numpy: loadtxt, the minimum and maximum, the linear map to 16 bits rounded to nearest, and
the big-endian df3 file. Prints the input megabytes per second of wall time of each (voxloom-cli
with its default threads and with one), the median of a few runs, the ratios and the peak
resident sizes.

Usage: bench/numpy_peer.py PATH/TO/voxloom-cli [SIZE] [RUNS]
"""

import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def write_text(path, size):
    rng = np.random.default_rng(1)
    with open(path, "w") as out:
        out.write(f"{size},{size},{size}\n")
        for _ in range(size):
            # One z layer at a time keeps the generator's memory small.
            layer = rng.normal(20.0, 15.0, (size, size))
            np.savetxt(out, layer, fmt="%.6g", delimiter=",")


def numpy_convert(text, df3):
    with open(text) as f:
        sizes = [int(v) for v in f.readline().split(",")]
    values = np.loadtxt(text, delimiter=",", skiprows=1, dtype=np.float64).ravel()
    low, high = values.min(), values.max()
    scale = 65535.0 / (high - low) if high > low else 0.0
    cells = np.floor((values - low) * scale + 0.5).astype(">u2")
    with open(df3, "wb") as out:
        out.write(np.array(sizes, dtype=">u2").tobytes())
        out.write(cells.tobytes())


def timed(run, runs):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


def main():
    cli = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    with tempfile.TemporaryDirectory(prefix="voxloom-numpy-") as folder:
        text = os.path.join(folder, "reals.txt")
        write_text(text, size)
        megabytes = os.path.getsize(text) / 1e6
        ours = os.path.join(folder, "voxloom.df3")
        theirs = os.path.join(folder, "numpy.df3")

        def voxloom(*jobs):
            subprocess.run([cli, "convert", "-q", *jobs, "--range", "auto", "--depth", "16",
                            "-o", ours, text], check=True)

        one_seconds = timed(lambda: voxloom("-j", "1"), runs)
        one_peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        all_seconds = timed(voxloom, runs)
        all_peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        numpy_seconds = timed(lambda: numpy_convert(text, theirs), runs)
        numpy_peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
        with open(ours, "rb") as a, open(theirs, "rb") as b:
            same = a.read() == b.read()
        print(f"input: {size} x {size} x {size} real values, {megabytes:.1f} MB of text")
        for name, seconds, peak in (
                ("numpy loadtxt + map + write", numpy_seconds, numpy_peak),
                ("voxloom-cli --range auto --depth 16", all_seconds, all_peak),
                ("the same with -j 1", one_seconds, one_peak)):
            print(f"{name:36} {seconds:6.2f} s {megabytes / seconds:7.1f} MB/s "
                  f"{numpy_seconds / seconds:5.1f} x  peak RSS {peak:.0f} MiB")
        print(f"same df3 bytes: {same}")


if __name__ == "__main__":
    main()
