import math
import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_OF, NUMERIC, NUMPY_OF, WRAPPABLE, forms, owner, sample


def numpy_reduce(name, x):
    with warnings.catch_warnings(), np.errstate(all="ignore"):
        warnings.simplefilter("ignore")
        return getattr(x, name)()


def assert_same_scalar(got, want, tolerance_scale=0.0):
    if want.dtype == np.clongdouble:
        # A Python complex would round the extended parts, so NumPy's own scalar comes back.
        assert type(got) is np.clongdouble
        if tolerance_scale:
            assert abs(got - want[()]) <= 1e-6 * tolerance_scale
        else:
            np.testing.assert_equal(got, want[()])
        return
    assert not isinstance(got, np.generic)
    assert type(got) is {"b": bool, "u": int, "i": int, "f": float, "c": complex}[want.dtype.kind]
    if isinstance(got, (float, complex)) and tolerance_scale:
        assert abs(got - want.item()) <= 1e-6 * tolerance_scale
    else:
        np.testing.assert_equal(got, want.item() if want.dtype.kind != "c" else complex(want))


@pytest.mark.parametrize("name", ["sum", "mean", "min", "max"])
@pytest.mark.parametrize("dtype", WRAPPABLE, ids=str)
def test_reductions_on_every_layout(name, dtype):
    x = sample(NUMPY_OF[dtype], (4, 6), 11)
    for label, a, expected in forms(x):
        want = numpy_reduce(name, expected)
        scale = float(np.abs(expected).astype(np.float64).sum()) if expected.dtype.kind in "fc" else 0.0
        assert_same_scalar(getattr(a, name)(), want, scale)


@pytest.mark.parametrize("name", ["sum", "mean", "min", "max"])
@pytest.mark.parametrize("dtype", [tv.complex64, tv.complex128, tv.complex256], ids=str)
def test_complex_reductions(name, dtype):
    a = owner(tv.Tavrel, sample(NUMPY_OF[dtype], (3, 5), 12))
    x = np.asarray(a)
    got, want = getattr(a, name)(), numpy_reduce(name, x)
    assert type(got) is (np.clongdouble if dtype is tv.complex256 else complex)
    assert abs(got - want) <= 1e-5 * max(1.0, abs(want))


@pytest.mark.parametrize("dtype", [tv.float32, tv.float64], ids=str)
def test_nan_propagates_through_min_and_max(dtype):
    x = np.array([1.0, np.nan, -5.0, np.inf], NUMPY_OF[dtype])
    a = tv.TavrelRef(x)
    assert math.isnan(a.max()) and math.isnan(a.min())
    first = np.concatenate([[np.nan], np.arange(40.0)]).astype(NUMPY_OF[dtype])
    assert math.isnan(tv.TavrelRef(first).max()) and math.isnan(tv.TavrelRef([first, first]).min())
    y = np.array([1.0, -np.inf, 7.0], NUMPY_OF[dtype])
    assert tv.TavrelRef(y).max() == 7.0 and tv.TavrelRef(y).min() == -np.inf


@pytest.mark.parametrize("dtype", NUMERIC, ids=str)
def test_empty_arrays(dtype):
    a = tv.Tavrel([0, 3], dtype)
    x = np.zeros((0, 3), NUMPY_OF[dtype])
    assert_same_scalar(a.sum(), x.sum())
    assert math.isnan(abs(a.mean()))
    for name, word in (("min", "minimum"), ("max", "maximum")):
        with pytest.raises(ValueError, match=f"^zero-size array to reduction operation {word} which has no identity$"):
            getattr(a, name)()


def test_integer_sums_wrap_like_numpy():
    x = np.full(10, 2**62, np.int64)
    assert tv.TavrelRef(x).sum() == int(x.sum())
    u = np.full(4, 2**63, np.uint64)
    assert tv.TavrelRef(u).sum() == int(u.sum())


def test_float32_sum_accuracy_matches_numpy():
    x = np.random.default_rng(3).random(10**6, dtype=np.float32)
    exact = math.fsum(x.astype(np.float64))
    ours = tv.TavrelRef(x).sum()
    assert abs(ours - exact) <= max(abs(float(x.sum()) - exact) * 2, 1e-7 * exact)


def stacked_frames(dtype, count=7, shape=(37, 29), seed=5):
    """Frames whose values span many magnitudes, so that any change of summation order shows."""
    rng = np.random.default_rng(seed)
    if np.dtype(dtype).kind in "iu":
        return [rng.integers(-2**62, 2**62, shape).astype(dtype) for _ in range(count)]
    return [(rng.normal(size=shape) * 10.0 ** rng.integers(-6, 7, shape)).astype(dtype) for _ in range(count)]


def test_sums_start_from_zero_and_go_pairwise_over_the_whole_run():
    x = np.array([1e16] + [1.0] * 7 + [-1e16] + [1.0] * 7)
    assert x.sum() == 14.0
    for a in (tv.TavrelRef(x), owner(tv.Tavrel, x), tv.SOArrayRef([x[:8].copy(), x[8:].copy()])):
        assert a.sum() == 14.0
    ones = np.ones(2**24 + 10, np.float32)
    assert tv.TavrelRef(ones).sum() == 2**24 + 10 == ones.sum()


