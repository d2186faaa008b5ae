"""The shipped type stubs describe the built module, and type checkers accept them."""

import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "stubs"))

import generate  # noqa: E402


def test_committed_stubs_match_the_module():
    committed = (ROOT / "stubs" / "_pytavrel-stubs" / "__init__.pyi").read_text()
    assert generate.generate() == committed, "stubs are stale: run python stubs/generate.py"


def run(*args):
    return subprocess.run([sys.executable, "-m", *args], capture_output=True, text=True, cwd=ROOT)


def test_stubtest_passes():
    out = run("mypy.stubtest", "_pytavrel", "--allowlist", str(ROOT / "stubs" / "stubtest-allowlist.txt"))
    assert out.returncode == 0, out.stdout + out.stderr


def test_example_type_checks_strictly():
    out = run("mypy", "--strict", "--no-incremental", str(ROOT / "examples" / "typed_usage.py"))
    assert out.returncode == 0, out.stdout + out.stderr


ARRAY_CLASSES = ["Tavrel", "TavrelRef", "TavrelView", "SOArray", "SOArrayRef", "SOArrayView"]


@pytest.mark.parametrize("name", ARRAY_CLASSES)
def test_docstring_signatures_name_python_classes(name):
    import _pytavrel as tv

    cls = getattr(tv, name)
    owner = name.removesuffix("Ref").removesuffix("View")
    docs = {attr: getattr(cls, attr).__doc__ or "" for attr in vars(cls) if callable(getattr(cls, attr))}
    assert not [attr for attr, doc in docs.items() if "::" in doc]
    expected = {
        "astype": f"-> _pytavrel.{owner}\n" if name == owner else f"-> _pytavrel.{owner} | _pytavrel.{name}\n",
        "__add__": f"-> _pytavrel.{owner}\n",
        "__rsub__": f"-> _pytavrel.{owner}\n",
        "__neg__": f"-> _pytavrel.{owner}\n",
        "__iadd__": f"-> _pytavrel.{name}\n",
        "__getitem__": f"| _pytavrel.{owner}View | _pytavrel.{owner}\n",
        "__array__": "-> numpy.ndarray\n",
        "__array_ufunc__": f"__array_ufunc__(self: _pytavrel.{name}, ufunc:",
        "sum": f"| _pytavrel.{owner}\n",
    }
    for attr, fragment in expected.items():
        assert fragment in docs[attr], (attr, docs[attr])
    assert "-> tuple[int, ...]" in cls.strides.fget.__doc__


# Each key kind with the class __getitem__'s overloads promise for it ("scalar" where the key leaves no axis).
GETITEM_KEYS = [
    (slice(1, None), "View"),
    (None, "View"),
    ((slice(None), 0), "View"),
    ((0, None), "View"),
    ((..., slice(0, 1)), "View"),
    ([0, 1], "Owner"),
    ([True, False, True], "Owner"),
    ("index_array", "Owner"),
    ("mask_array", "Owner"),
    (0, "View"),
    (..., "View"),
    ((0, 0, 0), "scalar"),
]


@pytest.mark.parametrize("layout", ["Tavrel", "SOArray"])
@pytest.mark.parametrize("key, promised", GETITEM_KEYS)
def test_getitem_gives_the_class_its_overload_names(layout, key, promised):
    import numpy as np

    import _pytavrel as tv

    frames = [np.arange(6, dtype=np.float32).reshape(2, 3) + i for i in range(3)]
    ref = getattr(tv, layout + "Ref")(frames)
    keys = {"index_array": np.array([2, 0]), "mask_array": np.array([True, False, True])}
    key = keys.get(key, key) if isinstance(key, str) else key
    expected = {"View": getattr(tv, layout + "View"), "Owner": getattr(tv, layout), "scalar": float}[promised]
    for a in (ref, ref[:], ref.copy()):
        out = a[key]
        assert type(out) is expected, (type(a).__name__, key)
        np.testing.assert_array_equal(np.asarray(out), np.asarray(frames)[key])
