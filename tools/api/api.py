#!/usr/bin/env python3
"""The public API as one fact: api/orvik.toml read against the headers and the bindings.

The public headers say what the API is and document it (their `///` comments);
api/orvik.toml says, for each public name, under which name each binding offers
it or why it does not. Everything else is derived or checked from these two:

  tools/api/api.py generate        writes the binding texts that repeat the headers'
                                   documentation: the JSDoc of the npm package's .js
                                   files and of src/orvik.d.ts, the docstrings of
                                   orvik/__init__.pyi and the pybind11 docstrings
                                   (bindings/python/src/docstrings.hpp)
  tools/api/api.py check           fails when a public C++ name has no entry, when an
                                   entry names nothing public, or when a generated
                                   text is out of date (run `generate`)
  tools/api/api.py check-python PY fails when the installed Python package (imported
                                   by the interpreter PY) lacks a bound name, has a
                                   public name no entry gives it, or a docstring
                                   without the header's text
  tools/api/api.py check-js DIR    the same for the npm package as DIR imports it

Every failure is one line naming the function and the language. Python 3.11's
standard library only.
"""

from __future__ import annotations

import json
import pathlib
import re
import subprocess
import sys
import tomllib
from dataclasses import dataclass, field

ROOT = pathlib.Path(__file__).resolve().parents[2]
DESCRIPTION = ROOT / "api" / "orvik.toml"
HEADER_DIRS = ("src/orvik_kernel", "src/orvik_gpu")
# Umbrella headers declare nothing; io.hpp holds stream operators only.
SKIPPED_HEADERS = {"orvik_kernel.hpp", "orvik_gpu.hpp"}
JS_DIR = ROOT / "bindings" / "js"
DTS = JS_DIR / "src" / "orvik.d.ts"
PYI = ROOT / "bindings" / "python" / "orvik" / "__init__.pyi"
PY_DOCS = ROOT / "bindings" / "python" / "src" / "docstrings.hpp"
LANGUAGES = ("js", "python")


class Failure(Exception):
    """A finding; its message names the function and the language."""


# ------------------------------------------------------------------ headers


@dataclass
class Decl:
    name: str  # "fsDistance", "HomVec4", "HomVec4::norm"
    kind: str  # function, member, type, constant
    args: list[str]
    docs: list[str] = field(default_factory=list)  # one per overload
    where: str = ""
    params: list[str] = field(default_factory=list)  # the parameters' names
    ret: str = ""  # the kind of the result
    namespace: str = ""


def _params(decl: str) -> list[str]:
    """The names of the parameters of a function declaration."""
    inner = decl[decl.find("(") + 1 : decl.find(")")]
    return [re.findall(r"(\w+)\s*(?:=.*)?$", p.strip())[0] for p in inner.split(",") if p.strip()]


def _ret(decl: str, name: str) -> str:
    """The kind of a function's result: its return type without qualifiers."""
    head = decl[: decl.find(name + "(")] if name + "(" in decl else ""
    head = re.sub(r"\[\[.*?\]\]|\b(ORVIK_INLINE|inline|constexpr|consteval|static|const|orvik_kernel::|orvik_gpu::)\b", "", head)
    return re.sub(r"\s+", " ", head).strip()


def _args(decl: str) -> list[str]:
    """The kinds of the parameters of a function declaration: its types without names."""
    start = decl.find("(")
    depth, end = 0, start
    for end in range(start, len(decl)):
        depth += {"(": 1, ")": -1}.get(decl[end], 0)
        if depth == 0:
            break
    inner = decl[start + 1 : end].strip()
    if not inner:
        return []
    parts, depth, cur = [], 0, ""
    for ch in inner:
        depth += {"(": 1, "<": 1, "[": 1, ")": -1, ">": -1, "]": -1}.get(ch, 0)
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    parts.append(cur)
    kinds = []
    for p in parts:
        p = re.sub(r"\b(const|orvik_kernel::|orvik_gpu::|std::)", "", p.split("=")[0]).replace("&", " ")
        p = re.sub(r"\s+", " ", p).strip()
        p = re.sub(r"\s*\(\w+\)\s*(\[\d\])+$", "[4][4]", p)  # double (&m)[4][4]
        words = p.rsplit(" ", 1)
        kinds.append(words[0] if len(words) == 2 and re.fullmatch(r"\w+", words[1]) else p)
    return kinds


