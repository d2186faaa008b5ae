"""NumPy's functions that answer with a view of their argument give Views of the same memory: compared with NumPy
on every class and layout, with writes through the results landing where NumPy's land, and read-only where NumPy's
are read-only."""

import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import forms, sample

VIEW_CLASSES = (tv.TavrelView, tv.SOArrayView)
sliding_window_view = np.lib.stride_tricks.sliding_window_view

def zero_axes(a):
    """The first element of a as an array of no axes (a View of it)."""
    return a[(slice(0, 1),) * a.ndim].squeeze()


# (id, function): each applies to an array of at least two axes, of the module or an ndarray.
FUNCTIONS = [
    ("moveaxis", lambda a: np.moveaxis(a, 0, -1)),
    ("moveaxis-several", lambda a: np.moveaxis(a, [0, 1], [-1, 0])),
    ("rollaxis", lambda a: np.rollaxis(a, -1)),
    ("rollaxis-start", lambda a: np.rollaxis(a, 0, a.ndim)),
    ("rollaxis-same", lambda a: np.rollaxis(a, 1, 1)),
    ("flip", lambda a: np.flip(a)),
    ("flip-axis", lambda a: np.flip(a, axis=(0, -1))),
    ("fliplr", np.fliplr),
    ("flipud", np.flipud),
    ("rot90", lambda a: np.rot90(a)),
    ("rot90-2", lambda a: np.rot90(a, 2, axes=(1, 0))),
    ("rot90-3", lambda a: np.rot90(a, -1, axes=(0, -1))),
    ("rot90-0", lambda a: np.rot90(a, 4)),
    ("expand_dims", lambda a: np.expand_dims(a, (0, -1))),
    ("squeeze", lambda a: np.squeeze(np.expand_dims(a, (0, 2)))),
    ("squeeze-axis", lambda a: np.squeeze(np.expand_dims(a, (0, 2)), axis=2)),
    ("squeeze-method-axis", lambda a: np.expand_dims(a, 1).squeeze(axis=(1,))),
    ("atleast_3d", np.atleast_3d),
    ("atleast_2d-several", lambda a: np.atleast_2d(zero_axes(a), a[0], a)),
    ("atleast_3d-several", lambda a: np.atleast_3d(zero_axes(a), a[0], a[..., 0, :])),
    ("atleast_1d-scalar-view", lambda a: np.atleast_1d(zero_axes(a))),
    ("split", lambda a: np.split(a, [1, -1, 10], axis=-1)),
    ("array_split", lambda a: np.array_split(a, 3, axis=1)),
    ("hsplit", lambda a: np.hsplit(a, [1])),
    ("vsplit", lambda a: np.vsplit(a, [1])),
    ("unstack", lambda a: np.unstack(a, axis=1)),
    ("matrix_transpose", np.matrix_transpose),
    ("diagonal", np.diagonal),
    ("diagonal-offset", lambda a: np.diagonal(a, 1, -1, 0)),
    ("diagonal-negative-offset", lambda a: a.diagonal(-1, axis1=-2, axis2=-1)),
    ("diagonal-past-end", lambda a: a.diagonal(99)),
    ("diag", lambda a: np.diag(a[(0,) * (a.ndim - 2)], -1)),
    ("broadcast_to", lambda a: np.broadcast_to(a, (2,) + a.shape)),
    ("broadcast_to-unit", lambda a: np.broadcast_to(a[:, :1], a.shape[:1] + (5,) + a.shape[2:])),
    ("broadcast_arrays", lambda a: np.broadcast_arrays(a, a[:1])),
    ("sliding_window_view", lambda a: sliding_window_view(a, tuple(min(2, n) for n in a.shape))),
    ("sliding_window_view-last", lambda a: sliding_window_view(a, (2, 1), axis=(-1, -1))),
    ("sliding_window_view-first", lambda a: sliding_window_view(a, (a.shape[0],), axis=0)),
]


def pieces(result):
    return list(result) if isinstance(result, (list, tuple)) else [result]


def source_forms():
    yield from forms(sample(np.float64, (2, 3, 4), seed=5))
    yield from (item for item in forms(sample(np.int16, (3, 4), seed=6)) if item[2].ndim >= 2)


