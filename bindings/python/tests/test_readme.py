"""The Python example of the guide (docs/guide/bindings.md) runs as it stands
and does what its comments say."""

import math
import re
from pathlib import Path

import pytest

import orvik

README = Path(__file__).resolve().parents[3] / "docs" / "guide" / "bindings.md"
MARKER = "<!-- run by bindings/python/tests/test_readme.py -->"


def test_readme_example() -> None:
    text = README.read_text(encoding="utf-8")
    found = re.search(re.escape(MARKER) + r"\n```python\n(.*?)```", text, re.S)
    assert found, f"{README} has no ```python block after {MARKER}"
    scope: dict[str, object] = {}
    exec(compile(found.group(1), str(README), "exec"), scope)
    km = scope["km"]
    assert isinstance(km, float)
    assert km == pytest.approx(1234.0 + 2 * orvik.R_TOLMERA_KM * 0.05, abs=1e-6)
    assert f"{km:,.2f}".replace(",", " ") in found.group(1)
    assert math.isclose(2 * orvik.R_TOLMERA_KM * 0.05, 583.84)
