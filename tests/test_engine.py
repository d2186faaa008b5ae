"""Type conversion, fill, export, view and squeeze over every layout, checked against NumPy."""

import gc
import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_OF, NUMERIC, NUMPY_OF, WRAPPABLE, forms, sample

SPECIALS = np.array([np.nan, np.inf, -np.inf, 1e20, -1e20, 3e9, -3e9, 2.0**63, 2.0**64, -1.0, -0.0, 300.7, -300.7,
                     255.5, 127.9, -128.9, 65535.9, 2.0**31, -2.0**31 - 1])


def numpy_cast(nd, np_type):
    with warnings.catch_warnings(), np.errstate(all="ignore"):
        warnings.simplefilter("ignore")
        return nd.astype(np_type)


@pytest.mark.parametrize("src", WRAPPABLE, ids=str)
@pytest.mark.parametrize("dst", NUMERIC, ids=str)
def test_astype_every_pair_on_every_layout(src, dst):
    nd = sample(NUMPY_OF[src], (4, 5))
    for label, a, expected in forms(nd):
        out = a.astype(dst)
        assert type(out) is (tv.Tavrel if label.startswith("tavrel") else tv.SOArray), label
        np.testing.assert_array_equal(np.asarray(out), numpy_cast(expected, NUMPY_OF[dst]), strict=True, err_msg=label)


def test_astype_without_copy_keeps_the_array_only_when_the_type_matches():
    nd = sample(np.float32, (3, 4), 7)
    for label, a, expected in forms(nd):
        # As NumPy's: the same object, whose writes reach the source, else a converted Owner.
        assert a.astype(np.float32, copy=False) is a and a.astype("float32", copy=np.False_) is a, label
        assert a.astype(np.float32) is not a and a.astype(np.float32, copy=True) is not a, label
        converted = a.astype(np.float64, copy=False)
        assert type(converted) is (tv.Tavrel if label.startswith("tavrel") else tv.SOArray), label
        np.testing.assert_array_equal(np.asarray(converted), expected.astype(np.float64, copy=False), strict=True)


@pytest.mark.parametrize("src", [tv.float32, tv.float64, tv.complex128, tv.complex256], ids=str)
@pytest.mark.parametrize("dst", [t for t in NUMERIC if t not in (tv.float32, tv.float64)], ids=str)
def test_astype_of_special_floats_matches_numpy(src, dst):
    a = tv.TavrelRef(SPECIALS)[0].astype(src)
    # Element by element: NumPy's vectorised casts give other values for some
    # out-of-range inputs, depending on the array length.
    expected = np.concatenate([numpy_cast(x[None], NUMPY_OF[dst]) for x in np.asarray(a)])
    np.testing.assert_array_equal(np.asarray(a.astype(dst)), expected, strict=True)


def test_char_conversions():
    c = tv.Tavrel([3], tv.char)
    c[0], c[1], c[2] = "a", "é", "\x00"
    assert np.asarray(c).dtype == np.int8
    np.testing.assert_array_equal(np.asarray(c), np.array([97, -23, 0], np.int8))
    np.testing.assert_array_equal(np.asarray(c.astype(tv.int32)), [97, -23, 0])
    np.testing.assert_array_equal(np.asarray(c.astype(tv.bool)), [True, True, False])
    back = tv.TavrelRef(np.array([300, 65, 0], np.int32))[0].astype(tv.char)
    assert [back[i] for i in range(3)] == [",", "A", "\x00"]


def test_vector_conversions_and_export():
    v = tv.Tavrel([2], tv.vfloat3)
    v.fill(tv.Float3(1, 2, 3))
    d = v.astype(tv.vdouble3)
    exported = np.asarray(d)
    assert exported.dtype.names == ("x", "y", "z") and exported.dtype["x"] == np.float64
    assert exported[1].tolist() == (1.0, 2.0, 3.0)
    with pytest.raises(ValueError, match="Cannot convert"):
        v.astype(tv.vfloat4)
    with pytest.raises(ValueError, match="Cannot convert"):
        v.astype(tv.float32)