def _name_of(decl: str, in_struct: bool) -> tuple[str, str] | None:
    """(name, kind) of a documented declaration, or None for what is no API name."""
    if re.match(r"(template\b.*>\s*)?(struct|class|enum class|enum|using)\s+\w+", decl):
        m = re.match(r"(?:template\b.*>\s*)?(?:struct|class|enum class|enum|using)\s+(\w+)", decl)
        return (m.group(1), "type") if not in_struct else None
    head = decl.split("{")[0].split("=")[0]
    if "operator" in head:
        return None  # C++ syntax (==, [], *, <<), not a name a binding could carry
    if "(" in head:
        m = re.search(r"(\w+)\s*\($", head[: head.find("(")] + "(")
        if not m or m.group(1) in ("alignas", "decltype", "sizeof"):
            return None
        return (m.group(1), "member" if in_struct else "function")
    if in_struct:
        return None  # a field: part of its type
    m = re.match(r"inline constexpr [\w:<>, ]+?\s(\w+)\s*[{=]", decl)
    return (m.group(1), "constant") if m else None


def headers() -> dict[str, Decl]:
    """Every documented public name of the public headers, in declaration order."""
    found: dict[str, Decl] = {}
    for d in HEADER_DIRS:
        for path in sorted((ROOT / d).glob("*.hpp")):
            if path.name in SKIPPED_HEADERS:
                continue
            lines = path.read_text().split("\n")
            scopes: list[tuple[str, str, int]] = []
            depth, doc, i = 0, [], 0
            while i < len(lines):
                line, s = lines[i], lines[i].strip()
                if s.startswith("///") and not s.startswith("///<"):
                    t = s[3:]
                    doc.append(t[1:] if t.startswith(" ") else t)
                elif not s or s.startswith("#"):
                    doc = []
                elif not s.startswith("//"):
                    if doc and not any(k == "namespace" and n == "detail" for k, n, _ in scopes):
                        decl, j = s, i
                        while not re.search(r"[;{]", decl) and j + 1 < len(lines):
                            j += 1
                            decl += " " + lines[j].strip()
                        in_struct = any(k in ("struct", "class") for k, _, _ in scopes)
                        named = _name_of(decl, in_struct)
                        if named and not any(k in ("enum", "enum class") for k, _, _ in scopes):
                            name, kind = named
                            if in_struct:
                                name = next(n for k, n, _ in reversed(scopes) if k in ("struct", "class")) + "::" + name
                            text = "\n".join(doc).strip()
                            where = f"{path.relative_to(ROOT)}:{i + 1}"
                            if name in found:
                                found[name].docs.append(text)
                            else:
                                fn = "(" in decl and kind in ("function", "member")
                                short = name.split("::")[-1]
                                found[name] = Decl(name, kind, _args(decl) if fn else [], [text], where,
                                                   _params(decl) if fn else [], _ret(decl, short) if fn else "")
                                found[name].namespace = next((n for k, n, _ in scopes if k == "namespace"), "")
                    doc = []
                m = re.match(r"(namespace|struct|class|enum class|enum)\s+(\w+)", s)
                if m and "{" in line:
                    scopes.append((m.group(1), m.group(2), depth))
                depth += line.count("{") - line.count("}")
                while scopes and depth <= scopes[-1][2]:
                    scopes.pop()
                i += 1
    return found


# ------------------------------------------------------------------ the description


@dataclass
class Entry:
    cpp: str
    decl: Decl
    bound: dict[str, str | None]  # language -> binding name, None when unbound
    why: dict[str, str]  # language -> reason it is unbound
    note: dict[str, str]  # language -> the binding's own paragraph after the header's text


