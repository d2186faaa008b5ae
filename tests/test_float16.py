"""Half precision against NumPy, bit for bit: conversions of every half and of
floats chosen to sit on and beside the rounding boundaries (ties, subnormals,
overflow, NaNs with payloads), arithmetic rounded per result, sums accumulated
in float and rounded where NumPy rounds them, text, and scalars. test_kernel_variants runs this
file again on the baseline variant, so both conversions are checked."""

import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_OF, NUMERIC, NUMPY_OF, forms, owner

ALL_HALVES = np.arange(1 << 16, dtype=np.uint32).astype(np.uint16).view(np.float16)


def bits(nd):
    nd = np.ascontiguousarray(nd)
    return nd.view(f"u{nd.dtype.itemsize}") if nd.dtype.kind == "f" else nd


def numpy_astype(nd, dtype):
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return nd.astype(dtype)


def ours_astype(a, dtype):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        return np.asarray(a.astype(DTYPE_OF[np.dtype(dtype)]))


def narrowing_samples(dtype):
    """Floats of the given type on, between and beside every pair of neighbouring halves, beyond the half range,
    NaNs with random payloads of both signs (quiet and signalling), and random bit patterns."""
    rng = np.random.default_rng(3)
    finite = ALL_HALVES[np.isfinite(ALL_HALVES)].astype(np.float64)
    ordered = np.unique(finite)
    ties = (ordered[:-1] + ordered[1:]) / 2  # exact in float32 and float64
    points = np.concatenate([finite, ties, [65519.0, 65520.0, 65536.0, 1e6, 2.0**-25, 2.0**-26, 1e-30, 0.0]])
    points = np.concatenate([points, -points]).astype(dtype)
    info = np.finfo(dtype)
    near = np.concatenate([np.nextafter(points, dtype(np.inf)), np.nextafter(points, dtype(-np.inf))])
    unsigned = np.dtype(f"u{info.bits // 8}").type
    exponent = unsigned(((1 << info.nexp) - 1) << info.nmant)
    payloads = rng.integers(1, 1 << info.nmant, 4096, dtype=unsigned)
    signs = rng.integers(0, 2, 4096, dtype=unsigned) << unsigned(info.bits - 1)
    nans = (exponent | payloads | signs).view(dtype)
    noise = rng.integers(0, np.iinfo(unsigned).max, 1 << 16, dtype=unsigned, endpoint=True).view(dtype)
    return np.concatenate([points, near, nans, noise])


@pytest.mark.parametrize("target", NUMERIC, ids=str)
def test_every_half_converts_as_numpy(target):
    source = tv.TavrelRef(ALL_HALVES.copy())[0]
    for a, nd in ((source, ALL_HALVES), (source[::-1], ALL_HALVES[::-1]), (source[1::3], ALL_HALVES[1::3])):
        np.testing.assert_array_equal(bits(ours_astype(a, NUMPY_OF[target])), bits(numpy_astype(nd, NUMPY_OF[target])))


@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.clongdouble, np.complex64], ids=lambda t: t.__name__)
def test_floats_narrow_to_halves_as_numpy(dtype):
    real = narrowing_samples(np.float64 if dtype in (np.float64, np.clongdouble) else np.float32)
    values = real.astype(dtype) if dtype in (np.float32, np.float64) else numpy_astype(real, dtype)
    a = tv.TavrelRef(values.copy())[0]
    for ours, theirs in ((a, values), (a[::-1], values[::-1]), (a[2::5], values[2::5])):
        np.testing.assert_array_equal(bits(ours_astype(ours, np.float16)), bits(numpy_astype(theirs, np.float16)))


def test_integers_narrow_to_halves_as_numpy():
    for dtype in (np.int16, np.uint16, np.int32, np.uint64, np.int64):
        info = np.iinfo(dtype)
        values = np.array([v for v in (info.min, info.max, 65504, 65519, 65520, 2049, 2051, 4097, -4099, 0)
                           if info.min <= v <= info.max], dtype)
        np.testing.assert_array_equal(bits(ours_astype(tv.TavrelRef(values)[0], np.float16)),
                                      bits(numpy_astype(values, np.float16)))


HALF_OPERANDS = ALL_HALVES[np.random.default_rng(4).permutation(1 << 16)]


