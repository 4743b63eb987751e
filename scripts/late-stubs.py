#!/usr/bin/env python3
"""Writes the stubs through which a library calls functions of libraries it
opens on first use instead of at start-up (x86-64, the GNU assembler).

    late-stubs.py LIST OUTPUT.S PREFIX

LIST names, per library file, the functions called ("libfoo.so.1:" then
the names, spaces and line breaks between them; "#" begins a comment).
Each function gets a stub of its own name, hidden in the library that links
it: a jump through a slot that first holds the way to PREFIX_bind(index),
a C function of that library which opens the library, looks the function
up, stores its address in the slot and returns it; the stub then jumps to
it with the caller's registers as they were. Every later call is one
indirect jump, as through the procedure linkage table.

The tables PREFIX_bind reads: PREFIX_slots (the addresses), PREFIX_names
(each function's name), PREFIX_library_of (each function's library, an
index into PREFIX_libraries, the file names) and PREFIX_library_count.
Only functions can be reached so: a library's data cannot.
"""
import re
import sys


def read_list(path):
    libraries, functions = [], []
    current = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0]
            for word in line.split():
                if word.endswith(":"):
                    current = len(libraries)
                    libraries.append(word[:-1])
                elif current is None:
                    sys.exit(f"{path}:{number}: {word} comes before any library")
                elif not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", word):
                    sys.exit(f"{path}:{number}: {word} is not a function name")
                else:
                    functions.append((word, current))
    names = [name for name, _ in functions]
    if len(set(names)) != len(names):
        sys.exit(f"{path}: a function is listed twice")
    if not functions:
        sys.exit(f"{path}: no function listed")
    return libraries, functions


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    listing, output, prefix = sys.argv[1:]
    libraries, functions = read_list(listing)
    out = [f"# Made by scripts/late-stubs.py from {listing.rsplit('/', 1)[-1]}: do not edit.",
           '\t.section .note.GNU-stack,"",@progbits', "\t.text"]
    for index, (name, _) in enumerate(functions):
        out += [
            "\t.p2align 4", f"\t.globl {name}", f"\t.hidden {name}", f"\t.type {name},@function", f"{name}:",
            "\tendbr64", f"\tjmp *{prefix}_slots+{8 * index}(%rip)", f"\t.size {name},.-{name}",
            f"{prefix}_first_{index}:", "\tendbr64", f"\tmovl ${index}, %r11d", f"\tjmp {prefix}_first_call"
        ]
    # The argument registers (and %rax, the vector register count of a
    # variadic call) are kept across the binding; the stack stays aligned
    # to 16 bytes for the call (8 at entry, then 7 pushes and 128).
    saved = ["%rdi", "%rsi", "%rdx", "%rcx", "%r8", "%r9", "%rax"]
    out += ["\t.p2align 4", f"{prefix}_first_call:"]
    out += [f"\tpushq {r}" for r in saved]
    out += ["\tsubq $128, %rsp"]
    out += [f"\tmovdqu %xmm{i}, {16 * i}(%rsp)" for i in range(8)]
    out += ["\tmovl %r11d, %edi", f"\tcall {prefix}_bind", "\tmovq %rax, %r11"]
    out += [f"\tmovdqu {16 * i}(%rsp), %xmm{i}" for i in range(8)]
    out += ["\taddq $128, %rsp"]
    out += [f"\tpopq {r}" for r in reversed(saved)]
    out += ["\tjmp *%r11"]
    # The slots are written as functions are bound: writable data.
    out += ["\t.data", "\t.p2align 3", f"\t.globl {prefix}_slots", f"\t.hidden {prefix}_slots", f"{prefix}_slots:"]
    out += [f"\t.quad {prefix}_first_{index}" for index in range(len(functions))]
    out += ["\t.section .data.rel.ro,\"aw\"", "\t.p2align 3", f"\t.globl {prefix}_names", f"\t.hidden {prefix}_names",
            f"{prefix}_names:"]
    out += [f"\t.quad {prefix}_name_{index}" for index in range(len(functions))]
    out += [f"\t.globl {prefix}_libraries", f"\t.hidden {prefix}_libraries", f"{prefix}_libraries:"]
    out += [f"\t.quad {prefix}_library_{index}" for index in range(len(libraries))]
    out += ["\t.section .rodata", f"\t.globl {prefix}_library_count", f"\t.hidden {prefix}_library_count",
            "\t.p2align 2", f"{prefix}_library_count:", f"\t.long {len(libraries)}",
            f"\t.globl {prefix}_library_of", f"\t.hidden {prefix}_library_of", f"{prefix}_library_of:"]
    out += [f"\t.byte {library}" for _, library in functions]
    out += [f'{prefix}_name_{index}:\n\t.asciz "{name}"' for index, (name, _) in enumerate(functions)]
    out += [f'{prefix}_library_{index}:\n\t.asciz "{name}"' for index, name in enumerate(libraries)]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


main()