def empty_forms():
    for shape in ((0, 3), (2, 0, 3)):
        nd = np.zeros(shape)
        for cls in (tv.Tavrel, tv.SOArray):
            yield f"{cls.__name__}-{shape}", cls(list(shape), tv.DType.float64), nd


@pytest.mark.parametrize("name, function", FUNCTIONS, ids=[name for name, _ in FUNCTIONS])
def test_view_functions_give_views_where_numpy_does(name, function):
    for label, a, expected in source_forms():
        expected = expected.copy()
        want = function(expected)
        got = function(a)
        assert type(got) is type(want) or not isinstance(want, (list, tuple)), label
        assert len(pieces(got)) == len(pieces(want)), label
        for i, (g, w) in enumerate(zip(pieces(got), pieces(want))):
            assert not isinstance(g, np.ndarray), f"{label}: piece {i} is an ndarray"
            np.testing.assert_array_equal(np.asarray(g), w, strict=True, err_msg=f"{label}: piece {i}")
            # NumPy's broadcast_arrays gives writable broadcast views (writing them is deprecated); ours refuse.
            broadcast = name == "broadcast_arrays" and i == 1 and expected.shape[0] != 1
            writable = w.flags.writeable and not broadcast
            values = np.arange(w.size).reshape(w.shape).astype(w.dtype) + 100 * (i + 1)
            if not writable:
                with pytest.raises(ValueError, match="read-only"):
                    g[...] = values
                continue
            g[...] = values
            w[...] = values
        # Writes landed in the source's own memory exactly where they land in NumPy's.
        np.testing.assert_array_equal(np.asarray(a), expected, err_msg=label)


@pytest.mark.parametrize("name, function", FUNCTIONS, ids=[name for name, _ in FUNCTIONS])
def test_view_functions_of_empty_arrays(name, function):
    for label, a, expected in empty_forms():
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                want = function(expected)
        except Exception as error:
            with pytest.raises(type(error)):
                function(a)
            continue
        got = function(a)
        for g, w in zip(pieces(got), pieces(want), strict=True):
            assert isinstance(g, VIEW_CLASSES + (tv.Tavrel, tv.SOArray)), label
            assert g.shape == w.shape, label


ZERO_AXES = [
    ("expand_dims", lambda a: np.expand_dims(a, 0)),
    ("atleast_1d", np.atleast_1d),
    ("atleast_2d", np.atleast_2d),
    ("atleast_3d", np.atleast_3d),
    ("flip", np.flip),
    ("squeeze", np.squeeze),
    ("broadcast_to", lambda a: np.broadcast_to(a, (2, 3))),
    ("sliding_window_view", lambda a: sliding_window_view(a, ())),
]


@pytest.mark.parametrize("name, function", ZERO_AXES, ids=[name for name, _ in ZERO_AXES])
def test_view_functions_of_zero_axis_arrays(name, function):
    frames = [np.array(2.5), np.array(-1.0)]
    for a in (zero_axes(tv.TavrelRef(frames)[1:]), zero_axes(tv.SOArrayRef(frames)[1:])):
        want = function(frames[1].copy())
        got = function(a)
        assert isinstance(got, VIEW_CLASSES)
        np.testing.assert_array_equal(np.asarray(got), want, strict=True)
        if not isinstance(want, np.ndarray):
            continue  # NumPy's flip of no axes gives a scalar
        if want.flags.writeable:
            got[...] = 7.0
            assert frames[1] == 7.0
        else:
            with pytest.raises(ValueError, match="read-only"):
                got[...] = 7.0


