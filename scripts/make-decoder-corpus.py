#!/usr/bin/env python3
"""Writes the seed corpus of the download-decoder fuzzer. Each seed is the
delivery (report sizes, reports per pass, the failing append, flags; read as
fuzz/DecoderComparison.h says) followed by the timer's stream. The name's
first word is how the download must end: clean, cut, pause, overflow, opened
and empty finish, pulled ends with the timer pulled out, badtype and orphan
are corrupted, full runs out of memory."""
import os
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "fuzz", "corpus", "download_decoder")
os.makedirs(out, exist_ok=True)

with open(os.path.join(root, "samples", "timer.bin"), "rb") as f:
    timer = f.read()
starts = [at for at in range(0, len(timer) - 4, 5) if timer[at] & 0x0F in (0, 9)] + [len(timer)]
runs = [timer[a:b] for a, b in zip(starts, starts[1:])]


FAILS = 0x80  # added to a report size: the request fails, the report arrives


def seed(stream, sizes=(126,), lengths=(0,), failing=0, overflow=False, opened=False, pulled=False):
    assert 1 <= len(sizes) <= 8 and 1 <= len(lengths) <= 8
    assert failing < 255
    flags = (len(sizes) - 1) | (len(lengths) - 1) << 3 | opened << 6 | pulled << 7
    return bytes([flags, 255 if overflow else failing, *sizes, *lengths]) + bytes(stream)


header = bytes([0x00, 0x50, 0x03, 0x21, 0x00])
lap = bytes([0x01, 0x10, 0x20, 0x30, 0x10])
speed = bytes([0x06, 0x00, 0x21, 0x43, 0x21])
bad = bytes([0x0B, 0, 0, 0, 0])

seeds = {
    "clean-whole": seed(timer),
    "clean-bytewise": seed(runs[0], sizes=(1,), lengths=(1,)),
    "clean-mixed": seed(timer, sizes=(7, 126, 3, 64), lengths=(2, 0, 5)),
    "clean-failing-requests": seed(timer, sizes=(FAILS | 50, 126, FAILS | 0, 3)),
    "cut-inside-unit": seed(runs[0] + runs[1] + runs[2][:3], sizes=(13, 4)),
    # Two bytes of a unit, then the timer pauses: the next byte starts afresh.
    "pause-inside-unit": seed(header + b"\x01\x10" + speed + lap, sizes=(7, 0, 0, 126)),
    # The request after the last byte fails in the middle of a pass.
    "pulled-mid-pass": seed(runs[0] + runs[1][:7], sizes=(13,), pulled=True),
    "overflow-buffer": seed(timer, sizes=(126, 125), overflow=True),
    "opened-entry-first": seed(lap + header + lap, sizes=(4,), opened=True),
    "badtype-after-entry": seed(header + lap + bad + lap, sizes=(3,)),
    "orphan-entry-first": seed(lap + header, sizes=(2,)),
    "full-third-append": seed(runs[0], sizes=(9,), failing=3),
    "empty": seed(b""),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
