#!/usr/bin/env python3
"""Prints the reference values of the base library's tests, computed with
Python's unbounded integers from the rules alone: the level choice of the
arena allocator's free blocks (with and without the generator's draws, for
8- and 4-byte pointers) and the back-off generator with its sleeps.

    /usr/bin/python3 tests/base/reference_values.py
"""

MASK32 = (1 << 32) - 1
MASK64 = (1 << 64) - 1


def draws(seed):
    """Draws of seed * 1103515245 + 12345 until bit 30 is set."""
    count = 0
    while True:
        seed = (seed * 1103515245 + 12345) & MASK32
        count += 1
        if (seed >> 30) & 1:
            return count, seed


def levels(size, base, seed, pointer):
    forward = 16 + 4 + (4 if pointer == 8 else 0)  # header, level count, alignment
    fitting = int((size - forward) / pointer)  # rounds toward zero, as C does
    halvings = 0
    rest = size
    while rest > base:
        rest >>= 1
        halvings += 1
    extra, next_seed = (1, None) if seed is None else draws(seed)
    return min(halvings + extra, fitting, 29), next_seed


def back_off_nanos(state, loop):
    return ((state << 16) & MASK64) >> (44 - min(loop, 32) // 8)


print("unseeded levels (size: 8-byte pointers, 4-byte pointers)")
for size in (32, 33, 48, 64, 65, 128, 4096, 1 << 20, 0x80000000, 0xFFFFFFF0):
    print(f"  {size}: {levels(size, 32, None, 8)[0]}, {levels(size, 32, None, 4)[0]}")

print("seeded levels (size, seed: levels for 8- and 4-byte pointers, next seed)")
for size, seed in ((32, 0), (48, 0), (48, 12345), (4096, 7), (4096, 0x40000000), (1 << 20, 3), (0xFFFFFFF0, 0)):
    wide, next_seed = levels(size, 32, seed, 8)
    print(f"  {size}, {seed}: {wide}, {levels(size, 32, seed, 4)[0]}, {next_seed}")

print("back-off states from 0")
state = 0
for _ in range(4):
    state = (state * 0x5DEECE66D + 0xB) & MASK64
    print(f"  {state:#x}")
state3 = 0x21280AA8544E593D
print(f"sleeps of state {state3:#x} by loop")
for loop in (2, 7, 8, 16, 24, 31, 32, 100):
    print(f"  {loop}: {back_off_nanos(state3, loop)}")
print(f"  0x123456789abcdef0, 32: {back_off_nanos(0x123456789ABCDEF0, 32)}")