@pytest.mark.parametrize("dtype", WRAPPABLE, ids=str)
@pytest.mark.parametrize("value", [True, 0, 5, -3, 2.75, -0.5])
def test_fill_like_numpy_assignment(dtype, value):
    nd = sample(NUMPY_OF[dtype], (3, 4))
    for label, a, expected in forms(nd):
        expected = expected.copy()
        try:
            expected[...] = value
        except OverflowError:
            with pytest.raises(OverflowError):
                a.fill(value)
            continue
        a.fill(value)
        np.testing.assert_array_equal(np.asarray(a), expected, strict=True, err_msg=label)


def test_fill_writes_only_what_a_view_addresses():
    nd = np.zeros((4, 6))
    tv.TavrelRef(nd)[0, 1::2, ::-3].fill(7)
    expected = np.zeros((4, 6))
    expected[1::2, ::-3] = 7
    np.testing.assert_array_equal(nd, expected)


def test_fill_complex_and_vectors():
    a = tv.SOArray([2, 2], tv.complex256)
    a.fill(1 - 2j)
    np.testing.assert_array_equal(np.asarray(a), np.full((2, 2), 1 - 2j, np.clongdouble), strict=True)
    v = tv.Tavrel([2], tv.vdouble2)
    v.fill(3)
    assert (v[0].x, v[0].y) == (3.0, 3.0)


def test_read_only_fill_writes_nothing():
    raw = bytes(range(16))
    r = tv.TavrelRef(np.frombuffer(raw, dtype=np.uint8))
    with pytest.raises(ValueError, match="^assignment destination is read-only$"):
        r.fill(0)
    with pytest.raises(ValueError, match="^assignment destination is read-only$"):
        r[0, 3] = 1
    assert raw == bytes(range(16))


def test_export_is_an_independent_copy():
    a = tv.Tavrel([2, 3])
    a.fill(1.5)
    e = np.asarray(a)
    assert e.flags.c_contiguous and e.flags.owndata and e.flags.writeable and e.dtype == np.float32
    e[0, 0] = 9
    assert a[0, 0] == 1.5
    assert np.asarray(tv.Tavrel([])).shape == ()
    assert np.asarray(tv.Tavrel([0, 2])).shape == (0, 2)


def test_export_copy_keyword():
    a = tv.Tavrel([2])
    a.fill(1)
    np.testing.assert_array_equal(a.__array__(dtype=np.float64), [1, 1])
    assert np.asarray(a, dtype=np.float64).dtype == np.float64
    with pytest.raises(ValueError, match="Unable to avoid copy while creating an array as requested."):
        np.asarray(a, copy=False)
    with pytest.raises(ValueError, match="Unable to avoid copy"):
        a.__array__(copy=False)


def test_export_complex256():
    a = tv.Tavrel([2], tv.complex256)
    a.fill(1 + 1j)
    assert np.asarray(a).dtype == np.clongdouble


def test_view_and_squeeze():
    nd = np.arange(6.0).reshape(1, 2, 1, 3)
    for cls, view_cls in ((tv.TavrelRef, tv.TavrelView), (tv.SOArrayRef, tv.SOArrayView)):
        r = cls(nd)
        assert type(r.view()) is view_cls and r.view().shape == r.shape
        s = r.squeeze()
        assert type(s) is view_cls and s.shape == (2, 3) and s.is_contiguous
        np.testing.assert_array_equal(np.asarray(s), nd.squeeze())
        s.fill(1)
        assert nd.sum() == 6
    zero = tv.Tavrel([])
    assert zero.squeeze().shape == ()
    gathered = tv.TavrelRef([np.zeros((1, 3)), np.ones((1, 3))])
    assert gathered.squeeze().shape == (2, 3)
    np.testing.assert_array_equal(np.asarray(gathered.squeeze()), [[0, 0, 0], [1, 1, 1]])


