"""Views over an array's own elements (T, transpose, swapaxes, real, imag, reshape, ravel), compared with NumPy on
every class and layout, and computation on them (a gathered axis moved anywhere)."""

import gc

import numpy as np
import pytest

import _pytavrel as tv
from conftest import forms, sample

VIEW_CLASSES = (tv.TavrelView, tv.SOArrayView)
OWNER_CLASSES = (tv.Tavrel, tv.SOArray)

# (id, operation): each applies to a module array and to the ndarray holding the same values.
OPERATIONS = [
    ("T", lambda a: a.T),
    ("transpose", lambda a: a.transpose()),
    ("transpose-none", lambda a: a.transpose(None)),
    ("transpose-ints", lambda a: a.transpose(*range(1, a.ndim), 0)),
    ("transpose-tuple", lambda a: a.transpose(tuple(range(a.ndim))[::-1][1:] + (a.ndim - 1,))),
    ("transpose-negative", lambda a: a.transpose([-1] + list(range(a.ndim - 1)))),
    ("swapaxes", lambda a: a.swapaxes(0, -1)),
    ("reshape-flat", lambda a: a.reshape(-1)),
    ("reshape-split-last", lambda a: a.reshape(*a.shape[:-1], 2, -1)),
    ("reshape-merge-last", lambda a: a.reshape(a.shape[:-2] + (-1,))),
    ("reshape-units", lambda a: a.reshape((1,) + a.shape[:1] + (1,) + a.shape[1:] + (1,))),
    ("reshape-same", lambda a: a.reshape(a.shape)),
    ("ravel", lambda a: a.ravel()),
    ("T-reshape", lambda a: a.T.reshape(-1, a.shape[0])),
    ("T-ravel", lambda a: a.T.ravel()),
    ("real", lambda a: a.real),
    ("imag", lambda a: a.imag),
    ("T-imag-T", lambda a: a.T.imag.T),
]
# The imaginary part of a real array is new memory, in NumPy too: a View of it is not a View of the source.
NEW_MEMORY = {"imag", "T-imag-T"}


def source_forms():
    for dtype in (np.float64, np.complex64, np.int16):
        yield from forms(sample(dtype, (2, 3, 4), seed=3))


@pytest.mark.parametrize("name, operation", OPERATIONS, ids=[name for name, _ in OPERATIONS])
def test_views_equal_numpys_and_share_memory_where_numpys_do(name, operation):
    for label, a, expected in source_forms():
        label = f"{label}-{expected.dtype}"
        want = operation(expected)
        got = operation(a)
        np.testing.assert_array_equal(np.asarray(got), want, strict=True, err_msg=label)
        if got is a or (name in NEW_MEMORY and not np.iscomplexobj(expected)):
            continue  # a real array is its own real part, as in NumPy
        shares = np.shares_memory(want, expected)
        if "gathered" not in label:
            # Gathered blocks are not one ndarray: there NumPy's answer is not the guide (below).
            assert isinstance(got, VIEW_CLASSES) == shares, label
        if isinstance(got, VIEW_CLASSES):
            assert shares, label


def test_gathered_views_stay_views_unless_the_gathered_axis_merges(frames):
    for ref_cls, view_cls, owner_cls in ((tv.TavrelRef, tv.TavrelView, tv.Tavrel),
                                          (tv.SOArrayRef, tv.SOArrayView, tv.SOArray)):
        x = ref_cls(frames)
        for view in (x.T, x.transpose(1, 2, 0), x.swapaxes(0, 1), x.reshape(3, 12), x.reshape(3, 2, 6, 1),
                     x.T.reshape(2, 2, 3, 3), x[:, ::2].reshape(1, 3, 1, 2, 4)):
            assert type(view) is view_cls
        for copy in (x.reshape(-1), x.ravel(), x.reshape(9, 4), x.T.reshape(-1), x[:, ::2].reshape(3, -1, 2)):
            assert type(copy) is owner_cls
        with pytest.raises(ValueError, match="Unable to avoid creating a copy while reshaping."):
            x.reshape(-1, copy=False)
        assert type(x.reshape(3, 12, copy=True)) is owner_cls


def test_writes_through_views_reach_the_frames(frames):
    stacked = np.stack(frames)
    x = tv.TavrelRef(frames)
    x.T[1, 2] = -1
    stacked.T[1, 2] = -1
    x.swapaxes(0, 2)[3, :, 0] = np.array([7.0, 8.0, 9.0], np.float32)
    stacked.swapaxes(0, 2)[3, :, 0] = [7, 8, 9]
    x.reshape(3, 2, 6)[:, 1, ::5] += 100
    stacked.reshape(3, 2, 6)[:, 1, ::5] += 100
    np.testing.assert_array_equal(np.stack(frames), stacked)
    blocks = [sample(np.complex128, (2, 3), seed=i) for i in range(3)]
    want = np.stack(blocks)
    z = tv.SOArrayRef(blocks)
    z.imag = 7
    want.imag = 7
    z.T.real[0] = -2
    want.T.real[0] = -2
    np.testing.assert_array_equal(np.stack(blocks), want)


