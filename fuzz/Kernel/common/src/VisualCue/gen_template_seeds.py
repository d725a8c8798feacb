#!/usr/bin/python3
"""Writes the seed corpus of fuzz_template (fuzz/corpus/fuzz_template/):
compact records of several widths, cue array records (flat and nested),
pairs of records and records with a wrong checksum, built with the record
rules of the template fixtures' generator. Each seed is the steering byte
(see TemplateFuzz.cpp) and the little-endian words. To regenerate:

    /usr/bin/python3 fuzz/Kernel/common/src/VisualCue/gen_template_seeds.py
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "Kernel", "common", "src", "VisualCue", "fixtures"))

import gen_templates as gt  # noqa: E402

OUT = os.path.join(ROOT, "fuzz", "corpus", "fuzz_template")


def compact(values, bits, format_id=7):
    return gt.record(values, bits, format_id, 0x8000, 20 << 16, 0x01000000)


def write(name, flags, *records):
    words = [w for r in records for w in r]
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(bytes([flags]) + struct.pack("<%dI" % len(words), *words))


def main():
    os.makedirs(OUT, exist_ok=True)
    a4 = compact([7, -8, 3, 0, -1, 5], 4)
    b4 = compact([1, 2, -3, 4, -5, 6], 4)
    a5 = compact([1, -2, 3, 15, -16], 5)
    a6 = compact(list(range(-20, 20)), 6)
    a8 = compact([100, -128, 127, 0, 5, -7, 9, 11, 13], 8)
    a16 = compact([16384, -32768, 32767, -1], 16)
    a1 = compact([-1, 0, -1, -1, 0], 1)
    write("compact_4.bin", 0, a4)
    write("compact_5_pair_map_raw.bin", 2, a5, compact([3, 2, 1, 0, -1], 5))
    write("compact_6.bin", 0, a6)
    write("compact_8_soft.bin", 8, a8)
    write("compact_16_pair.bin", 2, a16, compact([1, 2, 3, 4], 16))
    write("compact_1.bin", 0, a1)
    write("compact_4_against_array.bin", 2, a4, gt.array_record([b4, a4]))
    write("array_nested.bin", 0, gt.array_record([a4, gt.array_record([b4, b4]), gt.array_record([])]))
    write("array_empty.bin", 0, gt.array_record([]))
    broken = list(a8)
    broken[12] ^= 0x10
    write("compact_8_checksum_off.bin", 0, broken)
    write("compact_8_checksum_resealed.bin", 1, broken)
    mixed = list(gt.array_record([a4, a5]))
    mixed[5] = 0x15006
    write("array_of_another_class_resealed.bin", 1, mixed)


if __name__ == "__main__":
    main()
