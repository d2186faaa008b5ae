import math
import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import NUMERIC, NUMPY_OF, WRAPPABLE, forms, owner, sample


def numpy_reduce(name, x):
    with warnings.catch_warnings(), np.errstate(all="ignore"):
        warnings.simplefilter("ignore")
        return getattr(x, name)()


def assert_same_scalar(got, want, tolerance_scale=0.0):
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
    assert type(got) is complex
    assert abs(got - complex(want)) <= 1e-5 * max(1.0, abs(complex(want)))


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
