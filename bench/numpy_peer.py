#!/usr/bin/python3
"""Real-valued input against numpy's loadtxt on the same file.

Writes a 256 x 256 x 256 text of real values in the customary layout (one row of x values per
line), every 97th of them at an exact half of a 16-bit step, converts it with
`voxloom-cli convert --range auto --depth 16`, and does the same work with numpy: loadtxt, the
minimum and maximum, the linear map to 16 bits as floor((v - min) * 65535 / (max - min) + 0.5),
and the big-endian df3 file, whose bytes must equal voxloom's (the script fails otherwise).
Prints the input megabytes per second of wall time of each (voxloom-cli with its default threads
and with one), the median of a few runs, the ratios and the peak resident sizes.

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


# The range's ends and a value that lies at an exact half of a 16-bit step between them, where
# a scale worked out once beforehand rounds the other way.
LOW, HIGH, HALF = -3.0, 899.564, 129.73


def write_text(path, size):
    rng = np.random.default_rng(1)
    with open(path, "w") as out:
        out.write(f"{size},{size},{size}\n")
        for z in range(size):
            # One z layer at a time keeps the generator's memory small.
            layer = rng.uniform(LOW, HIGH, (size, size))
            layer.flat[::97] = HALF
            if z == 0:
                layer.flat[:2] = (LOW, HIGH)
            np.savetxt(out, layer, fmt="%.6g", delimiter=",")


def numpy_convert(text, df3):
    with open(text) as f:
        sizes = [int(v) for v in f.readline().split(",")]
    values = np.loadtxt(text, delimiter=",", skiprows=1, dtype=np.float64).ravel()
    low, high = values.min(), values.max()
    # voxloom's rule, as written here: a half rounds up, in this order of operations.
    cells = np.floor((values - low) * 65535.0 / (high - low) + 0.5).astype(">u2")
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
        if not same:
            sys.exit(1)


if __name__ == "__main__":
    main()
