import gc
import itertools

import numpy as np
import pytest

import _pytavrel as tv
from conftest import forms, sample

KEYS = [0, -1, 1, slice(1, 3), slice(None, None, -1), slice(None, None, 2), slice(8, 2), slice(-100, 100),
        Ellipsis, (), (1, 2), (-1, -1), (slice(None), 2), (slice(None), 1, 2), (Ellipsis, 1), (Ellipsis, slice(1, 3)),
        (1, Ellipsis), (slice(None, None, -2), slice(1, None), 0), (0, slice(None), slice(None, None, -1)),
        (slice(None), slice(None), 1)]


def numpy_key_ok(x, key):
    try:
        return x[key], True
    except IndexError:
        return None, False


@pytest.mark.parametrize("key", KEYS, ids=repr)
def test_getitem_selects_what_numpy_selects(key):
    x = sample(np.int32, (4, 5), 21)
    for label, a, expected in forms(x):
        want, ok = numpy_key_ok(expected, key)
        if not ok:
            with pytest.raises(IndexError):
                a[key]
            continue
        got = a[key]
        if np.ndim(want) == 0:
            assert got == want and type(got) is int, label
        else:
            assert type(got) is (tv.TavrelView if label.startswith("tavrel") else tv.SOArrayView), label
            np.testing.assert_array_equal(np.asarray(got), want, strict=True, err_msg=label)


def test_integer_keys_read_every_element_like_numpy():
    """One integer per axis, counted from either end, on every layout: through the table at any axis, after a
    lookup offset, and a 1-axis array indexed by a bare integer."""
    cases = forms(sample(np.int16, (3, 4), 27)) + forms(sample(np.float64, (5,), 28))
    blocks = [sample(np.float32, (3, 4), 29 + i) for i in range(3)]
    for cls in (tv.TavrelRef, tv.SOArrayRef):
        cases += [(f"{cls.__name__}.T", cls(blocks).T, np.stack(blocks).T),
                  (f"{cls.__name__}-offset", cls(blocks)[::-1, 1:, 2], np.stack(blocks)[::-1, 1:, 2])]
    for label, a, expected in cases:
        for index in np.ndindex(expected.shape):
            negative = tuple(i - n for i, n in zip(index, expected.shape))
            keys = [index, negative] + ([index[0], negative[0]] if len(index) == 1 else [])
            for key in keys:
                got, want = a[key], expected[key].item()
                assert got == want and type(got) is type(want), (label, key)


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_chained_keys_through_the_indirect_axis(cls):
    blocks = [np.arange(24, dtype=np.float64).reshape(2, 3, 4) + 100 * i for i in range(4)]
    r, s = cls(blocks), np.stack(blocks)
    chains = [((slice(None, None, 2),), (1,)), ((slice(None), 1), (slice(None), 2)), ((slice(1, None), Ellipsis, 2), (1,)),
              ((slice(None), slice(None), 2), (slice(None, None, -1), 1)), ((slice(None, None, -1),), (0, 1, 2))]
    for first, second in chains:
        np.testing.assert_array_equal(np.asarray(r[first][second]), s[first][second], err_msg=repr((first, second)))
    assert r[1].strides == (96, 32, 8) and r[1].is_contiguous


@pytest.mark.parametrize("key,error,message", [
    (1.0, TypeError, "^Invalid indexing argument!$"), ("0", TypeError, "^Invalid indexing argument!$"),
    (3, IndexError, "^Index out of bounds!$"), (-4, IndexError, "^Index out of bounds!$"),
    ((0, 7), IndexError, "^Index out of bounds!$"), ((0, -5), IndexError, "^Index out of bounds!$"),
    ((0, 0, 0), IndexError, "^Too many indices for array!$"), ((0, object()), IndexError, "^Unsupported index type!$"),
    ((Ellipsis, Ellipsis), IndexError, "^Index arguments can only contain one ellipsis!$"),
    ((0, 1.0), IndexError, "^Unsupported index type!$"), (slice(None, None, 0), ValueError, "slice step cannot be zero"),
    (2**70, RuntimeError, "Unable to cast"), ((0, slice(None, None, 0)), ValueError, "^slice step cannot be zero$"),
    (slice(0, 1.5), TypeError, "^slice indices must be integers or None or have an __index__ method$"),
    ((Ellipsis, slice("a")), TypeError, "^slice indices must be integers or None"),
])
def test_index_errors(key, error, message):
    a = tv.TavrelRef(np.zeros((3, 4)))[0]
    with pytest.raises(error, match=message):
        a[key]


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