def _default_name(cpp: str, lang: str) -> str:
    if "::" not in cpp:
        return cpp
    owner, member = cpp.split("::")
    return member if lang == "js" else f"{owner}.{member}"


def description(decls: dict[str, Decl] | None = None) -> tuple[list[Entry], dict[str, dict[str, str]]]:
    """The entries in file order and the binding-only names ({language: {name: reason}})."""
    decls = headers() if decls is None else decls
    try:
        raw = tomllib.loads(DESCRIPTION.read_text())
    except tomllib.TOMLDecodeError as e:
        raise Failure(f"{DESCRIPTION.relative_to(ROOT)}: {e}") from None
    entries = []
    for section in ("kernel", "gpu"):
        for cpp, spec in raw.get(section, {}).items():
            if cpp not in decls:
                raise Failure(f"{cpp}: in api/orvik.toml but declared in no public header (C++)")
            bound, why, note = {}, {}, {}
            for lang in LANGUAGES:
                v = spec.get(lang, False if "why" in spec else True)
                if v is False:
                    reason = spec.get(f"{lang}_why", spec.get("why", ""))
                    if not reason.strip():
                        raise Failure(f"{cpp}: unbound in {lang} without a reason ({lang}_why or why)")
                    bound[lang], why[lang] = None, reason
                else:
                    bound[lang] = _default_name(cpp, lang) if v is True else v
                if f"{lang}_note" in spec:
                    note[lang] = spec[f"{lang}_note"].strip()
            unknown = set(spec) - {*LANGUAGES, "why", *(f"{l}_{k}" for l in LANGUAGES for k in ("why", "note"))}
            if unknown:
                raise Failure(f"{cpp}: unknown keys {sorted(unknown)} in api/orvik.toml")
            entries.append(Entry(cpp, decls[cpp], bound, why, note))
    only = {lang: dict(raw.get(f"{lang}_only", {})) for lang in LANGUAGES}
    return entries, only


def doc_text(entries: list[Entry], lang: str, name: str) -> str | None:
    """The documentation a binding shows for `name`: the header's text of every C++ name (and
    overload) bound under it, in the description's order, then the binding's own note."""
    parts, notes = [], []
    for e in entries:
        if e.bound[lang] == name and e.decl.kind in ("function", "member", "constant"):
            parts += [d for d in e.decl.docs if d]
            if lang in e.note:
                notes.append(e.note[lang])
    return "\n\n".join(parts + notes) if parts else None


def bound_names(entries: list[Entry], lang: str) -> dict[str, list[str]]:
    names: dict[str, list[str]] = {}
    for e in entries:
        if e.bound[lang]:
            names.setdefault(e.bound[lang], []).append(e.cpp)
    return names


# ------------------------------------------------------------------ texts in the bindings


def _jsdoc(text: str, indent: str = "") -> str:
    lines = text.split("\n")
    if len(lines) == 1:
        return f"{indent}/** {lines[0]} */"
    body = "\n".join(f"{indent} *" + (f" {l}" if l else "") for l in lines)
    return f"{indent}/**\n{body}\n{indent} */"


_JS_DECL = re.compile(r"^(\s*)export (?:declare )?(?:async )?(?:function\*?|const|let|class) (\w+)", re.M)


def _sync_js(text: str, docs: dict[str, str], path: str, problems: list[str]) -> str:
    """Puts (or, without `problems` being written to, checks) the JSDoc before the first
    export of each documented name."""
    out, pos, seen = [], 0, set()
    for m in _JS_DECL.finditer(text):
        name = m.group(2)
        if name not in docs or name in seen:
            continue
        seen.add(name)
        start = m.start()
        before = text[pos:start]
        block = re.search(r"(?:^[ \t]*/\*\*(?:(?!\*/).)*?\*/[ \t]*\n)$", before, re.S | re.M)
        want = _jsdoc(docs[name], m.group(1)) + "\n"
        if block is None or block.group(0) != want:
            problems.append(f"{name}: the JSDoc in {path} differs from the header's text (JavaScript)")
            before = (before[: block.start()] if block else before) + want
        out.append(before)
        pos = start
    out.append(text[pos:])
    return "".join(out)