@pytest.mark.parametrize("symbol", ["+", "-", "*", "/", "//", "%", "**", "<", "==", ">="])
def test_each_result_is_rounded_to_a_half(symbol):
    op = {"+": np.add, "-": np.subtract, "*": np.multiply, "/": np.divide, "//": np.floor_divide, "%": np.remainder,
          "**": np.power, "<": np.less, "==": np.equal, ">=": np.greater_equal}[symbol]
    x, y = ALL_HALVES, HALF_OPERANDS
    with np.errstate(all="ignore"):
        want = op(x, y)
        want_scalar = op(x, np.float16(0.1))
        want_weak = op(x, 0.1)
    a, b = tv.TavrelRef(x.copy())[0], tv.TavrelRef(y.copy())[0]
    got = np.asarray(op(a, b))
    if symbol == "**":
        # NumPy's float32 power loop may use a vector approximation on CPUs with AVX-512; ours calls powf.
        finite = np.isfinite(want) & np.isfinite(got)
        np.testing.assert_allclose(got[finite].astype(np.float32), want[finite].astype(np.float32), rtol=1e-3)
        return
    results = ((got, want), (np.asarray(op(a, np.float16(0.1))), want_scalar), (np.asarray(op(a, 0.1)), want_weak))
    for ours, theirs in results:
        assert ours.dtype == theirs.dtype
        # Which operand's NaN an operation keeps is up to the compiler's operand order; every other bit must agree.
        nan = np.isnan(theirs) if theirs.dtype == np.float16 else np.zeros(theirs.shape, bool)
        np.testing.assert_array_equal(bits(ours)[~nan], bits(theirs)[~nan])
        assert np.isnan(ours[nan]).all()


def test_unary_operators_keep_nan_payloads():
    a = tv.TavrelRef(ALL_HALVES.copy())[0]
    for f in (np.negative, np.positive, np.absolute):
        np.testing.assert_array_equal(bits(np.asarray(f(a))), bits(f(ALL_HALVES)))


@pytest.mark.parametrize("other", NUMERIC, ids=str)
def test_promotion_with_halves_is_numpys(other):
    x = np.array([1.5, -2.0, 3.25], np.float16)
    y = np.array([1, 0, 2]).astype(NUMPY_OF[other])
    a, b = tv.TavrelRef(x)[0], tv.TavrelRef(y)[0]
    assert DTYPE_OF[np.result_type(x, y)] == (a + b).dtype == (b * a).dtype
    scalar = np.asarray(y[0]).astype(NUMPY_OF[other])[()]
    assert (a - scalar).dtype == DTYPE_OF[(x - scalar).dtype]
    for weak in (True, 3, 2.5, 1j):
        assert (a + weak).dtype == DTYPE_OF[(x + weak).dtype]


def test_python_values_become_halves_first():
    x = np.array([0.0999755859375, 1.0, 2048.0], np.float16)
    a = tv.TavrelRef(x)[0]
    np.testing.assert_array_equal(np.asarray(a == 0.1), x == 0.1)
    np.testing.assert_array_equal(bits(np.asarray(a + 0.1)), bits(x + 0.1))
    np.testing.assert_array_equal(bits(np.asarray(a + 1)), bits(x + 1))
    with np.errstate(over="ignore"):
        np.testing.assert_array_equal(np.asarray(a * 1e5), x * 1e5)
    a += 1.1
    np.testing.assert_array_equal(bits(np.asarray(a)), bits(np.array([0.0999755859375, 1.0, 2048.0], np.float16) + 1.1))


def reduced(f):
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return f()


@pytest.mark.parametrize("name", ["sum", "mean", "max", "min"])
def test_reductions_of_halves_as_numpy(name):
    rng = np.random.default_rng(7)
    long = rng.normal(0, 30, 100_003).astype(np.float16)
    ones = np.ones((4096, 3), np.float16)
    matrix = rng.normal(0, 100, (65, 129)).astype(np.float16)
    cases = [(long, None), (ones, None), (ones, 0), (ones, 1), (ones[:, :2], None), (ones[:, :2], 0),
             (matrix, 0), (matrix, 1), (matrix[::-2, 1::3], None), (matrix[::-2, 1::3], 0)]
    for nd, axis in cases:
        a = tv.TavrelRef(nd.copy())[0] if nd.flags.c_contiguous else tv.TavrelRef(nd)[0]
        want = reduced(lambda: getattr(nd, name)(axis=axis))
        if axis is None:  # a Python float holding the half
            assert getattr(a, name)() == float(want), nd.shape
            continue
        got = np.asarray(getattr(a, name)(axis=axis))
        assert got.dtype == want.dtype == np.float16, (nd.shape, axis)
        np.testing.assert_array_equal(bits(got), bits(want), err_msg=f"{nd.shape} axis={axis}")
    stacked = np.stack([long[:5000], long[5000:10000]])
    gathered = tv.TavrelRef([long[:5000].copy(), long[5000:10000].copy()])
    assert getattr(gathered, name)() == reduced(lambda: getattr(stacked, name)())


