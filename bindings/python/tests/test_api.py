"""The package's surface: the stub declares and documents every name the
module has (and nothing else), and the shader texts, modules and catalogue
are the library's."""

import ast
import json
import os
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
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


VERTEX_KINDS = [orvik.VertexPipelineKind.dehomogenize_vertex, orvik.VertexPipelineKind.s3_camera_vertex,
                orvik.VertexPipelineKind.s3_object_vertex]


@pytest.mark.parametrize("kind", VERTEX_KINDS, ids=[k.name for k in VERTEX_KINDS])
def test_vertex_descriptors_are_the_catalogue_entries(kind: orvik.VertexPipelineKind) -> None:
    desc = orvik.VertexPipelineDesc.forKind(kind)
    assert orvik.allVertexPipelines()[kind.value] == desc and desc.kind == kind
    entry = orvik.catalogue()["vertex_pipelines"][kind.value]
    assert (entry["kind"], entry["value"], entry["entry_point"]) == (kind.name, kind.value, desc.entryPoint())
    assert desc.shader == orvik.WGSL_TEXTS[entry["text"]]
    assert desc.moduleParts() == entry["module"]["parts"] and desc.moduleParts()[-1] == entry["text"]
    assert desc.module() == "\n".join(orvik.WGSL_TEXTS[name] for name in desc.moduleParts())
    assert desc.bindings() == entry["bindings"] and desc.attributes() == entry["attributes"]
    # New lists on every call: a caller's edits stay its own.
    desc.bindings()[0]["name"] = "changed"
    desc.attributes().clear()
    assert desc.bindings() == entry["bindings"] and desc.attributes() == entry["attributes"]


@pytest.mark.parametrize("kind", VERTEX_KINDS, ids=[k.name for k in VERTEX_KINDS])
def test_vertex_descriptors_say_what_their_module_declares(kind: orvik.VertexPipelineKind) -> None:
    """Read back from the WGSL itself: the entry point, every buffer it
    declares and every @location of its input struct, in order."""
    import re

    desc = orvik.VertexPipelineDesc.forKind(kind)
    text = desc.module()
    entry = re.search(r"@vertex\s+fn (\w+)\(\w+: (\w+)\)", text)
    assert entry and entry.group(1) == desc.entryPoint()
    declared = re.findall(r"@group\((\d+)\) @binding\((\d+)\) var<(\w+)(?:, (\w+))?> (\w+): ([^;]+);", text)
    assert [(str(b["group"]), str(b["binding"]), b["buffer_type"], "" if b["buffer_type"] == "uniform" else b["access"],
             b["name"], b["wgsl_type"]) for b in desc.bindings()] == declared
    struct = re.search(r"struct " + entry.group(2) + r" \{(.*?)\}", text, re.S)
    assert struct
    inputs = re.findall(r"@location\((\d+)\) (\w+): ([\w<>]+)", struct.group(1))
    assert [(str(a["location"]), a["name"], a["wgsl_type"]) for a in desc.attributes()] == inputs
    # The vertex formats and sizes a host declares: float32xN of N floats.
    assert all(a["format"] == "float32x" + a["wgsl_type"][3] and a["bytes"] == 4 * int(a["wgsl_type"][3])
               for a in desc.attributes())


COMPUTE_KINDS = list(orvik.ComputePipelineKind.__members__.values())


@pytest.mark.parametrize("kind", COMPUTE_KINDS, ids=[k.name for k in COMPUTE_KINDS])
def test_compute_descriptors_are_the_catalogue_entries(kind: orvik.ComputePipelineKind) -> None:
    desc = orvik.ComputePipelineDesc.forKind(kind)
    assert orvik.allComputePipelines()[kind.value] == desc and desc.kind == kind
    entry = orvik.catalogue()["compute"][kind.value]
    assert (entry["kind"], entry["entry_point"], entry["workgroup_size"]) == (kind.name, desc.entryPoint(),
                                                                            desc.workgroup_size)
    assert desc.entryPoint() == orvik.entryPoint(kind) and desc.shader == orvik.WGSL_TEXTS[entry["text"]]
    assert orvik.pipelineModuleParts(kind) == entry["module"]["parts"]
    assert desc.module() == "\n".join(orvik.WGSL_TEXTS[name] for name in orvik.pipelineModuleParts(kind))
    assert desc.bindings() == entry["bindings"]
    assert eval(repr(desc), vars(orvik)) == desc


def test_compute_kind_that_names_no_pipeline_is_refused() -> None:
    for call, name in ((orvik.ComputePipelineDesc.forKind, "ComputePipelineDesc.forKind"),
                       (orvik.pipelineModuleParts, "pipelineModuleParts")):
        with pytest.raises(ValueError, match=name + ": 5 is no ComputePipelineKind"):
            call(orvik.ComputePipelineKind(5))


def test_vertex_kind_that_names_no_pipeline_is_refused() -> None:
    with pytest.raises(ValueError, match="VertexPipelineDesc.forKind: 3 is no VertexPipelineKind"):
        orvik.VertexPipelineDesc.forKind(orvik.VertexPipelineKind(3))
    desc = orvik.VertexPipelineDesc.forKind(orvik.VertexPipelineKind.s3_camera_vertex)
    assert eval(repr(desc), vars(orvik)) == desc and desc != orvik.allVertexPipelines()[0]
    with pytest.raises(AttributeError):
        desc.kind = orvik.VertexPipelineKind.dehomogenize_vertex  # type: ignore[misc]


def test_array_protocol_copies_in_row_and_column_order() -> None:
    m = orvik.PGL4([float(k) for k in range(16)])
    a = np.asarray(m)
    assert a.shape == (4, 4) and a.dtype == np.float64
    assert all(a[i, j] == m.get(i, j) for i in range(4) for j in range(4))
    a[0, 0] = 99.0  # a copy: the matrix keeps its entry
    assert m.get(0, 0) == 0.0 and np.asarray(m, dtype=np.float32).dtype == np.float32
    p = orvik.HomVec4(1, 2, 3, 4)
    assert np.asarray(p).shape == (4,) and list(np.asarray(p)) == [1, 2, 3, 4]


def test_single_point_functions_take_four_numbers() -> None:
    p, q = orvik.HomVec4(1, 0, 0, 1), orvik.HomVec4(0, 1, 0, 1)
    expected = orvik.fsDistance(p, q)
    for a, b in (([1, 0, 0, 1], (0, 1, 0, 1)), (np.array([1.0, 0, 0, 1]), np.array([0, 1, 0, 1], dtype=np.int32)),
                 (np.float32([1, 0, 0, 1]), q)):
        assert orvik.fsDistance(a, b) == expected
    assert orvik.PGL4.identity().apply([1, 2, 3, 4]) == orvik.HomVec4(1, 2, 3, 4)
    points = np.array([[1.0, 0, 0, 1], [0, 1, 0, 1]])
    assert np.array_equal(orvik.fsDistanceBatch(points, [0, 1, 0, 1]), orvik.fsDistanceBatch(points, q))
    # What is no point stays refused, as before; and a list is still no point to compare with.
    for bad in ([1, 0, 0], "abcd", np.zeros((2, 2)), None, [1, 0, "x", 1]):
        with pytest.raises(TypeError):
            orvik.fsDistance(bad, q)  # type: ignore[arg-type]
    assert (p == [1, 0, 0, 1]) is False and p != [1, 0, 0, 1]