def js_sources() -> list[pathlib.Path]:
    """The package's modules: every .js file of bindings/js outside its tests, tools and examples."""
    return sorted(
        p
        for p in JS_DIR.rglob("*.js")
        if not ({"test", "bench", "browser", "examples", "node_modules", "src"} & set(p.relative_to(JS_DIR).parts[:-1]))
    )


def _docstring(text: str, indent: str) -> str:
    text = text.replace("\\", "\\\\")
    lines = text.split("\n")
    if len(lines) == 1:
        return f'{indent}"""{lines[0]}"""'
    body = "\n".join(f"{indent}{l}" if l else "" for l in lines[1:])
    return f'{indent}"""{lines[0]}\n{body}\n{indent}"""'


def _sync_pyi(text: str, docs: dict[str, str], problems: list[str]) -> str:
    """Puts the docstring under the first declaration (a def, or an annotated constant) of
    each documented name, a class's members under their class; read with ast, so that a
    signature may span lines."""
    import ast

    lines = text.split("\n")
    edits = []  # (first line, end line, replacement lines), 0-based, end exclusive
    seen: set[str] = set()

    def visit(body: list[ast.stmt], prefix: str, indent: int) -> None:
        for k, node in enumerate(body):
            if isinstance(node, ast.ClassDef):
                visit(node.body, f"{node.name}.", node.col_offset + 4)
                continue
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
                name, inner, first = prefix + node.name, node.col_offset + 4, node.body[0]
                doc = first if isinstance(first, ast.Expr) and isinstance(first.value, ast.Constant) else None
                at = doc.lineno - 1 if doc else node.body[0].lineno - 1
                if doc is None and lines[node.lineno - 1].rstrip().endswith("..."):
                    continue
            elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
                name, inner = prefix + node.target.id, node.col_offset
                nxt = body[k + 1] if k + 1 < len(body) else None
                doc = nxt if isinstance(nxt, ast.Expr) and isinstance(nxt.value, ast.Constant) else None
                at = doc.lineno - 1 if doc else node.end_lineno
            else:
                continue
            if name not in docs or name in seen:
                continue
            seen.add(name)
            want = _docstring(docs[name], " " * inner).split("\n")
            end = doc.end_lineno if doc else at
            if lines[at:end] != want:
                problems.append(f"{name}: the docstring in {PYI.relative_to(ROOT)} differs from the header's text (Python)")
                edits.append((at, end, want))

    visit(ast.parse(text).body, "", 0)
    for start, end, repl in sorted(edits, reverse=True):
        lines[start:end] = repl
    return "\n".join(lines)


def _py_docs_header(entries: list[Entry], docs: dict[str, str]) -> str:
    lines = [
        "// Written by tools/api/api.py from the public headers' documentation and",
        "// api/orvik.toml; do not edit (CI fails when it is out of date).",
        "#pragma once",
        "",
        "namespace orvik_py::doc {",
        "",
    ]
    for name in sorted(docs):
        ident = name.replace(".", "_")
        lines.append(f'inline constexpr const char {ident}[] = R"orvik_doc({docs[name]})orvik_doc";')
    lines += ["", "}  // namespace orvik_py::doc", ""]
    return "\n".join(lines)


# The mechanical definitions: a free function whose arguments and result are
# points, matrices, geodesic states and doubles is bound the same way every
# time, so its wasm export and its pybind11 definition are written from its
# declaration. The rest (batches, descriptors, overloads) is hand-written.
JS_ARGS = {"HomVec4": "point", "PGL4": "matrix", "GeodesicState": "state", "double": None}
VALUE_RESULTS = {"HomVec4", "PGL4", "GeodesicState", "QuaternionPair"}
JS_FUNCTIONS = JS_DIR / "src" / "functions.inc"
PY_FUNCTIONS = ROOT / "bindings" / "python" / "src" / "functions.inc"
GENERATED = "// Written by tools/api/api.py from the public headers and api/orvik.toml; do not edit\n// (CI fails when it is out of date).\n"


