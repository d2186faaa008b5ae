"""Reductions over axes (sum, mean, min, max with axis, keepdims, dtype and out)
and NumPy's reduction functions, compared with NumPy on the same data: for a
gathered Ref, numpy.stack of its frames."""

import math
import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_OF, NUMPY_OF, forms, owner, sample

NAMES = ["sum", "mean", "max", "min"]
AXES = [None, 0, -1, (0, 1), (-1, 0), (0, 2), (1, 2), ()]


def numpy_result(x, name, **kwargs):
    with warnings.catch_warnings(), np.errstate(all="ignore"):
        warnings.simplefilter("ignore")
        return getattr(x, name)(**kwargs)


def assert_matches(got, want, bound=None):
    """A Python scalar where NumPy gives a scalar, else an array of NumPy's dtype, shape and values:
    equal, or within rounding of the sums of magnitudes `bound` when given."""
    want = np.asarray(want)
    if want.ndim == 0 and not isinstance(got, tv.Tavrel | tv.SOArray):
        assert type(got) is {"b": bool, "u": int, "i": int, "f": float, "c": complex}[want.dtype.kind]
        got = np.asarray(got, want.dtype)
    else:
        assert isinstance(got, tv.Tavrel | tv.SOArray)
        got = np.asarray(got)
    assert got.dtype == want.dtype and got.shape == want.shape
    if bound is None:
        np.testing.assert_array_equal(got, want)
    else:
        eps = np.finfo(want.dtype).eps
        wide = np.complex128 if want.dtype.kind == "c" else np.float64
        assert np.all(np.abs(got.astype(wide) - want) <= 8 * eps * np.asarray(bound)), (got, want)


def valid(axis, ndim):
    axes = () if axis is None else axis if isinstance(axis, tuple) else (axis,)
    return all(-ndim <= k < ndim for k in axes)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.complex64, np.int16, np.uint8, np.bool_],
                         ids=lambda t: t.__name__)
def test_axis_keepdims_table_on_every_form(name, dtype):
    x = sample(dtype, (4, 5, 6), 21)
    for label, a, expected in forms(x):
        for axis in AXES:
            if not valid(axis, expected.ndim):
                continue
            for keepdims in (False, True):
                want = numpy_result(expected, name, axis=axis, keepdims=keepdims)
                got = getattr(a, name)(axis=axis, keepdims=keepdims)
                # NumPy reorders negative and transposed strides into memory
                # order; there float sums agree within rounding, elsewhere exactly.
                reordered = any(word in label for word in ("reversed", "strided", "transposed"))
                bound = None
                if reordered and expected.dtype.kind in "fc" and name in ("sum", "mean"):
                    bound = numpy_result(np.abs(expected).astype(np.float64), name, axis=axis, keepdims=keepdims)
                assert_matches(got, want, bound)


def test_positional_arguments_and_numpy_scalars_as_axes():
    x = sample(np.int32, (3, 4, 5), 2)
    r = tv.SOArrayRef(x)
    assert_matches(r.sum((np.int64(1), -1), tv.float64, None, True), x[None].sum((1, -1), np.float64, None, True))
    assert_matches(r.max(np.int8(2)), x[None].max(2))
    assert_matches(r.mean(3, None, None, 1), x[None].mean(3, keepdims=True))


@pytest.fixture
def gathered():
    frames = [sample(np.int16, (4, 5), 3) + i for i in range(3)]
    return tv.TavrelRef([f.copy() for f in frames]), np.stack(frames)


@pytest.mark.parametrize("dtype", [tv.float32, tv.float64, tv.int8, tv.uint64, tv.bool, tv.complex64], ids=str)
@pytest.mark.parametrize("name", ["sum", "mean"])
def test_dtype_table(gathered, name, dtype):
    r, stacked = gathered
    for axis in (0, (1, 2), None):
        want = numpy_result(stacked, name, axis=axis, dtype=NUMPY_OF[dtype])
        got = getattr(r, name)(axis=axis, dtype=dtype)
        if axis is None:
            assert got == want.item()
        else:
            assert_matches(got, want)


# Output types by reduction: max and min only into types that hold the values
# (NumPy's result for a narrower output depends on its buffering).
OUT_TYPES = {
    "sum": [np.float32, np.float64, np.int64, np.int8, np.uint8, np.bool_],
    "mean": [np.float32, np.float64, np.int64, np.int8, np.bool_],
    "max": [np.float32, np.float64, np.int64, np.int16],
    "min": [np.float32, np.float64, np.int64, np.int16],
}


@pytest.mark.parametrize("name", NAMES)
def test_out_table(gathered, name):
    r, stacked = gathered
    for out_type in OUT_TYPES[name]:
        for axis, keepdims in ((0, False), ((1, 2), False), (-1, True), (None, False), (None, True)):
            shape = numpy_result(stacked, "sum", axis=axis, keepdims=keepdims).shape
            ours, theirs = np.zeros(shape, out_type), np.zeros(shape, out_type)
            assert getattr(r, name)(axis=axis, out=ours, keepdims=keepdims) is ours
            numpy_result(stacked, name, axis=axis, out=theirs, keepdims=keepdims)
            np.testing.assert_array_equal(ours, theirs, strict=True)