SLICE_BOUNDS = [None, 0, 2, -1, -7, 9, 2**63 - 1, -2**63, 2**70, -2**70, np.int64(-2), Index(3)]
SLICE_STEPS = [None, 1, -1, 3, -2, 2**63 - 1, -2**63 + 1, -2**63, 2**70, -2**70, np.uint8(2), Index(-1)]


@pytest.mark.parametrize("extent", [0, 1, 5])
def test_slices_resolve_as_python_resolves_them(extent):
    """Bounds beyond the axis and beyond 64 bits clip, and steps clamp, as slice.indices does."""
    x = np.arange(extent)
    arrays = [tv.Tavrel([extent], tv.int64), tv.SOArrayRef([x[::-1].copy()])[0, ::-1]]
    arrays[0][...] = x
    for start, stop, step in itertools.product(SLICE_BOUNDS, SLICE_BOUNDS, SLICE_STEPS):
        key = slice(start, stop, step)
        want = list(range(extent)[key])
        assert x[key].tolist() == want
        for a in arrays:
            assert np.asarray(a[key]).tolist() == want, (type(a), key)
            assert np.asarray(a[key, ...]).tolist() == want, (type(a), key)


def test_zero_axis_keys():
    a = tv.Tavrel([], tv.int16)
    a.fill(7)
    assert a[()] == 7 and a[...] == 7 and a[:] == 7
    with pytest.raises(IndexError, match="Index out of bounds!"):
        a[0]
    for key in ((0,), (slice(None),), (Ellipsis, 0)):
        with pytest.raises(IndexError, match="Too many indices for array!"):
            a[key]


# An ellipsis stands for the axes the other entries leave, none included.
ELLIPSIS_KEYS = [Ellipsis, (Ellipsis,), (Ellipsis, 0), (0, Ellipsis), (Ellipsis, -1), (slice(0, 2), Ellipsis),
                 (slice(0, 2), slice(0, 3), Ellipsis), (slice(0, 2), slice(0, 3), slice(0, 4), Ellipsis),
                 (0, Ellipsis, 0), (slice(None, None, -1), Ellipsis, 1), (Ellipsis, None), (None, Ellipsis, 0),
                 (0, 1, Ellipsis, None), (Ellipsis, [1, 0]), ([0, -1], Ellipsis), (0, Ellipsis, [1, 1, 0]),
                 (Ellipsis, np.array(True)), (Ellipsis, Ellipsis), (0, Ellipsis, Ellipsis)]


def zero_axis_forms(value):
    """0-axis arrays of either layout: an Owner, and a View of one gathered element."""
    out = []
    for layout, owner_cls, ref_cls in (("tavrel", tv.Tavrel, tv.TavrelRef), ("soarray", tv.SOArray, tv.SOArrayRef)):
        o = owner_cls([], tv.float64)
        o.fill(value)
        out += [(f"{layout}-owner", o, np.array(value)),
                (f"{layout}-gathered-element", ref_cls([np.array([value])]).squeeze(), np.array(value))]
    return out


@pytest.mark.parametrize("shape", [(), (4,), (3, 4)], ids=str)
def test_ellipsis_keys_like_numpy(shape):
    x = sample(np.float64, shape, 26)
    for label, a, expected in zero_axis_forms(float(x)) if shape == () else forms(x):
        current = expected.copy()  # what a holds as the keys write into it
        for key in ELLIPSIS_KEYS:
            where = f"{label} {current.shape} {key!r}"
            want, ok = numpy_key_ok(current.copy(), key)
            if not ok:
                with pytest.raises(IndexError):
                    a[key]
                with pytest.raises(IndexError):
                    a[key] = 1.5
                continue
            got = a[key]
            if np.ndim(want) == 0:
                assert got == want and type(got) is float, where
            else:
                np.testing.assert_array_equal(np.asarray(got), want, strict=True, err_msg=where)
            values = np.arange(np.size(want), dtype=np.float64).reshape(np.shape(want)) - 2.5
            for value in (9.5, values):
                current[key] = value
                a[key] = value
                np.testing.assert_array_equal(np.asarray(a), current, strict=True, err_msg=where)