def mechanical(e: Entry) -> bool:
    d = e.decl
    return (d.kind == "function" and len(d.docs) == 1 and all(a in JS_ARGS for a in d.args)
            and (d.ret == "double" or d.ret in VALUE_RESULTS))


def _snake(name: str) -> str:
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


def _js_functions(entries: list[Entry]) -> str:
    lines = [GENERATED]
    for e in entries:
        if not (e.bound["js"] and mechanical(e)):
            continue
        d = e.decl
        ns = "ok" if d.namespace == "orvik_kernel" else "og"
        params = [f"const double* {p}" if JS_ARGS[a] else f"double {p}" for a, p in zip(d.args, d.params)]
        call = f"{ns}::{e.cpp}(" + ", ".join(f"{JS_ARGS[a]}({p})" if JS_ARGS[a] else p for a, p in zip(d.args, d.params)) + ")"
        if d.ret == "double":
            lines.append(f"ORVIK_EXPORT double orvik_{_snake(e.cpp)}({', '.join(params)}) {{ return {call}; }}")
        else:
            lines.append(f"ORVIK_EXPORT void orvik_{_snake(e.cpp)}({', '.join(params + ['double* out'])}) {{ put(out, {call}); }}")
    return "\n".join(lines) + "\n"


def _py_functions(entries: list[Entry]) -> str:
    lines = [GENERATED]
    for e in entries:
        if e.bound["python"] != e.cpp or not mechanical(e):
            continue
        d = e.decl
        ns = "ok" if d.namespace == "orvik_kernel" else "og"
        args = "".join(f', py::arg("{p}")' for p in d.params)
        lines.append(f'm.def("{e.cpp}", &{ns}::{e.cpp}{args}, doc::{e.cpp});')
    return "\n".join(lines) + "\n"


def sync(write: bool) -> list[str]:
    """Brings every generated text in line with the headers (write) or lists those that are not."""
    entries, _ = description()
    problems: list[str] = []
    js_docs = {n: t for n in bound_names(entries, "js") if "." not in n and (t := doc_text(entries, "js", n))}
    py_docs = {n: t for n in bound_names(entries, "python") if (t := doc_text(entries, "python", n))}
    targets = [(p, lambda t, p=p: _sync_js(t, js_docs, str(p.relative_to(ROOT)), problems)) for p in js_sources()]
    targets.append((DTS, lambda t: _sync_js(t, js_docs, str(DTS.relative_to(ROOT)), problems)))
    targets.append((PYI, lambda t: _sync_pyi(t, py_docs, problems)))
    for path, fix in targets:
        old = path.read_text()
        new = fix(old)
        if write and new != old:
            path.write_text(new)
    for path, text, lang in ((PY_DOCS, _py_docs_header(entries, py_docs), "Python"),
                             (PY_FUNCTIONS, _py_functions(entries), "Python"),
                             (JS_FUNCTIONS, _js_functions(entries), "JavaScript")):
        if not path.exists() or path.read_text() != text:
            problems.append(f"{path.relative_to(ROOT)} is out of date with the headers ({lang})")
            if write:
                path.write_text(text)
    # Every bound documented name must have found its place.
    for lang, docs, files in (("JavaScript", js_docs, [*js_sources(), DTS]), ("Python", py_docs, [PYI])):
        texts = "\n".join(f.read_text() for f in files)
        for name in docs:
            short = name.split(".")[-1]
            if lang == "JavaScript" and not re.search(rf"export (?:declare )?(?:function|const|let|class) {short}\b", texts):
                problems.append(f"{name}: bound in api/orvik.toml but not exported by the package's .js files or orvik.d.ts ({lang})")
            if lang == "Python" and not re.search(rf"(def {short}\(|^\s*{short}: )", texts, re.M):
                problems.append(f"{name}: bound in api/orvik.toml but not declared in orvik/__init__.pyi ({lang})")
    return problems