@pytest.mark.parametrize("dtype", [np.float32, np.float64], ids=lambda t: t.__name__)
@pytest.mark.parametrize("ref_cls", [tv.TavrelRef, tv.SOArrayRef], ids=lambda c: c.__name__)
def test_gathered_sums_have_the_bits_of_numpy_on_the_stack(dtype, ref_cls):
    frames = stacked_frames(dtype)
    stacked = np.stack(frames)
    r = ref_cls(frames)
    for name in ("sum", "mean"):
        assert getattr(r, name)() == getattr(stacked, name)().item()
        for axis in (0, (1, 2), 1, 2, (0, 1)):
            np.testing.assert_array_equal(np.asarray(getattr(r, name)(axis=axis)), getattr(stacked, name)(axis=axis),
                                          strict=True)
    contiguous = tv.Tavrel(list(stacked.shape), DTYPE_OF[stacked.dtype])
    contiguous[...] = stacked
    assert contiguous.sum() == stacked.sum().item() and contiguous.mean() == stacked.mean().item()


def padded_view(nd):
    """nd's values as a View that no two axes of which can be walked as one (each row and block padded), with the
    ndarray view of the same memory."""
    base = np.zeros(tuple(s + 1 for s in nd.shape[:-1]) + (2 * nd.shape[-1] + 2,), nd.dtype)
    key = tuple(slice(0, s) for s in nd.shape[:-1]) + (slice(0, 2 * nd.shape[-1], 2),)
    base[key] = nd
    return tv.TavrelRef(base.copy())[0][key], base[key]


# NumPy reduces runs into one value through buffers of 8192 values: whole rows while they fit (27 rows of 300, 8 of
# 1000), starting again at each block of a 3-d array; a row longer than a buffer is one call; cancellation (values of
# 1e8 and -1e8) makes any other grouping of the pairwise sums show.
@pytest.mark.parametrize("shape", [(100, 300), (30, 1000), (4, 50, 300), (2, 3, 4), (3, 10000), (5000, 3)], ids=str)
@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.complex64], ids=lambda t: t.__name__)
def test_sums_of_non_contiguous_views_group_runs_as_numpy(shape, dtype):
    rng = np.random.default_rng(2)
    nd = (rng.normal(0, 3, shape) + (1j * rng.normal(0, 3, shape) if dtype == np.complex64 else 0)).astype(dtype)
    nd.flat[::97] = 1e8
    nd.flat[50::97] = -1e8
    a, view = padded_view(nd)
    assert a.sum() == view.sum() and a.mean() == view.mean()
    np.testing.assert_array_equal(np.asarray(a.sum(axis=(-2, -1), keepdims=True)), view.sum(axis=(-2, -1), keepdims=True),
                                  strict=True)
    assert a.sum(dtype=tv.complex128) == view.sum(dtype=np.complex128)  # values converted in the same buffers


def test_integer_means_are_numpys():
    x = np.array([2**63 - 1, -2**63, 1])
    assert tv.TavrelRef(x).mean() == x.mean()
    frames = stacked_frames(np.int64, count=3, shape=(50, 100))
    stacked = np.stack(frames)
    r = tv.SOArrayRef(frames)
    assert r.mean() == stacked.mean()
    np.testing.assert_array_equal(np.asarray(r.mean(axis=(1, 2))), stacked.mean(axis=(1, 2)), strict=True)
    np.testing.assert_array_equal(np.asarray(r.mean(axis=0)), stacked.mean(axis=0), strict=True)


def test_complex_sums_and_means_have_numpys_bits():
    rng = np.random.default_rng(2)
    for n in (3, 64, 65, 1000):
        c = (rng.normal(size=n) + 1j * rng.normal(size=n)) * 10.0 ** rng.integers(-6, 7, n)
        for numpy_type in (np.complex64, np.complex128):
            x = c.astype(numpy_type)
            a = owner(tv.Tavrel, x)
            assert a.sum() == complex(x.sum()) and a.mean() == complex(x.mean())
    empty = tv.Tavrel([0], tv.complex128).mean()
    assert math.isnan(empty.real) and math.isnan(empty.imag)


@pytest.mark.parametrize("vector, numpy_type", [(tv.Float2, np.float32), (tv.Double3, np.float64)],
                         ids=lambda v: getattr(v, "__name__", ""))
def test_vector_sums_are_pairwise_per_component(vector, numpy_type):
    fields = "xyz"[: 2 if vector is tv.Float2 else 3]
    a = tv.Tavrel([10**6], {tv.Float2: tv.vfloat2, tv.Double3: tv.vdouble3}[vector])
    a.fill(vector(*[0.1 * (k + 1) for k in range(len(fields))]))
    exported = np.asarray(a)
    total, mean = a.sum(), a.mean()
    for field in fields:
        assert getattr(total, field) == exported[field].sum()
        assert getattr(mean, field) == exported[field].mean()
    grid = tv.Tavrel([40, 30], a.dtype)
    grid.fill(vector(*[1.0 / (k + 3) for k in range(len(fields))]))
    by_row = np.asarray(grid.sum(axis=1))
    for field in fields:
        np.testing.assert_array_equal(by_row[field], np.asarray(grid)[field].sum(axis=1))