# Computations whose operands have the gathered axis moved behind direct ones.
COMPUTATIONS = [
    ("add-T", lambda a: a.T + a.T * 2),
    ("mixed-orders", lambda a: a.transpose(1, 2, 0) - a.copy().transpose(1, 2, 0)),
    ("sum-axis", lambda a: a.T.sum(axis=1)),
    ("sum-all", lambda a: a.transpose(2, 0, 1).sum()),
    ("mean-axes", lambda a: a.transpose(1, 0, 2).mean(axis=(0, 2))),
    ("max-last", lambda a: a.T.max(axis=-1)),
    ("argmax", lambda a: a.T.argmax(axis=2)),
    ("cumsum", lambda a: a.T.cumsum(axis=0)),
    ("std", lambda a: a.swapaxes(0, 2).std(axis=2)),
    ("index", lambda a: a.T[1:, ::-1, 0]),
    ("fancy", lambda a: a.T[[0, 3, 1]]),
    ("fancy-last", lambda a: a.T[..., [2, 0]]),
    ("mask", lambda a: a.T[a.T > 0]),
    ("astype", lambda a: a.T.astype(tv.int32) if isinstance(a, tuple(VIEW_CLASSES)) else a.T.astype(np.int32)),
    ("copy", lambda a: a.T.copy()),
    ("tolist", lambda a: np.asarray(a.T.tolist())),
    ("item", lambda a: a.T.item(3, 1, 2)),
    ("negative", lambda a: -a.T),
    ("compare", lambda a: a.T >= a.swapaxes(0, 2)),
]


@pytest.mark.parametrize("computation", [c for _, c in COMPUTATIONS], ids=[n for n, _ in COMPUTATIONS])
def test_computation_on_moved_gathered_axes_equals_numpys(computation):
    blocks = [sample(np.float32, (3, 4), seed=10 + i) for i in range(5)]
    stacked = np.stack(blocks)
    for x in (tv.TavrelRef(blocks), tv.SOArrayRef(blocks), tv.TavrelRef(blocks)[::-2, 1:, ::-1]):
        want = computation(stacked if x.shape == stacked.shape else stacked[::-2, 1:, ::-1])
        got = computation(x)
        np.testing.assert_allclose(np.asarray(got), want, rtol=1e-5, err_msg=type(x).__name__)


def test_assignment_between_moved_gathered_axes():
    blocks = [sample(np.float64, (3, 3), seed=i) for i in range(3)]
    stacked = np.stack(blocks)
    x = tv.TavrelRef(blocks)
    x[...] = x.transpose(2, 0, 1)  # overlapping source: read before written, as in NumPy
    stacked[...] = stacked.transpose(2, 0, 1)
    np.testing.assert_array_equal(np.stack(blocks), stacked)
    y = tv.SOArrayRef([b.copy() for b in blocks])
    y.T[...] = x
    np.testing.assert_array_equal(np.asarray(y), stacked.T)
    x[[0, 2]] = x.T.copy().T[[1, 0]]
    stacked[[0, 2]] = stacked.T.T[[1, 0]]
    np.testing.assert_array_equal(np.stack(blocks), stacked)


def test_repr_of_a_transposed_gathered_array(frames):
    x = tv.TavrelRef(frames).T
    owner = tv.Tavrel(list(x.shape), tv.float32)
    owner[...] = x
    assert repr(x) == repr(owner.view())


def test_numpy_functions_return_views():
    blocks = [sample(np.complex128, (2, 3), seed=i) for i in range(2)]
    z = tv.TavrelRef(blocks)
    stacked = np.stack(blocks)
    for function in (np.transpose, np.ravel, np.real, np.imag, lambda a: np.swapaxes(a, 0, 2),
                     lambda a: np.reshape(a, (2, 6)), lambda a: np.transpose(a, (1, 0, 2)),
                     lambda a: np.transpose(a, axes=(2, 0, 1)), lambda a: np.transpose(a, np.array([1, 2, 0])),
                     lambda a: np.reshape(a, shape=(2, 3, 2)), lambda a: np.reshape(a, np.array([2, 6]))):
        got, want = function(z), function(stacked)
        assert isinstance(got, (tv.TavrelView, tv.Tavrel)), got
        np.testing.assert_array_equal(np.asarray(got), want)