def runtime_less(e: Entry) -> bool:
    """Whether JavaScript has the entry only as a type (a type of the d.ts, or a field of one)."""
    return e.decl.kind == "type" and e.cpp not in ("AffineCard", "ComputePipelineKind", "VertexPipelineKind")


def check_dts(entries: list[Entry]) -> list[str]:
    """The JavaScript names that exist only in orvik.d.ts: types and the descriptors' fields."""
    text, problems = DTS.read_text(), []
    for e in entries:
        name = e.bound["js"]
        if not name:
            continue
        if "." in name:
            owner, member = name.split(".")
            body = re.search(rf"export interface {owner} \{{(.*?)\n\}}", text, re.S)
            if not body or not re.search(rf"^\s+{member}\??:", body.group(1), re.M):
                problems.append(f"{name}: bound in api/orvik.toml ({e.cpp}) but not a field of {owner} in orvik.d.ts (JavaScript)")
        elif runtime_less(e) and not re.search(rf"export (?:type|interface|const) {name}\b", text):
            problems.append(f"{name}: bound in api/orvik.toml ({e.cpp}) but orvik.d.ts declares no such type (JavaScript)")
    return problems


# The one header beyond the public ones that the bindings include, and why:
# their hooks for the digest tests (the library's own arc sine, and whether it
# was built with its portable functions), which no public header offers.
BINDING_HOOKS = {"orvik_kernel/internal/portable_math.hpp": ("portableAsin", "portableMathSelected")}


def check_binding_includes() -> list[str]:
    """The bindings are built on the public headers (each library's installed list) and the
    catalogue library: no internal/ or simd/ header, no tools/ source, beyond BINDING_HOOKS."""
    public = set()
    for lib in ("orvik_kernel", "orvik_gpu"):
        text = (ROOT / "src" / lib / "CMakeLists.txt").read_text()
        listed = re.search(r"set\(ORVIK_\w+_PUBLIC_HEADERS(.*?)\)", text, re.S)
        public |= {f"{lib}/{h}" for h in listed.group(1).split()} if listed else set()
    public |= {f"orvik_catalogue/{p.name}" for p in (ROOT / "src" / "orvik_catalogue").glob("*.hpp")}
    problems = []
    for d in ("bindings/js/src", "bindings/python/src"):
        for path in sorted((ROOT / d).glob("*.[ch]pp")):
            for n, line in enumerate(path.read_text().split("\n"), 1):
                m = re.match(r'\s*#\s*include\s*[<"]((?:orvik_\w+)/[^>"]+)[>"]', line)
                where = f"{path.relative_to(ROOT)}:{n}"
                if m and m.group(1) not in public and m.group(1) not in BINDING_HOOKS:
                    problems.append(f"{m.group(1)}: included by {where}, but no public header (the bindings)")
                for used in re.findall(r"::internal::(\w+)", line):
                    if not any(used in names for names in BINDING_HOOKS.values()):
                        problems.append(f"internal::{used}: used by {where}, outside the public API (the bindings)")
    return problems


def check_sources() -> list[str]:
    decls = headers()
    entries, _ = description(decls)
    described = {e.cpp for e in entries}
    problems = [
        f"{name}: public in {d.where} but has no entry in api/orvik.toml (C++): bind it or say why not"
        for name, d in decls.items()
        if name not in described
    ]
    return problems + check_dts(entries) + check_binding_includes() + sync(write=False)


# ------------------------------------------------------------------ the built packages