def test_sum_and_mean_arguments_as_numpy():
    rng = np.random.default_rng(8)
    nd = rng.normal(0, 50, (300, 70)).astype(np.float16)
    a = tv.TavrelRef(nd)[0]
    calls = [dict(dtype=np.float32), dict(dtype=np.float64), dict(axis=0, dtype=np.float32), dict(initial=1000.5),
             dict(axis=1, initial=-3)]
    means = [dict(dtype=np.float16), dict(dtype=np.float32), dict(axis=0), dict(axis=1, dtype=np.float16)]
    for method, kwargs in [("sum", k) for k in calls] + [("mean", k) for k in means]:
        got, want = getattr(a, method)(**kwargs), getattr(nd, method)(**kwargs)
        if "axis" in kwargs:
            assert np.asarray(got).dtype == want.dtype
            np.testing.assert_array_equal(bits(np.asarray(got)), bits(want), err_msg=f"{method} {kwargs}")
        else:
            assert got == float(want), (method, kwargs)
    for out_type in (np.float16, np.float32, np.float64):
        for method in ("sum", "mean"):
            want, got = np.zeros(70, out_type), np.zeros(70, out_type)
            getattr(nd, method)(axis=0, out=want)
            getattr(a, method)(axis=0, out=got)
            np.testing.assert_array_equal(bits(got), bits(want), err_msg=f"{method} out={out_type.__name__}")
    # A float32 sum rounded into halves.
    f32 = rng.normal(0, 50, 20_000).astype(np.float32)
    assert tv.TavrelRef(f32).sum(dtype=np.float16) == f32.sum(dtype=np.float16)


def same_as_numpy(got, want, label):
    if np.ndim(want) == 0:
        assert got == float(want) or (np.isnan(got) and np.isnan(want)), label
    else:
        assert np.asarray(got).dtype == want.dtype == np.float16, label
        np.testing.assert_array_equal(bits(np.asarray(got)), bits(want), err_msg=label)


# Products whose partial values leave the half range (or its precision) and come back: NumPy multiplies along each
# call of its loop in float and rounds once, and rounds at each step of a product along an outer axis.
@pytest.mark.parametrize("values", [[1e-4, 1e-4, 1e4, 1e4], [60000, 2, 0.5, 0.5], [300, 300, 1 / 300, 1 / 300]])
def test_half_products_round_where_numpy_rounds(values):
    nd = np.array(values, np.float16)
    a = tv.TavrelRef(nd.copy())[0]
    assert a.prod() == float(nd.prod())
    rows = np.stack([nd, nd[::-1]])
    r = tv.TavrelRef([nd.copy(), nd[::-1].copy()])
    for axis in (None, 0, 1, -1):
        same_as_numpy(reduced(lambda: r.prod(axis=axis)), reduced(lambda: rows.prod(axis=axis)), f"axis={axis}")
        same_as_numpy(reduced(lambda: np.prod(r.T, axis=axis)), reduced(lambda: np.prod(rows.T, axis=axis)), f"T {axis}")


def test_half_products_on_every_form_and_through_numpys_buffers():
    rng = np.random.default_rng(9)
    nd = rng.uniform(0.9, 1.1, (3, 40, 50)).astype(np.float16)
    for label, a, expected in forms(nd):
        for axis in (None, 0, -1, (1, 2)):
            same_as_numpy(reduced(lambda: a.prod(axis=axis)), reduced(lambda: expected.prod(axis=axis)), f"{label} {axis}")
    # Rows of 300 reduced into one value: NumPy's buffers hold 27 of them, and round between buffers only.
    rows = np.ones((100, 300), np.float16)
    rows.flat[8098:8102] = [300, 300, 1 / 300, 1 / 300]
    view = np.zeros((101, 602), np.float16)
    view[:100, :600:2] = rows
    a = tv.TavrelRef(view.copy())[0][:100, :600:2]
    assert a.prod() == float(view[:100, :600:2].prod()) == np.inf
    rows.flat[8098:8102], rows.flat[8000:8004] = 1, [300, 300, 1 / 300, 1 / 300]
    view[:100, :600:2] = rows
    assert tv.TavrelRef(view.copy())[0][:100, :600:2].prod() == float(view[:100, :600:2].prod()) == 1


