import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_OF, owner

PREFIXES = {tv.Tavrel: "TavrelOwner(", tv.TavrelRef: "TavrelRef(", tv.TavrelView: "TavrelView(",
            tv.SOArray: "SOArrayOwner(", tv.SOArrayRef: "SOArrayRef(", tv.SOArrayView: "SOArrayView("}

rng = np.random.default_rng(5)
CASES = [
    np.array([1.0, 2.5, -3.25]),
    np.array([0.1, 0.2, 0.30000000000000004]),
    np.array([1e-5, 1.0, 1e5]),
    np.array([1e10, -2.5e-3]),
    np.array([1e300, -1e-300, 0.0]),
    np.array([np.nan, np.inf, -np.inf, 1.5]),
    np.array([np.nan, np.inf]),
    np.array([0.0, -0.0]),
    np.array([123456789.0, 1.0]),
    np.linspace(0, 1, 7),
    (np.arange(24.0).reshape(2, 3, 4) - 10) / 3,
    rng.normal(size=(3, 4, 2, 2)),
    rng.normal(size=2000).astype(np.float32),
    rng.normal(size=(40, 40)),
    np.arange(1500).reshape(3, 500),
    np.array([1, -200, 30000], np.int16),
    np.array([2**64 - 1, 0], np.uint64),
    np.arange(-50, 50, dtype=np.int8),
    np.array([True, False, True]),
    np.array([True]),
    np.float32([0.1, 1 / 3, 2.0]),
    np.float32([1e-8, 3e38]),
    np.float32([-9.821184e-07, 1.2345678e-3, 0.5]),
    rng.normal(size=30).astype(np.float32) * np.float32(1e-6),
    np.array([5e-324, 1.5]),
    np.array([5e-324, 1.25e-300, -3.3]),
    np.array([2.2250738585072014e-308, 1.123]),
    np.float32([1e-45, 2.5e10]),
    np.zeros((2, 0)),
]


def element_text(a):
    text = repr(a)
    prefix = PREFIXES[type(a)]
    suffix = f", dtype={a.dtype.name})"
    assert text.startswith(prefix) and text.endswith(suffix)
    return text[len(prefix):-len(suffix)], len(prefix)


@pytest.mark.parametrize("nd", CASES, ids=lambda nd: f"{nd.dtype}{nd.shape}")
def test_element_text_matches_array2string(nd):
    for a in (owner(tv.Tavrel, nd), tv.SOArrayRef(nd.copy())[0], tv.TavrelRef(nd.copy())):
        text, indent = element_text(a)
        assert text == np.array2string(np.asarray(a), separator=", ", prefix=" " * indent)


def test_complex_text_matches_array2string():
    tiny = np.finfo(np.longdouble).smallest_subnormal
    for nd in (np.array([1 + 2j, -0.5 - 1e-3j, np.nan + 1j]), np.array([3e-7 + 1.5e-3j, 0.25 - 1e-9j]),
               np.array([tiny, 1.5 + tiny * 3j, 1.1], np.clongdouble)):
        for dtype in (np.complex64, np.complex128, np.clongdouble):
            a = owner(tv.Tavrel, nd.astype(dtype))
            text, indent = element_text(a)
            assert text == np.array2string(np.asarray(a), separator=", ", prefix=" " * indent)


@pytest.mark.parametrize("dtype,vector,rows", [
    (tv.vdouble3, tv.Double3, [(1, 2, 3), (np.nan, np.inf, -0.0)]),
    (tv.vfloat2, tv.Float2, [(1, -2.5), (100, 0.125), (np.nan, 3)]),
    (tv.vdouble4, tv.Double4, [(1e-7, 1, 2, 3), (-1e5, 0, 0, -np.inf)]),
])
def test_vector_text_matches_the_structured_export(dtype, vector, rows):
    a = tv.SOArray([len(rows)], dtype)
    for i, row in enumerate(rows):
        a[i] = vector(*row)
    text, indent = element_text(a)
    assert text == np.array2string(np.asarray(a), separator=", ", prefix=" " * indent)


def test_char_text_escapes_as_python_repr():
    codes = list(range(1, 256))
    c = tv.Tavrel([len(codes)], tv.char)
    for i, code in enumerate(codes):
        c[i] = chr(code)
    text, indent = element_text(c)
    assert text == np.array2string(np.array([chr(code) for code in codes]), separator=", ", prefix=" " * indent)
    # NumPy's text arrays drop a NUL; a char element holds one and shows it escaped.
    c = tv.Tavrel([1], tv.char)
    c[0] = "\0"
    assert repr(c) == "TavrelOwner(['\\x00'], dtype=char)"


def test_frames():
    assert repr(tv.TavrelRef(np.array(1.5, np.float32)).squeeze()) == "TavrelView([], dtype=float32)"
    assert repr(tv.SOArray([], tv.int64)) == "SOArrayOwner([], dtype=int64)"
    assert repr(tv.Tavrel([2, 0])) == "TavrelOwner([], dtype=float32)"
    c = tv.Tavrel([2], tv.char)
    c[0], c[1] = "a", "é"
    assert repr(c) == "TavrelOwner(['a', 'é'], dtype=char)"
    v = tv.Tavrel([2], tv.vfloat2)
    v.fill(tv.Float2(1, 2.5))
    assert repr(v) == "TavrelOwner([(1., 2.5), (1., 2.5)], dtype=vfloat2)"
    ro = tv.TavrelRef(np.zeros(2), read_only=True)
    assert repr(ro) == repr(tv.TavrelRef(np.zeros(2))) == str(ro)