def _compare(lang: str, label: str, present: set[str], entries: list[Entry], only: dict[str, str]) -> list[str]:
    bound = bound_names(entries, lang)
    if lang == "js":
        # Types and the fields of the descriptor objects exist in orvik.d.ts only (checked there).
        bound = {n: c for n, c in bound.items() if "." not in n and not all(runtime_less(e) for e in entries if e.cpp in c)}
    problems = [
        f"{name}: bound for {label} in api/orvik.toml ({', '.join(bound[name])}) but missing from the package ({label})"
        for name in bound
        if name not in present
    ]
    problems += [
        f"{name}: in the {label} package ({label}) but api/orvik.toml neither binds it nor lists it in [{lang}_only]"
        for name in sorted(present)
        if name not in bound and name not in only
    ]
    problems += [f"{name}: listed in [{lang}_only] but not in the package ({label})" for name in only if name not in present]
    return problems


PY_PROBE = r"""
import inspect, json, orvik
names, docs = [], {}
for n, v in vars(orvik).items():
    if n.startswith('_') or inspect.ismodule(v):
        continue
    names.append(n)
    docs[n] = getattr(v, '__doc__', None) if callable(v) and not isinstance(v, type) else None
    if isinstance(v, type) and v.__module__.startswith('orvik'):
        for m, f in vars(v).items():
            # Fields (properties) belong to their type; enumerators are values.
            if not m.startswith('_') and m not in ('name', 'value') and not isinstance(f, (v, property)):
                names.append(f'{n}.{m}')
                docs[f'{n}.{m}'] = getattr(getattr(v, m), '__doc__', None)
print(json.dumps({'names': names, 'docs': docs}))
"""


def check_python(python: str) -> list[str]:
    entries, only = description()
    run = subprocess.run([python, "-c", PY_PROBE], capture_output=True, text=True, cwd=ROOT)
    if run.returncode != 0:
        return [f"import orvik failed (Python): {run.stderr.strip().splitlines()[-1] if run.stderr.strip() else run.returncode}"]
    got = json.loads(run.stdout)
    problems = _compare("python", "Python", set(got["names"]), entries, only["python"])
    for name in bound_names(entries, "python"):
        want = doc_text(entries, "python", name)
        have = got["docs"].get(name)
        if want and have is not None and want not in have:
            problems.append(f"{name}: help() does not show the header's text (Python)")
    return problems


JS_PROBE = """
const m = await import('orvik');
// Names that begin with _ are the package's hooks for its own tests, as in Python.
console.log(JSON.stringify(Object.keys(m).filter((n) => !n.startsWith('_'))));
"""


def check_js(consumer: str) -> list[str]:
    entries, only = description()
    run = subprocess.run(["node", "--input-type=module", "-e", JS_PROBE], capture_output=True, text=True, cwd=consumer)
    if run.returncode != 0:
        return [f"import 'orvik' failed in {consumer} (JavaScript): {run.stderr.strip()[-300:]}"]
    return _compare("js", "JavaScript", set(json.loads(run.stdout)), entries, only["js"])


def main(argv: list[str]) -> int:
    usage = "usage: tools/api/api.py generate | check | check-python PYTHON | check-js CONSUMER_DIR"
    if not argv or argv[0] not in ("generate", "check", "check-python", "check-js", "list"):
        print(usage, file=sys.stderr)
        return 2
    try:
        if argv[0] == "generate":
            sync(write=True)
            problems = check_sources()
        elif argv[0] == "check":
            problems = check_sources()
        elif argv[0] == "list":
            entries, only = description()
            for e in entries:
                print(e.cpp, e.decl.kind, e.decl.args, {l: e.bound[l] or f"- ({e.why[l]})" for l in LANGUAGES})
            return 0
        elif len(argv) != 2:
            print(usage, file=sys.stderr)
            return 2
        elif argv[0] == "check-python":
            problems = check_python(argv[1])
        else:
            problems = check_js(argv[1])
    except Failure as e:
        problems = [str(e)]
    for p in problems:
        print(f"api: {p}", file=sys.stderr)
    if not problems:
        print(f"api: {argv[0]}: the bindings agree with api/orvik.toml and the headers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