def test_views_keep_their_array_alive():
    def views():
        a = tv.Tavrel([1000], tv.float64)
        a.fill(2)
        r = tv.TavrelRef([np.full(3, 5.0), np.full(3, 6.0)])
        return a.view(), r.squeeze(), r.view()[1:]

    v, s, w = views()
    gc.collect()
    junk = [np.full(1000, -1.0) for _ in range(100)]
    assert v.sum() == 2000 and s.sum() == 33 and w.sum() == 18
    del junk


# Outputs of 16 MiB and more are written with streaming stores, through a
# buffer; starting one element in, the output is not aligned to the store width.
LARGE = 2_200_003


@pytest.fixture(scope="module")
def large():
    nd = sample(np.float64, (LARGE,), seed=3)
    owner = tv.Tavrel([LARGE], tv.float64)
    owner[...] = nd
    return nd, owner


LARGE_RESULTS = {
    "binary": (lambda a: a * 2.5, lambda nd: nd * 2.5),
    "binary misaligned": (lambda a: a[1:] - a[:-1], lambda nd: nd[1:] - nd[:-1]),
    "gathered": (lambda a: tv.TavrelRef([np.asarray(a[:LARGE // 2])] * 2) + 1.5,
                 lambda nd: np.stack([nd[:LARGE // 2]] * 2) + 1.5),
    "astype widening": (lambda a: a[1:].astype(tv.float32).astype(tv.complex128),
                        lambda nd: nd[1:].astype(np.float32).astype(np.complex128)),
    "astype same type": (lambda a: a[3:].astype(tv.float64), lambda nd: nd[3:]),
}


@pytest.mark.parametrize("name", LARGE_RESULTS)
def test_large_outputs_match_numpy(large, name):
    nd, owner = large
    ours, theirs = LARGE_RESULTS[name]
    np.testing.assert_array_equal(np.asarray(ours(owner)), theirs(nd), strict=True)


# A fill streams from 64 MiB on.
@pytest.mark.parametrize("dtype, value", [(tv.uint8, 7), (tv.float32, 2.5), (tv.complex256, 3j)])
def test_large_fill_and_assignment_match_numpy(dtype, value):
    n = (64 << 20) // NUMPY_OF[dtype]().itemsize + 5
    a = tv.Tavrel([n], dtype)
    a.fill(0)
    a[1:].fill(value)
    expected = np.full(n, value, NUMPY_OF[dtype])
    expected[0] = 0
    np.testing.assert_array_equal(np.asarray(a), expected, strict=True)
    if dtype in WRAPPABLE:
        source = sample(np.int32, (n - 2,))
        a[2:] = source
        expected[2:] = source
        np.testing.assert_array_equal(np.asarray(a), expected, strict=True)


@pytest.mark.parametrize("ref_cls", [tv.TavrelRef, tv.SOArrayRef])
def test_bool_bytes_other_than_zero_and_one_read_as_true(ref_cls):
    """A NumPy bool view of other bytes holds values a C++ bool may not; NumPy reads any non-zero byte as True."""
    raw = np.array([[0, 1, 2, 255], [128, 0, 3, 1]], np.uint8)
    x, y = raw.view(bool), raw[::-1].copy().view(bool)
    r = ref_cls([x, y])
    xs = np.stack([x, y])
    uses = {
        "sum": lambda a: a.sum(), "sum0": lambda a: a.sum(axis=0), "mean": lambda a: a.mean(axis=(1, 2)),
        "max": lambda a: a.max(axis=2), "min": lambda a: a.min(axis=2), "~": lambda a: ~a,
        "int8": lambda a: a.astype(np.int8), "f8": lambda a: a.astype(np.float64), "== True": lambda a: a == True,
        "* 1": lambda a: a * 1, "^ True": lambda a: a ^ True, "& a": lambda a: a & a, "+ 1.5": lambda a: a + 1.5,
        "item": lambda a: a[0, 0, 2], "repr-free export": lambda a: (a == a).sum(),
    }
    for name, use in uses.items():
        got, want = use(r), use(xs)
        np.testing.assert_array_equal(np.asarray(got), np.asarray(want), err_msg=name)
        if np.ndim(want) == 0:
            assert type(got) is type(np.asarray(want).item()), name
    assert "True,  True" in repr(r)