# (call, error NumPy raises): each applied to an array of shape (2, 3, 4).
ERRORS = [
    (lambda a: np.moveaxis(a, 3, 0), np.exceptions.AxisError),
    (lambda a: np.moveaxis(a, [0, 1], [0]), ValueError),
    (lambda a: np.rollaxis(a, 0, 5), np.exceptions.AxisError),
    (lambda a: np.flip(a, 2**40), OverflowError),
    (lambda a: np.flip(a, 3), np.exceptions.AxisError),
    (lambda a: np.rot90(a, axes=(0, 0)), ValueError),
    (lambda a: np.expand_dims(a, 5), np.exceptions.AxisError),
    (lambda a: np.squeeze(a, 1), ValueError),
    (lambda a: np.split(a, 3), ValueError),
    (lambda a: np.array_split(a, 0), ValueError),
    (lambda a: np.diagonal(a, 0, 1, 1), ValueError),
    (lambda a: np.diagonal(a, 0, 0, 3), np.exceptions.AxisError),
    (lambda a: np.broadcast_to(a, (3, 4)), ValueError),
    (lambda a: np.broadcast_to(a, (-1, 3, 4)), ValueError),
    (lambda a: sliding_window_view(a, 5, axis=0), ValueError),
    (lambda a: sliding_window_view(a, -1, axis=0), ValueError),
    (lambda a: sliding_window_view(a, (2, 2)), ValueError),
    (lambda a: np.moveaxis(a, 0), TypeError),
]


@pytest.mark.parametrize("call, error", ERRORS)
def test_view_functions_raise_numpys_errors(call, error):
    with pytest.raises(error):
        call(np.zeros((2, 3, 4)))
    for a in (tv.Tavrel([2, 3, 4], tv.DType.float64), tv.SOArrayRef([np.zeros((3, 4))] * 2)):
        with pytest.raises(error):
            call(a)


@pytest.mark.parametrize("write", [
    lambda v: v.__setitem__(0, 1.0),
    lambda v: v.fill(1.0),
    lambda v: v.__iadd__(1.0),
    lambda v: np.add(v, 1.0, out=v),
    lambda v: np.copyto(v, 1.0),
])
@pytest.mark.parametrize("make", [
    lambda a: np.diagonal(a),
    lambda a: np.broadcast_to(a, (2, 3, 3, 3)),
    lambda a: sliding_window_view(a, 2, axis=1),
    lambda a: np.diagonal(a, axis1=0, axis2=1),  # across the gathered axis: a read-only copy
])
def test_read_only_results_refuse_every_write(make, write):
    frames = [np.arange(9.0).reshape(3, 3) + i for i in range(3)]
    a = tv.TavrelRef(frames).transpose(1, 0, 2)
    before = [f.copy() for f in frames]
    with pytest.raises(ValueError, match="read-only"):
        write(make(a))
    for f, b in zip(frames, before):
        np.testing.assert_array_equal(f, b)


def test_windows_over_frames():
    frames = [np.arange(8.0).reshape(2, 4) + 10 * i for i in range(5)]
    for cls in (tv.TavrelRef, tv.SOArrayRef):
        a = cls(frames)
        # Along a direct axis: a View; a write into a frame shows in every window holding it.
        windows = sliding_window_view(a, 3, axis=-1)
        assert isinstance(windows, VIEW_CLASSES) and windows.shape == (5, 2, 2, 3)
        frames[2][0, 2] = -1.0
        np.testing.assert_array_equal(np.asarray(windows), sliding_window_view(np.stack(frames), 3, axis=-1))
        # Along the gathered axis two axes step through one table: a read-only copy.
        across = sliding_window_view(a, 3, axis=0)
        assert isinstance(across, (tv.Tavrel, tv.SOArray))
        np.testing.assert_array_equal(np.asarray(across), sliding_window_view(np.stack(frames), 3, axis=0))
        with pytest.raises(ValueError, match="read-only"):
            across[...] = 0.0
        frames[2][0, 2] = 2.0


def test_where_and_nonzero_give_the_same_classes():
    a = tv.TavrelRef([np.array([[0, 1], [2, 0]]), np.array([[3, 0], [0, 0]])])
    by_where, by_nonzero = np.where(a), np.nonzero(a)
    assert [type(x) for x in by_where] == [type(x) for x in by_nonzero]
    for w, n, want in zip(by_where, by_nonzero, np.nonzero(np.asarray(a)), strict=True):
        np.testing.assert_array_equal(np.asarray(w), want, strict=True)
        np.testing.assert_array_equal(np.asarray(n), want, strict=True)
