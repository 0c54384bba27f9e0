#!/usr/bin/env python3
"""Writes the seeds of the tamsift_model and sorts corpora: the record
patterns of the test fixtures (the I/O paths' stretches, whole kept and
dropped blocks, a lone kept record after a whole block) in the structured
input of fuzz_tamsift_model.cpp, on both I/O paths, and one small pattern for
every attribute and class; and the sorts' worked examples with
duplicates. Run from the repository root: python3 fuzz/seed_model_corpora.py"""
import os
import struct


def run(kept, n):
    """Pattern bytes for a run of n records kept (or dropped)."""
    out = []
    while n > 0:
        if n >= 512:
            steps = min(n // 512, 63)
            out.append(((63 + steps) << 1) | kept)
            n -= steps * 512
        else:
            take = min(n, 64)
            out.append(((take - 1) << 1) | kept)
            n -= take
    return bytes(out)


def every_third(n):
    return b''.join(run(1, 1) + run(0, 2) for _ in range(n // 3)) + run(0, n % 3)


def model(cls, attribute, portable, decimals, trailing, gap, low, span, pattern):
    flags = (1 if portable else 0) | (decimals << 1) | (trailing << 3)
    return (bytes([cls, attribute - 1, flags]) + struct.pack('<HII', gap, low, span) + pattern)


B = 4096
seeds = {
    # tests/tamsift_io_paths_test.cpp: kept, dropped, kept blocks; a lone
    # kept record after a whole block, first and last in its block.
    'blocks': run(1, B) + run(0, B) + run(1, B) + run(1, 1) + run(0, B - 1) + run(1, B) + run(0, B - 1) + run(1, 1),
    # The I/O paths' stretches (format 1 there): across a 4 MiB window.
    'stretches': run(1, B) + every_third(3 * B + 17) + run(1, 2 * B) + run(0, B) + every_third(5000) +
                 run(1, 120000) + every_third(40000) + run(1, 30000) + run(0, 9000) + every_third(2000),
}
os.makedirs('fuzz/corpus/tamsift_model', exist_ok=True)
for portable in (False, True):
    path = 'portable' if portable else 'mapped'
    # Class 5 (LAS 1.2 format 0), classification 2 to 2 (low 2, span 0).
    with open(f'fuzz/corpus/tamsift_model/blocks_{path}', 'wb') as f:
        f.write(model(4, 9, portable, 0, 0, 54, 2, 0, seeds['blocks']))
    # Class 6 (LAS 1.2 format 1), as the fixture; 11 trailing bytes.
    with open(f'fuzz/corpus/tamsift_model/stretches_{path}', 'wb') as f:
        f.write(model(5, 9, portable, 0, 11, 54, 2, 0, seeds['stretches']))
for attribute in range(1, 14):
    cls = 7 if attribute == 13 else attribute % 8  # GPS time: LAS 1.2 format 3
    flag = attribute in (7, 8)  # one-bit attributes: the value 1 only
    with open(f'fuzz/corpus/tamsift_model/attribute_{attribute}', 'wb') as f:
        f.write(model(cls, attribute, attribute % 2 == 1, attribute % 4, attribute % 3, 17 * attribute,
                      1001 if flag else 1000 + attribute, 0 if flag else 7 + attribute,
                      run(1, 3) + run(0, 5) + every_third(40) + run(1, 70)))

os.makedirs('fuzz/corpus/sorts', exist_ok=True)
examples = [[3, 1, 2], [5, 1, 4, 1, 5, 9, 2, 6], [7, 7, 7], [-3, 7, -3, 0, 2**31 - 1, -2**31]]
for k, values in enumerate(examples):
    with open(f'fuzz/corpus/sorts/example_{k}_int', 'wb') as f:
        f.write(bytes([0]) + struct.pack(f'<{len(values)}i', *values))
    with open(f'fuzz/corpus/sorts/example_{k}_double', 'wb') as f:
        f.write(bytes([1]) + struct.pack(f'<{len(values)}d', *values))
# Duplicates repeated to 128 copies: parts large enough for helper threads.
dups = [(k * 7919) % 50 - 25 for k in range(512)]
with open('fuzz/corpus/sorts/duplicates_int_x128', 'wb') as f:
    f.write(bytes([127 << 1]) + struct.pack(f'<{len(dups)}i', *dups))
with open('fuzz/corpus/sorts/duplicates_double_x128', 'wb') as f:
    f.write(bytes([(127 << 1) | 1]) + struct.pack(f'<{len(dups)}d', *dups))
