#!/usr/bin/env python3
"""Prints the table of src/core/portable_exp_table.h: for k = 0..127,
2^(k/128) ~= H (1 + T) with H the double nearest 2^(k/128) and T the double
nearest (2^(k/128) - H) / H, stored as the bits of T and the bits of H less
k << 45 (the exponent that the reduction adds back). Exact decimal arithmetic
at 60 digits."""
import decimal
import struct

decimal.getcontext().prec = 60


def bits(d):
    return struct.unpack("<Q", struct.pack("<d", d))[0]


def main():
    n = 128
    print("// Made by scripts/exp_table.py: 2^(k/128) ~= H (1 + T), stored as the bits")
    print("// of T and the bits of H less k << 45.")
    print("#pragma once")
    print()
    print("#include <cstdint>")
    print()
    print("namespace kavo::exp_detail {")
    print()
    print("// clang-format off")
    print("inline constexpr std::uint64_t table[2 * 128] = {")
    for k in range(n):
        v = decimal.Decimal(2) ** (decimal.Decimal(k) / n)
        h = float(v)
        t = float((v - decimal.Decimal(h)) / decimal.Decimal(h))
        print(f"    0x{bits(t):016x}, 0x{(bits(h) - (k << 45)) % (1 << 64):016x},")
    print("};")
    print("// clang-format on")
    print()
    print("}  // namespace kavo::exp_detail")


if __name__ == "__main__":
    main()