def test_booleans_are_integers():
    a = tv.TavrelRef(np.arange(6).reshape(2, 3))[0]
    np.testing.assert_array_equal(np.asarray(a[True]), [3, 4, 5])
    assert a[True, False] == 3


def test_scalar_reads_keep_their_type():
    c = tv.Tavrel([2], tv.char)
    c[0] = "é"
    i = tv.TavrelRef(np.array([-23], np.int8))
    assert c[0] == "é" and i[0, 0] == -23
    f = tv.TavrelRef(np.array([0.1], np.float32))[0, 0]
    assert type(f) is float and f == float(np.float32(0.1))
    z = tv.Tavrel([1], tv.complex256)
    z.fill(1 + 2j)
    assert z[0] == 1 + 2j
    v = tv.Tavrel([1], tv.vdouble3)
    v.fill(tv.Double3(1, 2, 3))
    got = v[0]
    got.x = 10
    assert v[0].x == 1


@pytest.mark.parametrize("key", [0, slice(1, 3), (slice(None), 2), (Ellipsis, slice(None, None, -2)), (), (1, 1)],
                         ids=repr)
def test_setitem_like_numpy(key):
    x = sample(np.float64, (4, 5), 22)
    for label, a, expected in forms(x):
        want = expected.copy()
        try:
            want[key] = 9.5
        except IndexError:
            continue
        a[key] = 9.5
        np.testing.assert_array_equal(np.asarray(a), want, err_msg=label)
        value = sample(np.int16, np.shape(want[key])[-1:], 23)
        want[key] = value
        a[key] = value
        np.testing.assert_array_equal(np.asarray(a), want, err_msg=label + " ndarray")


@pytest.mark.parametrize("lead", [(1,), (1, 1)], ids=str)
def test_setitem_source_may_carry_leading_unit_axes(lead):
    x = sample(np.float64, (3, 4), 24)
    for label, a, expected in forms(x):
        value = sample(np.int32, lead + expected.shape, 25)
        ref_cls = tv.TavrelRef if label.startswith("tavrel") else tv.SOArrayRef
        # A Ref of value has a leading indirect axis of extent 1 as well.
        for source in (value, value[..., ::-1, :], ref_cls(value.reshape(lead[1:] + expected.shape))):
            want = expected.copy()
            want[...] = np.asarray(source)
            a[...] = source
            np.testing.assert_array_equal(np.asarray(a), want, err_msg=label)
    with pytest.raises(ValueError, match=r"could not broadcast input array from shape \(2,1,4\) into shape \(4,\)"):
        tv.TavrelRef(x)[0, 0] = np.zeros((2, 1, 4))
    with pytest.raises(ValueError, match="non-broadcastable output operand"):
        view = tv.TavrelRef(x)[0]
        view += np.zeros((1, 3, 4))


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_setitem_from_a_column_of_the_same_ref(cls):
    nd = np.arange(3.0)
    r = cls(nd)
    r[0] = r[:, :1]
    want = np.arange(3.0)[None]
    want[0] = want[:, :1]
    np.testing.assert_array_equal(np.asarray(r), want)


def test_setitem_from_arrays_of_either_layout():
    t = tv.Tavrel([3, 4], tv.float64)
    t.fill(0)
    src = tv.TavrelRef([np.full(4, 1.0), np.full(4, 2.0), np.full(4, 3.0)])
    t[...] = src
    np.testing.assert_array_equal(np.asarray(t), np.asarray(src))
    t[0] = src[2]
    t[1:] = t.view()[:2]
    np.testing.assert_array_equal(np.asarray(t)[:, 0], [3, 3, 2])
    other = tv.SOArrayRef([np.arange(4.0), np.arange(4.0) + 10])
    t[1:] = other[:, ::-1]
    t[0] = np.float32(0.5)
    np.testing.assert_array_equal(np.asarray(t), [[0.5] * 4, [3, 2, 1, 0], [13, 12, 11, 10]])
    with pytest.raises(TypeError, match="Unrecognized type for assignment!"):
        t[0] = object()
    with pytest.raises(ValueError, match="could not broadcast input array from shape"):
        t[0] = np.zeros(3)


def test_setitem_overlapping_gathered_ref():
    blocks = [np.full(3, float(i)) for i in range(4)]
    r = tv.TavrelRef(blocks)
    r[1:] = r[:-1]
    np.testing.assert_array_equal(np.stack(blocks)[:, 0], [0, 0, 1, 2])


