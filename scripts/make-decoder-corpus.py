#!/usr/bin/env python3
"""Writes the seed corpus of the download-decoder fuzzer. Each seed is the
delivery (report sizes, burst lengths, reads per batch, units per Process
call, the failing append, flags; read as fuzz/DecoderComparison.h says)
followed by the timer's stream. The name's first word is how the download
must end: clean, cut, pause, long, opened and empty finish, pulled ends with
the timer pulled out, badtype and orphan are corrupted, full runs out of
memory."""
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
EVERY_READ = 255  # a batch: every read until the timer has nothing more
NO_UNITS = 255  # a Process call that may decode nothing


def seed(stream, sizes=(126,), bursts=(0,), batches=(EVERY_READ,), limits=(0,), failing=0, long=False,
         opened=False, pulled=False):
    lists = (sizes, bursts, batches, limits)
    assert all(1 <= len(l) <= 8 for l in lists)
    assert failing < 255
    flags = (len(sizes) - 1) | (len(bursts) - 1) << 3 | opened << 6 | pulled << 7
    slicing = (len(batches) - 1) | (len(limits) - 1) << 3
    return bytes([flags, 255 if long else failing, slicing, *sizes, *bursts, *batches, *limits]) + bytes(stream)


header = bytes([0x00, 0x50, 0x03, 0x21, 0x00])
lap = bytes([0x01, 0x10, 0x20, 0x30, 0x10])
speed = bytes([0x06, 0x00, 0x21, 0x43, 0x21])
bad = bytes([0x0B, 0, 0, 0, 0])
# 126 bytes, a full read: 25 units and the first byte of the next.
full_read = header + lap * 24

seeds = {
    "clean-whole": seed(timer),
    "clean-bytewise": seed(runs[0], sizes=(1,), batches=(1,), limits=(1,)),
    "clean-mixed": seed(timer, sizes=(7, 126, 3, 64), batches=(2, 0, 5, EVERY_READ), limits=(3, 0, NO_UNITS, 1)),
    "clean-failing-requests": seed(timer, sizes=(FAILS | 50, 126, FAILS | 1, 3)),
    # Every batch ends inside a unit, every slice of units elsewhere.
    "clean-slices-across-batches": seed(timer, batches=(1,), limits=(1, 2, 7)),
    # The session takes the open alone, then calls that may decode nothing.
    "clean-open-alone": seed(runs[0], batches=(0, 1), limits=(NO_UNITS, NO_UNITS, 4)),
    # A slice's last unit ends where the timer paused (two empty answers).
    "clean-slice-ending-at-a-pause": seed(header + lap + lap + lap, sizes=(10, 0, 0, 126), limits=(2,)),
    "cut-inside-unit": seed(runs[0] + runs[1] + runs[2][:3], sizes=(13, 4)),
    # Two bytes of a unit, then the timer pauses: the next byte starts afresh.
    "pause-inside-unit": seed(header + b"\x01\x10" + speed + lap, sizes=(7, 0, 0, 126)),
    # A full read ends inside a unit; after one empty answer the next batch
    # opens with the second, the pause that cuts it; the one after brings
    # the bytes.
    "pause-at-batch-start": seed(full_read + b"\x01" + lap + lap, sizes=(126, 0, 0), batches=(1,), limits=(3,)),
    "pulled-with-a-unit-held": seed(runs[0] + runs[1][:7], sizes=(13,), pulled=True),
    "pulled-before-any-byte": seed(b"", pulled=True),
    "long-many-batches": seed(timer, sizes=(126, 125), batches=(3, 1, 0), limits=(40, 0), long=True),
    "opened-entry-first": seed(lap + header + lap, sizes=(4,), opened=True),
    "badtype-after-entry": seed(header + lap + bad + lap, sizes=(3,), batches=(1,), limits=(1,)),
    # The damaged unit is completed from the bytes a batch before held.
    "badtype-across-batches": seed(full_read + bad + lap, batches=(1,)),
    "orphan-entry-first": seed(lap + header, sizes=(2,)),
    "full-third-append": seed(runs[0], sizes=(9,), failing=3),
    # The append that fails is the unit completed from held bytes.
    "full-across-batches": seed(full_read + lap + lap, batches=(1,), failing=26),
    "empty": seed(b""),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