def test_out_arrays_of_the_module(gathered):
    r, stacked = gathered
    for out in (tv.Tavrel([4, 5], tv.float64), tv.SOArray([4, 5], tv.float32)[::-1],
                tv.SOArrayRef([np.zeros(5) for _ in range(4)])):
        assert r.mean(axis=0, out=out) is out
        np.testing.assert_array_equal(np.asarray(out), stacked.mean(axis=0).astype(np.asarray(out).dtype))
    columns = [np.zeros(5, np.int64) for _ in range(3)]
    out = tv.TavrelRef(columns)
    assert r.sum(axis=1, out=out) is out
    np.testing.assert_array_equal(np.stack(columns), stacked.sum(axis=1))


def test_out_overlapping_the_operand():
    x = sample(np.float64, (3, 4), 5)
    ours, theirs = x.copy(), x.copy()
    tv.TavrelRef(ours)[0].sum(axis=0, out=ours[0])
    np.sum(theirs, axis=0, out=theirs[0])
    np.testing.assert_array_equal(ours, theirs)


def numpy_error(call):
    with pytest.raises(Exception) as info:
        call()
    return info.value


@pytest.mark.parametrize("kwargs", [
    {"axis": 3}, {"axis": -4}, {"axis": (0, 5)},
    {"axis": (0, 0)}, {"axis": (1, -2)}, {"axis": [0]}, {"axis": 1.0}, {"axis": True},
    {"axis": 0, "out": np.empty(4)}, {"axis": 0, "out": np.empty((4, 5, 1))}, {"axis": 0, "out": np.empty((1, 5))},
    {"axis": 0, "out": np.empty((4, 6))}, {"axis": 0, "keepdims": True, "out": np.empty((4, 5))},
    {"axis": 0, "keepdims": True, "out": np.empty((3, 4, 5))}, {"axis": (1, 2), "out": np.empty((1,))},
    {"axis": None, "out": np.empty(1)}, {"axis": 0, "out": [0.0] * 5},
], ids=repr)
@pytest.mark.parametrize("name", ["sum", "max"])
def test_errors_are_numpys(gathered, name, kwargs):
    r, stacked = gathered
    want = numpy_error(lambda: getattr(stacked, name)(**kwargs))
    got = numpy_error(lambda: getattr(r, name)(**kwargs))
    assert type(got) is type(want) and str(got) == str(want)
    if isinstance(want, np.exceptions.AxisError):
        assert isinstance(got, ValueError) and isinstance(got, IndexError)


def test_read_only_out_and_refused_arguments(gathered):
    r, _ = gathered
    read_only = np.zeros((4, 5))
    read_only.flags.writeable = False
    with pytest.raises(ValueError, match="^output array is read-only$"):
        r.sum(axis=0, out=read_only)
    with pytest.raises(ValueError, match="^output array is read-only$"):
        r.sum(axis=0, out=tv.TavrelRef(np.zeros((4, 5)), read_only=True)[0])
    for call in (lambda: r.mean(where=[True] * 5), lambda: r.sum(dtype=np.longdouble), lambda: r.min(colour=1),
                 lambda: r.mean(initial=1), lambda: r.max(initial=[1])):
        with pytest.raises(TypeError):
            call()
    assert r.sum(where=True) == int(np.asarray(r).sum())


@pytest.mark.parametrize("name", ["sum", "max", "min"])
def test_initial(gathered, name):
    r, stacked = gathered
    for initial in (None, 5, -1000, 2.5):
        for axis in (0, (1, 2), None):
            assert_matches(getattr(r, name)(axis=axis, initial=initial),
                           numpy_result(stacked, name, axis=axis, initial=initial))
    empty = np.zeros((0, 3), np.float32)
    assert_matches(getattr(tv.TavrelRef(empty)[0], name)(axis=0, initial=7), getattr(empty, name)(axis=0, initial=7))
    with pytest.raises(OverflowError):
        getattr(tv.TavrelRef(np.ones(3, np.uint8)), name)(initial=-1)


@pytest.mark.parametrize("name", NAMES)
def test_empty_axes(name):
    for shape in ((0, 3), (3, 0), (0, 0)):
        x = np.zeros(shape)
        a = tv.SOArray(list(shape), tv.float64)
        for axis in (0, 1, None, ()):
            try:
                want = numpy_result(x, name, axis=axis)
            except ValueError as error:
                with pytest.raises(ValueError, match=f"^{error}$"):
                    getattr(a, name)(axis=axis)
                continue
            got = getattr(a, name)(axis=axis)
            if np.ndim(want) == 0:
                assert math.isnan(got) if name == "mean" else got == want
            else:
                assert_matches(got, want)
    empty_complex = owner(tv.Tavrel, np.zeros((0, 2), np.complex128))
    got = empty_complex.mean(axis=0)
    assert np.asarray(got).dtype == np.complex128 and np.isnan(np.asarray(got).real).all() and np.isnan(np.asarray(got).imag).all()
    assert all(math.isnan(part) for part in (empty_complex.mean().real, empty_complex.mean().imag))