def test_view_of_a_temporary_keeps_its_memory():
    view = tv.TavrelRef([np.arange(6.0).reshape(2, 3) for _ in range(2)]).T.reshape(3, 2, 2)
    z = tv.Tavrel([2, 3], tv.complex128)
    z.fill(1 + 2j)
    part = z.imag
    del z
    gc.collect()
    np.testing.assert_array_equal(np.asarray(view), np.stack([np.arange(6.0).reshape(2, 3)] * 2).T.reshape(3, 2, 2))
    np.testing.assert_array_equal(np.asarray(part), np.full((2, 3), 2.0))


def test_imag_of_a_real_array_is_read_only_zeros():
    a = tv.TavrelRef(np.arange(4, dtype=np.int32))
    part = a.imag
    assert type(part) is tv.Tavrel and part.dtype == tv.int32
    np.testing.assert_array_equal(np.asarray(part), np.zeros((1, 4), np.int32))
    with pytest.raises(ValueError, match="read-only"):
        part[0] = 1
    with pytest.raises(TypeError, match="array does not have imaginary part to set"):
        a.imag = 1
    assert a.real is a


@pytest.mark.parametrize("call, error, message", [
    (lambda a: a.transpose(0, 1), ValueError, "axes don't match array"),
    (lambda a: a.transpose(0, 0, 1), ValueError, "repeated axis in transpose"),
    (lambda a: a.transpose(0, 1, 3), np.exceptions.AxisError, "axis 3 is out of bounds for array of dimension 3"),
    (lambda a: a.transpose(0, 1, 2.0), TypeError, "integer"),
    (lambda a: a.swapaxes(0, 3), np.exceptions.AxisError, "axis2: axis 3 is out of bounds"),
    (lambda a: a.swapaxes(3, 4), np.exceptions.AxisError, "axis1: axis 3 is out of bounds"),
    (lambda a: a.reshape(5), ValueError, "cannot reshape array of size 24 into shape \\(5,\\)"),
    (lambda a: a.reshape(-1, -1), ValueError, "can only specify one unknown dimension"),
    (lambda a: a.reshape(5, -1), ValueError, "cannot reshape array of size 24 into shape \\(5,newaxis\\)"),
    (lambda a: a.reshape(0, -1), ValueError, "cannot reshape array of size 24"),
    (lambda a: a.reshape((1,) * 11 + (24,)), ValueError, "at most 10 axes"),
    (lambda a: a.reshape(2**62, 2**62), ValueError, "cannot reshape array of size 24"),
    (lambda a: a.reshape("24"), TypeError, "integer"),
    (lambda a: a.reshape(24, order="F"), ValueError, "no Fortran order"),
    (lambda a: a.ravel("K") if not a.is_contiguous else a.ravel("F"), ValueError, "no Fortran order"),
])
def test_argument_errors_are_numpys(call, error, message):
    for _, a, expected in forms(sample(np.float64, (2, 3, 4))):
        if a.shape != (2, 3, 4):
            continue
        with pytest.raises(error, match=message):
            call(a)


@pytest.mark.filterwarnings("error::pytest.PytestUnraisableExceptionWarning")  # np.real's fallback leaves no error behind
def test_complex256_parts_are_refused_clearly():
    z = tv.Tavrel([2], tv.complex256)
    z.fill(0)
    with pytest.raises(TypeError, match="extended-precision"):
        z.real
    np.testing.assert_array_equal(np.real(z), np.zeros(2, np.longdouble))


def test_empty_and_zero_axis_arrays():
    for a, expected in ((tv.Tavrel([0, 3], tv.float32), np.zeros((0, 3), np.float32)),
                        (tv.TavrelRef([np.zeros((0, 2))] * 3), np.zeros((3, 0, 2))),
                        (tv.SOArray([], tv.int8), np.zeros((), np.int8))):
        a.fill(0)
        for op in (lambda v: v.T, lambda v: v.reshape(-1), lambda v: v.ravel(), lambda v: v.reshape(1, 1, *v.shape)):
            got, want = op(a), op(expected)
            assert got.shape == want.shape
            np.testing.assert_array_equal(np.asarray(got), want)


def test_reductions_over_permuted_axes_sum_in_memory_order():
    # Summed in the View's axis order, the long axis would be added one value at a time (far off in float32);
    # NumPy's iterator, and so the library, sums pairwise along the axis that steps least.
    frame = np.full((2, 1_000_000), 0.1, np.float32)
    x, stacked = tv.TavrelRef([frame, frame]), np.stack([frame, frame])
    for name, reduce in [("sum", lambda a: a.sum()), ("sum-axis", lambda a: a.sum(axis=0)),
                         ("mean-axes", lambda a: a.mean(axis=(0, 2))), ("std", lambda a: a.std(axis=0))]:
        for permute in (lambda a: a.T, lambda a: a.transpose(2, 0, 1), lambda a: a.swapaxes(1, 2)):
            np.testing.assert_allclose(np.asarray(reduce(permute(x))), reduce(permute(stacked)), rtol=1e-6,
                                       atol=1e-7, err_msg=name)
