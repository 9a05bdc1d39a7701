"""The package's surface: the stub declares and documents every name the
module has (and nothing else), and the shader texts, modules and catalogue
are the library's."""

import ast
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import orvik

STUB = Path(orvik.__file__).with_name("__init__.pyi")


def stub_tree() -> ast.Module:
    return ast.parse(STUB.read_text(encoding="utf-8"))


def declared(body: list[ast.stmt]) -> set[str]:
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
    return {n for n in names if not n.startswith("_")}


def test_stub_declares_exactly_the_public_names() -> None:
    tree = stub_tree()
    public = {n for n in dir(orvik) if not n.startswith("_")}
    assert declared(tree.body) == public
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            runtime = {n for n in vars(getattr(orvik, node.name)) if not n.startswith("_")}
            # pybind11 enums carry their members in __members__ as well.
            assert declared(node.body) == runtime - {"__members__"}, node.name


def test_every_stub_name_has_a_docstring() -> None:
    undocumented = []

    def visit(body: list[ast.stmt], prefix: str) -> None:
        for i, node in enumerate(body):
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                if ast.get_docstring(node) is None:
                    undocumented.append(prefix + node.name)
                if isinstance(node, ast.ClassDef):
                    visit(node.body, node.name + ".")
            elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
                nxt = body[i + 1] if i + 1 < len(body) else None
                documented = isinstance(nxt, ast.Expr) and isinstance(nxt.value, ast.Constant)
                if not node.target.id.startswith("_") and not documented:
                    undocumented.append(prefix + node.target.id)

    visit(stub_tree().body, "")
    assert undocumented == []


def test_texts_and_modules_are_the_library_tables() -> None:
    cat = orvik.catalogue()
    assert [t["name"] for t in cat["texts"]] == list(orvik.WGSL_TEXTS)
    for t in cat["texts"]:
        text = orvik.WGSL_TEXTS[t["name"]]
        assert getattr(orvik, t["name"]) == text
        assert len(text.encode()) == t["bytes"] and text.endswith("}")
    for module, build, parts in (("compute", orvik.buildWgslModule, orvik.wgslModuleParts),
                                 ("vertex", orvik.buildWgslVertexModule, orvik.wgslVertexModuleParts)):
        assert cat["modules"][module]["parts"] == parts()
        assert build() == "\n".join(orvik.WGSL_TEXTS[name] for name in parts())
    for entry in cat["compute"]:
        kind = orvik.ComputePipelineKind(entry["value"])
        assert kind.name == entry["kind"]
        assert orvik.entryPoint(kind) == entry["entry_point"]
        assert f"fn {entry['entry_point']}(" in orvik.WGSL_TEXTS[entry["text"]]
    assert cat["WORKGROUP_SIZE"] == orvik.WORKGROUP_SIZE
    assert cat["vertex"]["entry_point"] == orvik.VERTEX_ENTRY_POINT
    # A new document on every call: a caller's edits stay its own.
    cat["compute"].clear()
    assert orvik.catalogue()["compute"]


def exporter() -> Path | None:
    given = os.environ.get("ORVIK_WGSL_EXPORT")
    if given:
        return Path(given)
    # Native builds only: a cross build's tool cannot run here.
    root = Path(__file__).resolve().parents[3]
    found = [root / "build" / preset / "tools/wgsl_export/orvik_wgsl_export" for preset in ("gcc", "clang")]
    return next((f for f in found if f.exists()), None)


def test_catalogue_is_the_document_the_exporter_writes(tmp_path: Path) -> None:
    tool = exporter()
    if tool is None:
        pytest.skip("no orvik_wgsl_export in build/gcc or build/clang (or named by ORVIK_WGSL_EXPORT)")
    subprocess.run([str(tool), "--out", str(tmp_path)], check=True, capture_output=True)
    assert orvik.catalogue() == json.loads((tmp_path / "catalogue.json").read_text(encoding="utf-8"))
    for t in orvik.catalogue()["texts"]:
        assert (tmp_path / t["file"]).read_text(encoding="utf-8") == orvik.WGSL_TEXTS[t["name"]]


def test_import_prints_nothing() -> None:
    run = subprocess.run([sys.executable, "-c", "import orvik"], capture_output=True, text=True, check=True)
    assert (run.stdout, run.stderr) == ("", "")


def test_tour_uses_every_name() -> None:
    """examples/tour.py is what mypy --strict checks against the stub, so it
    has to reach every function, constant, class and member."""
    tour = ast.parse((Path(__file__).resolve().parents[1] / "examples" / "tour.py").read_text(encoding="utf-8"))
    used = {n.attr for n in ast.walk(tour) if isinstance(n, ast.Attribute)}
    used |= {a.name for n in ast.walk(tour) if isinstance(n, ast.ImportFrom) for a in n.names}
    used |= {n.id for n in ast.walk(tour) if isinstance(n, ast.Name)}
    wanted = set()
    for node in stub_tree().body:
        wanted |= declared([node])
        if isinstance(node, ast.ClassDef):
            wanted |= declared(node.body)
    assert sorted(wanted - used) == []


def test_version_is_the_library_version() -> None:
    assert (Path(__file__).resolve().parents[3] / "VERSION").read_text(encoding="utf-8").strip() == orvik.__version__
    try:
        from importlib.metadata import PackageNotFoundError, version
        assert version("orvik") == orvik.__version__
    except PackageNotFoundError:
        pass  # run from a build tree, not an installed distribution