@pytest.mark.parametrize("name", ["std", "var"])
def test_std_and_var_of_halves_take_numpys_half_steps(name):
    rng = np.random.default_rng(10)
    nd = rng.normal(0, 40, (30, 70)).astype(np.float16)
    a = tv.TavrelRef(nd.copy())[0]
    for kwargs in [{}, dict(axis=0), dict(axis=1, ddof=1), dict(axis=(0, 1), keepdims=True), dict(dtype=np.float32)]:
        want = getattr(nd, name)(**kwargs)
        got = getattr(a, name)(**{k: DTYPE_OF[np.dtype(v)] if k == "dtype" else v for k, v in kwargs.items()})
        if "dtype" in kwargs:
            assert got == float(want), kwargs
        else:
            same_as_numpy(got, want, str(kwargs))
    # Deviations whose squares overflow the half range.
    big = np.array([-300, 300, 0, 10], np.float16)
    same_as_numpy(getattr(tv.TavrelRef(big.copy())[0], name)(), reduced(lambda: getattr(big, name)()), "overflow")


def test_cumulative_sums_and_products_of_halves_round_each_step():
    rng = np.random.default_rng(11)
    nd = rng.uniform(0.5, 2, (4, 30, 20)).astype(np.float16)
    nd[1, 3:6, 2] = [300, 300, 1 / 300]
    for label, a, expected in forms(nd):
        for axis in (None, 0, 1, -1):
            for name in ("cumsum", "cumprod"):
                got = np.asarray(getattr(a, name)(axis=axis))
                want = reduced(lambda: getattr(expected, name)(axis=axis))
                np.testing.assert_array_equal(bits(got), bits(want), err_msg=f"{name} {label} {axis}")


def test_every_half_prints_as_numpy():
    finite = ALL_HALVES[np.isfinite(ALL_HALVES)]
    # Narrow groups of magnitudes print positionally, wide ones in scientific notation.
    groups = [finite[(np.abs(finite) >= lo) & (np.abs(finite) < lo * 1000)] for lo in (1e-4, 1e-1, 10.0, 100.0)]
    groups += [finite[np.abs(finite) < 1e-4], finite]
    for group in groups:
        for chunk in np.array_split(group, max(1, len(group) // 400)):
            a = tv.TavrelRef(chunk.copy())[0]
            text = repr(a)
            prefix, suffix = "TavrelView(", ", dtype=float16)"
            assert text.startswith(prefix) and text.endswith(suffix)
            want = np.array2string(chunk, separator=", ", prefix=" " * len(prefix), threshold=1000)
            assert text[len(prefix):-len(suffix)] == want


def test_items_scalars_and_fill():
    nd = np.array([1.5, -0.0, np.nan, 65504], np.float16)
    a = owner(tv.Tavrel, nd)
    assert type(a[0]) is float and a[0] == 1.5 and a[3] == 65504.0
    a[1] = 0.1
    assert a[1] == float(np.float16(0.1))
    a[2] = np.float16(-2.5)
    a.fill(np.float32(1 / 3))
    assert np.asarray(a).tolist() == [float(np.float16(np.float32(1 / 3)))] * 4
    with pytest.raises(OverflowError):
        tv.Tavrel([2], tv.int8).fill(np.float16(np.inf))
    signalling = np.array([0x7D01], np.uint16).view(np.float16)[0]
    b = tv.Tavrel([1], tv.float16)
    b[0] = signalling
    assert bits(np.asarray(b))[0] == 0x7D01
    assert tv.float16.dtype == np.float16
    for label, r, expected in forms(nd.reshape(2, 2)):
        assert np.asarray(r).dtype == np.float16, label
        np.testing.assert_array_equal(bits(np.asarray(r)), bits(expected), err_msg=label)
