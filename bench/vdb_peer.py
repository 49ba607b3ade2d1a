#!/usr/bin/python3
"""An OpenVDB density grid to a 16-bit df3, against Debian's python3-openvdb with numpy.

Writes a dense 256 x 256 x 256 float grid named density (every voxel active, values 0.001 to
1), converts it with `voxloom-cli convert --range auto --depth 16`, and does what a user would
do otherwise, in a Python process of its own: pyopenvdb's read and copyToArray into a numpy
array, the minimum and maximum, the linear map to 16 bits as floor((v - min) * 65535 / (max -
min) + 0.5), and the big-endian df3 file, whose bytes must equal voxloom's (the script fails
otherwise). Prints the median wall time of a few runs of each, the ratio and the peak
resident sizes.

Usage: bench/vdb_peer.py PATH/TO/voxloom-cli [SIZE] [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pyopenvdb as vdb


def write_grid(path, size):
    values = np.random.default_rng(1).uniform(0.001, 1.0, (size, size, size)).astype(np.float32)
    grid = vdb.FloatGrid()
    grid.copyFromArray(values)
    grid.name = "density"
    vdb.write(path, grids=[grid])


def peer_convert(source, df3):
    grid = vdb.read(source, "density")
    low, high = grid.evalActiveVoxelBoundingBox()
    sizes = [h - l + 1 for l, h in zip(low, high)]
    values = np.empty(sizes, dtype=np.float32)
    grid.copyToArray(values, ijk=low)
    # The array is indexed x, y, z; a df3 holds x fastest.
    values = values.transpose(2, 1, 0).astype(np.float64)
    low_value, high_value = values.min(), values.max()
    cells = np.floor((values - low_value) * 65535.0 / (high_value - low_value) + 0.5).astype(">u2")
    with open(df3, "wb") as out:
        out.write(np.array(sizes, dtype=">u2").tobytes())
        out.write(cells.tobytes())


def timed(command, runs):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


def peak_mib(command):
    # Measured by /usr/bin/time, a small process of its own: a child forked from this one would
    # count this one's memory as its own.
    run = subprocess.run(["/usr/bin/time", "-f", "%M", *command], check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(run.stderr.split()[-1]) / 1024


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--peer":
        peer_convert(sys.argv[2], sys.argv[3])
        return
    cli = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "smoke.vdb")
        write_grid(source, size)
        ours = os.path.join(folder, "voxloom.df3")
        theirs = os.path.join(folder, "peer.df3")
        voxloom = [cli, "convert", "-q", "--range", "auto", "--depth", "16", source, "-o", ours]
        peer = [sys.executable, os.path.abspath(__file__), "--peer", source, theirs]
        subprocess.run(voxloom, check=True)
        subprocess.run(peer, check=True)
        with open(ours, "rb") as a, open(theirs, "rb") as b:
            if a.read() != b.read():
                sys.exit("vdb_peer: the two df3 files differ")
        mib = os.path.getsize(source) / 2**20
        print(f"{size} x {size} x {size} float grid, {mib:.0f} MiB of OpenVDB file, "
              f"median of {runs} runs")
        ours_s = timed(voxloom, runs)
        theirs_s = timed(peer, runs)
        print(f"voxloom-cli convert --range auto --depth 16: {ours_s * 1000:.0f} ms, "
              f"peak {peak_mib(voxloom):.0f} MiB")
        print(f"pyopenvdb copyToArray + numpy:              {theirs_s * 1000:.0f} ms, "
              f"peak {peak_mib(peer):.0f} MiB")
        print(f"ratio: {theirs_s / ours_s:.2f} x")


if __name__ == "__main__":
    main()
