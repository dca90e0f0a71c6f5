#!/usr/bin/env python3
"""Writes the seed corpus of the record-file fuzzer: small valid files and one
of each kind of damage. The name's first word is what the reader must say."""
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "record_file")
os.makedirs(out, exist_ok=True)


def header(count, word12=1, magic=b"VT", model=4410, c0=16, c4=0x0100, c16=8):
    return struct.pack("<IH2sIIII", c0, c4, magic, model, word12, c16, count)


def block(hdr, entries):
    return struct.pack("<I", len(entries)) + bytes(hdr) + b"".join(bytes(e) for e in entries)


lap = [0x01, 0x10, 0x20, 0x30, 1, 0]
split = [0x02, 0x10, 0x20, 0x30, 1, 0]
speed = [0x06, 0x00, 0x21, 0x43, 0, 0]
stop = [0x15, 0x20, 0x30, 0x40, 0, 0]
odd = [0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]
mch = [0x00, 0x51, 0x03, 0x42, 0, 0]
msp = [0x09, 0x10, 0x0C, 0x00, 7, 3]

files = {
    "loaded-empty.VTD": header(0),
    "loaded-word0.VTD": header(1, word12=0) + block(mch, [lap]),
    "loaded-one.VTD": header(1) + block(mch, [lap, split, speed, stop]),
    "loaded-three.VTD": header(3) + block(mch, [lap]) + block(msp, []) + block(mch, [odd, lap]),
    "loaded-trailing.VTD": header(1) + block(msp, [speed]) + b"\x01\x02\x03",
    "tooshort-23.VTD": header(0)[:23],
    "tooshort-empty.VTD": b"",
    "notrecord-magic.VTD": header(0, magic=b"VX"),
    "notrecord-model.VTD": header(0, model=4411),
    "notrecord-word12.VTD": header(0, word12=2),
    "notrecord-c0.VTD": header(0, c0=17),
    "notrecord-c4.VTD": header(0, c4=0x0101),
    "notrecord-c16.VTD": header(0, c16=9),
    "damaged-records.VTD": header(2) + block(mch, [lap]),
    "damaged-hugecount.VTD": header(0xFFFFFFFF),
    "damaged-entries.VTD": header(1) + block(mch, [lap, lap])[:-6],
    "damaged-wrap.VTD": header(1) + struct.pack("<I", 0x80000000) + bytes(mch),
    "damaged-cut.VTD": (header(1) + block(mch, [lap]))[:-1],
}
for name, data in files.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
