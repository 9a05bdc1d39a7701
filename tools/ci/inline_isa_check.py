#!/usr/bin/env python3
"""Lists the weak (link-once) orvik symbols of x86-64 objects that hold a VEX
or EVEX instruction (any AVX form, 128-bit ones included, all of which fault
on a CPU without AVX). Exit status 1 when there is one, 0 otherwise.

Usage: inline_isa_check.py OBJECT...
"""
import re
import subprocess
import sys


def weak_symbols(obj):
    out = subprocess.run(["nm", "--defined-only", obj], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in ("W", "V", "u") and "orvik" in parts[2]:
            names.add(parts[2])
    return names


def vex_instructions(obj, names):
    """Maps each of `names` to the VEX/EVEX instructions in its code."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", obj], check=True, capture_output=True,
                         text=True).stdout
    found = {}
    current = None
    for line in out.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if head:
            current = head.group(1) if head.group(1) in names else None
            continue
        if current is None:
            continue
        insn = re.match(r"^\s+[0-9a-f]+:\s+(\S+)\s*(.*)$", line)
        if not insn:
            continue
        mnemonic, operands = insn.groups()
        # Every VEX- or EVEX-encoded instruction is spelt with a leading v;
        # the few legacy mnemonics that start with v are not emitted by
        # compilers for ordinary code.
        if mnemonic.startswith("v") or re.search(r"%[yz]mm", operands):
            found.setdefault(current, []).append(f"{mnemonic} {operands}".strip())
    return found


def main(objects):
    status = 0
    for obj in objects:
        names = weak_symbols(obj)
        found = vex_instructions(obj, names)
        for name, insns in sorted(found.items()):
            status = 1
            demangled = subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip()
            print(f"{obj}: weak {demangled} holds {len(insns)} AVX instruction(s), e.g. {insns[0]}")
        if not found:
            print(f"{obj}: {len(names)} weak orvik symbol(s), none with an AVX instruction")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
