"""Reads the reference tables of tests/data/*.inc, the files the C++ tests
include, so that the Python tests check the same vectors without a copy."""

import ast
import re
import struct
from pathlib import Path
from typing import Any

ROOT = Path(__file__).resolve().parents[3]
DATA = ROOT / "tests" / "data"

_STRUCT = re.compile(r"struct (\w+) \{(.*?)\};")
_ARRAY = re.compile(r"inline constexpr (\w+) (\w+)\[\] = \{\n?(.*?)\n?\};", re.S)
_FIELD = re.compile(r"(\w+)(?:\[(\d+)\])?$")


def _fields(body: str) -> list[str]:
    names = []
    for decl in filter(None, (d.strip() for d in body.split(";"))):
        match = _FIELD.search(decl)
        assert match, decl
        names.append(match.group(1))
    return names


def load(name: str) -> dict[str, Any]:
    """Returns the tables of tests/data/<name>: each array of structs as a list
    of dicts keyed by the struct's field names (bit patterns stay integers),
    each array of numbers as a list."""
    text = (DATA / name).read_text(encoding="utf-8")
    structs = {m.group(1): _fields(m.group(2)) for m in _STRUCT.finditer(text)}
    tables: dict[str, Any] = {}
    for m in _ARRAY.finditer(text):
        body = re.sub(r"\b(0x[0-9a-fA-F]+|[0-9]+)(?:ull|ul|u)\b", r"\1", m.group(3))
        body = body.replace("{", "[").replace("}", "]")
        rows = ast.literal_eval("[" + body + "]")
        if m.group(1) in structs:
            rows = [dict(zip(structs[m.group(1)], row, strict=True)) for row in rows]
        tables[m.group(2)] = rows
    return tables


def f64(bits: int) -> float:
    return float(struct.unpack("<d", struct.pack("<Q", bits))[0])


def bits64(v: float) -> int:
    return int(struct.unpack("<Q", struct.pack("<d", v))[0])


def f32(bits: int) -> float:
    return float(struct.unpack("<f", struct.pack("<I", bits))[0])


def bits32(v: float) -> int:
    return int(struct.unpack("<I", struct.pack("<f", v))[0])


def committed_digest(name: str) -> int:
    """A committed cross-platform digest (kPortableDigest, kMotionDigest), as the C++ test states it."""
    text = (ROOT / "tests" / "kernel" / "math_digest_test.cpp").read_text(encoding="utf-8")
    found = re.search(name + r" = (0x[0-9a-fA-F]+);", text)
    assert found, f"{name} not found in math_digest_test.cpp"
    return int(found.group(1), 16)


def portable_digest() -> int:
    """The committed digest of all results but the motions'."""
    return committed_digest("kPortableDigest")


def motion_digest() -> int:
    """The committed digest of the motions of S³."""
    return committed_digest("kMotionDigest")