@pytest.mark.parametrize("function", [np.sum, np.mean, np.max, np.min, np.amax, np.amin], ids=lambda f: f.__name__)
def test_numpy_reduction_functions_on_every_form(function):
    x = sample(np.float64, (3, 4), 8)
    for label, a, expected in forms(x):
        assert_matches(function(a), function(expected))
        assert_matches(function(a, axis=-1, keepdims=True), function(expected, axis=-1, keepdims=True))
        ours, theirs = np.zeros(expected.shape[1:]), np.zeros(expected.shape[1:])
        assert function(a, axis=0, out=ours) is ours
        function(expected, axis=0, out=theirs)
        np.testing.assert_array_equal(ours, theirs)


def test_values_with_nan_and_complex_order():
    x = sample(np.float32, (5, 6), 4)
    x[1, 2] = np.nan
    x[3, 0] = np.nan
    r = tv.TavrelRef([x.copy(), x[::-1].copy()])
    stacked = np.stack([x, x[::-1]])
    for name in ("max", "min"):
        for axis in (0, 1, 2, (0, 2)):
            assert_matches(getattr(r, name)(axis=axis), getattr(stacked, name)(axis=axis))
    c = sample(np.complex128, (4, 6), 9)
    c[2, 3] = complex(np.nan, 1)
    a = owner(tv.Tavrel, c)
    for name in NAMES:
        for axis in (0, 1):
            assert_matches(getattr(a, name)(axis=axis), numpy_result(c, name, axis=axis))


@pytest.mark.parametrize("dtype", [np.float32, np.float64], ids=lambda t: t.__name__)
def test_extremes_along_frames_keep_numpys_bits(dtype):
    """Max and min over gathered frames, element by element: the first NaN met stays (its sign and payload
    too), a NaN reaching a number replaces it, and signed zeros tie as NumPy keeps them. Rows longer than an
    accumulator tile with a ragged tail; compared as bits."""
    n = 5003
    specials = np.array([np.nan, -np.nan, 0.0, -0.0, np.inf, -np.inf, 1.0, -1.0], dtype)
    frames = [np.random.default_rng(60 + i).choice(specials, n).astype(dtype) for i in range(7)]
    frames[3][[17, 4100, n - 1]] = np.nan
    stacked = np.stack(frames)
    bits = np.uint32 if dtype == np.float32 else np.uint64
    for cls in (tv.TavrelRef, tv.SOArrayRef):
        for name in ("max", "min"):
            for axis in (0, (0,)):
                got = np.asarray(getattr(cls(frames), name)(axis=axis))
                want = getattr(stacked, name)(axis=axis)
                np.testing.assert_array_equal(got.view(bits), want.view(bits), err_msg=f"{cls.__name__} {name}")


@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.int16], ids=lambda t: t.__name__)
def test_long_rows_match_numpy(dtype):
    # Rows longer than the accumulator tiles, with outer and middle axes reduced.
    frames = [sample(dtype, (3, 7, 1500), 30 + i) for i in range(4)]
    if np.dtype(dtype).kind == "f":
        frames[2][1, 3, 1400] = np.nan
    stacked = np.stack(frames)
    r = tv.SOArrayRef(frames)
    for name in NAMES:
        for axis in (0, 2, (0, 2), (0, 1, 2)):
            assert_matches(getattr(r, name)(axis=axis), numpy_result(stacked, name, axis=axis))
    ours, theirs = np.zeros((3, 7, 1500)), np.zeros((3, 7, 1500))
    r.mean(axis=0, out=ours)
    stacked.mean(axis=0, out=theirs)
    np.testing.assert_array_equal(ours, theirs)


@pytest.mark.parametrize("ref_cls", [tv.TavrelRef, tv.SOArrayRef])
@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.complex64, np.complex128, np.clongdouble])
def test_reducing_every_axis_of_empty_blocks(ref_cls, dtype):
    """A gathered array whose blocks are empty once divided by zero in the block-wise sum."""
    blocks = [np.zeros(5, dtype)] * 4
    a, x = ref_cls(blocks)[:, :0], np.stack(blocks)[:, :0]
    for name, kwargs in (("sum", {}), ("sum", {"axis": (0, 1)}), ("mean", {}), ("mean", {"axis": (1, 0)})):
        want = numpy_result(x, name, **kwargs)
        got = getattr(a, name)(**kwargs)
        if dtype is np.clongdouble:
            assert type(got) is np.clongdouble
        np.testing.assert_array_equal(np.asarray(got), want, err_msg=name)