def test_setitem_reports_the_real_cause():
    u = tv.Tavrel([2], tv.uint8)
    with pytest.raises(OverflowError, match="out of bounds for uint8"):
        u[0] = 300
    frozen = tv.TavrelRef(np.frombuffer(bytes(2), np.uint8))
    with pytest.raises(ValueError, match="assignment destination is read-only"):
        frozen[0, 0] = 1
    c = tv.Tavrel([2], tv.char)
    c[0] = "x"
    assert c[0] == "x"
    for value in ("ab", "", 2**70):
        with pytest.raises(TypeError, match="^Unrecognized type for assignment!$"):
            c[0] = value


SEQUENCE_WRITES = [
    ((0,), [1.5, 2, 3, 4]),  # cast to the target's type, as NumPy casts a sequence into it
    ((1,), (7,)),
    ((slice(None),), [[1], [2]]),
    ((0, 0), [1]),  # a sequence for one element
    ((Ellipsis, 0), [3]),
    ((slice(None),), [[[1, 2, 3, 4]]]),  # more axes than the target
    ((0,), [1, 300, 2, 3]),
    ((0,), [-1, 0, 0, 0]),
    ((0,), [np.int64(300), 2, 3, 4]),  # NumPy scalars inside a sequence cast unsafely
    ((0,), [2**70, 1, 1, 1]),
    ((0,), ["1", "2", "3", "4"]),
    ((0,), [None, 1, 1, 1]),
    ((slice(None),), [[1, 2], [3]]),  # ragged
    ((slice(None),), []),
    ((slice(None),), [np.arange(4), np.ones(4)]),
    (([0, 1, 0],), [[4, 5, 6, 7]]),  # advanced keys broadcast the converted value
    ((np.array([[True, False, True, False], [False, True, False, True]]),), (9, 8, 7, 6)),
]


@pytest.mark.parametrize("dtype", [np.bool_, np.uint8, np.int32, np.float32, np.complex128], ids=str)
@pytest.mark.parametrize("key,value", SEQUENCE_WRITES, ids=lambda v: repr(v)[:40])
def test_setitem_of_lists_and_tuples_as_numpy(key, value, dtype):
    nd = np.arange(8).reshape(2, 4).astype(dtype)
    for cls in (tv.TavrelRef, tv.SOArrayRef):
        frames = [row.copy() for row in nd]
        a = cls(frames)
        want = nd.copy()
        if np.ndim(nd[key]) == 0:
            # A sequence for one element: NumPy raises TypeError or ValueError by element type, and stores the
            # truth value of the whole sequence ([0] too) into a boolean; we refuse it alike for every type.
            with pytest.raises(ValueError, match="setting an array element with a sequence"):
                a[key] = value
            continue
        try:
            with np.errstate(all="ignore"):
                want[key] = value
        except (TypeError, ValueError, OverflowError) as error:
            with pytest.raises(type(error)):
                a[key] = value
            np.testing.assert_array_equal(np.stack(frames), nd)
            continue
        a[key] = value
        np.testing.assert_array_equal(np.stack(frames), want, strict=True)


def test_sequences_into_characters_and_vectors_are_refused():
    for dtype, value in ((tv.char, ["a", "b"]), (tv.vfloat2, [(1.0, 2.0), (3.0, 4.0)])):
        a = tv.Tavrel([2], dtype)
        with pytest.raises(TypeError, match="^Unrecognized type for assignment!$"):
            a[...] = value


def test_views_keep_the_indexed_object_alive():
    def make():
        return tv.TavrelRef([np.arange(5.0), np.arange(5.0) + 5])[:, 1:][1]

    v = make()
    gc.collect()
    junk = [np.full(5, -1.0) for _ in range(200)]
    np.testing.assert_array_equal(np.asarray(v), [6, 7, 8, 9])
    del junk


def test_views_share_memory_and_flags():
    nd = np.zeros((2, 3))
    frozen = nd.copy()
    frozen.flags.writeable = False
    v = tv.TavrelRef(nd)[0, 1]
    nd[1, 2] = 5
    assert v[2] == 5 and repr(v).startswith("TavrelView(")
    with pytest.raises(ValueError, match="read-only"):
        tv.TavrelRef(frozen)[0, 1].fill(1)
