"""Operators against NumPy: every operator, every pair of element types, every layout."""

import operator
import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import NUMERIC, NUMPY_OF, WRAPPABLE, forms, owner, sample

BINARY = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv,
          "==": operator.eq, "!=": operator.ne, "<": operator.lt, "<=": operator.le, ">": operator.gt,
          ">=": operator.ge, "&": np.logical_and, "|": np.logical_or}
INPLACE = {"+=": (operator.iadd, np.add), "-=": (operator.isub, np.subtract), "*=": (operator.imul, np.multiply),
           "/=": (operator.itruediv, np.true_divide), "&=": (operator.iand, np.bitwise_and),
           "|=": (operator.ior, np.bitwise_or)}


def ours(symbol, a, b):
    f = operator.and_ if symbol == "&" else operator.or_ if symbol == "|" else BINARY[symbol]
    return f(a, b)


def expected(symbol, x, y):
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return BINARY[symbol](x, y)


def assert_like_numpy(got, want, label):
    """Equal values and dtype; complex results within a few units in the last place, because NumPy's complex
    multiplication fuses multiply and add on processors that have FMA, which a portable build does not."""
    got, want = np.asarray(got), np.asarray(want)
    if want.dtype.kind == "c":
        assert got.dtype == want.dtype and got.shape == want.shape, label
        np.testing.assert_allclose(got, want, rtol=4 * np.finfo(want.dtype).eps, err_msg=label)
    else:
        np.testing.assert_array_equal(got, want, strict=True, err_msg=label)


def check(symbol, a, b, x, y, label=""):
    try:
        want = expected(symbol, x, y)
    except (TypeError, OverflowError, ValueError):
        with pytest.raises((ValueError, TypeError, OverflowError)):
            ours(symbol, a, b)
        return
    assert_like_numpy(ours(symbol, a, b), want, f"{label} {symbol}")


@pytest.mark.parametrize("symbol", BINARY)
@pytest.mark.parametrize("left", WRAPPABLE, ids=str)
@pytest.mark.parametrize("right", WRAPPABLE, ids=str)
def test_every_type_pair(symbol, left, right):
    x, y = sample(NUMPY_OF[left], (3, 4), 1), sample(NUMPY_OF[right], (3, 4), 2)
    y = np.where(y == 0, np.ones_like(y), y) if y.dtype != np.bool_ else y
    a = tv.TavrelRef(x.copy())[0]
    check(symbol, a, tv.TavrelRef(y.copy())[0], x, y, "array")
    check(symbol, a, y, x, y, "ndarray")


@pytest.mark.parametrize("symbol", BINARY)
@pytest.mark.parametrize("dtype", [tv.int16, tv.float32, tv.float64], ids=str)
def test_every_layout_and_broadcast(symbol, dtype):
    x = sample(NUMPY_OF[dtype], (3, 4), 3)
    for label, a, xe in forms(x):
        check(symbol, a, a, xe, xe, label)
        if xe.ndim:
            row = sample(NUMPY_OF[dtype], xe.shape[-1:], 4)
            check(symbol, a, row, xe, row, label + " row")
        if xe.ndim >= 2:
            column = sample(NUMPY_OF[dtype], xe.shape[:-1] + (1,), 5)
            check(symbol, a, column, xe, column, label + " column")


@pytest.mark.parametrize("symbol", BINARY)
@pytest.mark.parametrize("dtype", NUMERIC, ids=str)
@pytest.mark.parametrize("value", [True, 0, 3, -7, 200, 300, -129, 70000, 2**40, 2**63, -2**63, 2**64 - 1,
                                   2.5, -0.0, float("nan"), float("inf"), 1e300, 1 + 2j, complex(0, float("inf"))])
def test_python_scalars(symbol, dtype, value):
    x = sample(NUMPY_OF[dtype], (2, 3), 5)
    a = tv.Tavrel([2, 3], dtype)
    a[...] = x
    check(symbol, a, value, x, value)


@pytest.mark.parametrize("symbol", INPLACE)
@pytest.mark.parametrize("left", WRAPPABLE, ids=str)
@pytest.mark.parametrize("right", WRAPPABLE, ids=str)
def test_inplace_every_type_pair(symbol, left, right):
    ours_op, ufunc = INPLACE[symbol]
    x, y = sample(NUMPY_OF[left], (3, 4), 6), sample(NUMPY_OF[right], (4,), 7)
    y = np.where(y == 0, np.ones_like(y), y) if y.dtype != np.bool_ else y
    target = x.copy()
    a = tv.TavrelRef(target)[0]
    try:
        with np.errstate(all="ignore"):
            want = ufunc(x.copy(), y, out=x.copy(), casting="same_kind")
    except TypeError:
        before = target.copy()
        with pytest.raises((ValueError, TypeError)):
            ours_op(a, y)
        np.testing.assert_array_equal(target, before)
        return
    result = ours_op(a, y)
    assert_like_numpy(target, want, symbol)
    assert type(result) is tv.TavrelView and result is not a


@pytest.mark.parametrize("symbol", INPLACE)
@pytest.mark.parametrize("value", [1, -1, 300, 2.5, True, 1j])
@pytest.mark.parametrize("dtype", [tv.bool, tv.uint8, tv.int32, tv.float32, tv.complex128], ids=str)
def test_inplace_scalars(symbol, value, dtype):
    ours_op, ufunc = INPLACE[symbol]
    x = sample(NUMPY_OF[dtype], (5,), 8)
    a = owner(tv.Tavrel, x)
    try:
        with np.errstate(all="ignore"):
            want = ufunc(x.copy(), value, out=x.copy(), casting="same_kind")
    except (TypeError, OverflowError):
        with pytest.raises((ValueError, TypeError, OverflowError)):
            ours_op(a, value)
        np.testing.assert_array_equal(np.asarray(a), x)
        return
    np.testing.assert_array_equal(np.asarray(ours_op(a, value)), want, strict=True)


def test_inplace_with_overlapping_operand():
    nd = np.arange(10.0)
    r = tv.TavrelRef(nd)[0]
    r += r[::-1]
    np.testing.assert_array_equal(nd, np.arange(10.0) + np.arange(10.0)[::-1])
    blocks = [np.arange(4.0), np.arange(4.0) + 10, np.arange(4.0) + 20]
    g = tv.TavrelRef(blocks)
    g[1:] += g[:-1]  # row 2 adds the old row 1, as NumPy's copy-first semantics give
    np.testing.assert_array_equal(np.stack(blocks), [[0, 1, 2, 3], [10, 12, 14, 16], [30, 32, 34, 36]])


def test_inplace_identity_rules():
    a = tv.Tavrel([3], tv.int32)
    a.fill(1)
    b = a
    a += 1
    assert a is not b and b[0] == 2 and a[0] == 2
    a += 1
    assert a[0] == 3 and b[0] == 2
    nd = np.zeros(3)
    r = tv.TavrelRef(nd)
    r0 = r
    r += 1
    assert type(r) is tv.TavrelRef and r is not r0 and nd.tolist() == [1, 1, 1]
    r0 += 1
    assert np.asarray(r).tolist() == [[2, 2, 2]]
    v = tv.Tavrel([2], tv.float64)
    v.fill(0)
    w = v.view()
    w += 5
    assert type(w) is tv.TavrelView and v[0] == 5


def test_inplace_on_read_only_writes_nothing():
    raw = bytes(8 * 4)
    r = tv.TavrelRef(np.frombuffer(raw, dtype=np.float64))
    for op in (operator.iadd, operator.imul):
        with pytest.raises(ValueError, match="assignment destination is read-only"):
            op(r, 1)
    assert raw == bytes(32)


def test_inplace_keeps_shape():
    a = tv.Tavrel([2, 3], tv.float64)
    with pytest.raises(ValueError, match=r"non-broadcastable output operand with shape \(2,3\)"):
        a += np.zeros((3, 2, 3))


def test_broadcast_error_text():
    with pytest.raises(ValueError, match=r"^operands could not be broadcast together with shapes \(2,3\) \(4,\) $"):
        tv.Tavrel([2, 3]) + np.zeros(4, np.float32)


@pytest.mark.parametrize("cls,owner_cls", [(tv.TavrelRef, tv.Tavrel), (tv.SOArrayRef, tv.SOArray)])
def test_result_classes(cls, owner_cls):
    r = cls(np.arange(4.0))
    for a in (r, r.view(), r.astype(tv.float64)):
        for symbol in BINARY:
            assert type(ours(symbol, a, a)) is owner_cls


def test_operand_protocol():
    a = tv.Tavrel([3], tv.int32)
    a.fill(2)
    with pytest.raises(TypeError):
        a + a.view()
    with pytest.raises(TypeError):
        a + tv.SOArray([3], tv.int32)
    assert (a == a.view()) is False and (a != a.view()) is True
    for f in (lambda: 2 + a, lambda: 2 - a, lambda: 1 / a, lambda: True & a, lambda: -a, lambda: abs(a),
              lambda: ~a, lambda: a ** 2, lambda: a // 2, lambda: a % 2, lambda: a ^ a, lambda: a + [1, 2]):
        with pytest.raises(TypeError):
            f()
    np.testing.assert_array_equal(np.asarray(2 < a), np.asarray(a > 2))
    np.testing.assert_array_equal(np.asarray(a + None), np.asarray(a + False))
    assert type(a == None) is tv.Tavrel  # noqa: E711
    with pytest.raises(ValueError, match="Expected a character, but multi-character string found"):
        a + "ab"
    with pytest.raises(ValueError, match="Cannot convert empty string to a character"):
        a + ""
    with pytest.raises(TypeError, match="Unsupported type: float16!"):
        a + np.zeros(3, np.float16)
    nd = np.array([1, 2, 3], np.int32)
    np.testing.assert_array_equal(np.asarray(a.__rsub__(nd)), nd - 2)
    np.testing.assert_array_equal(np.asarray(a.__rlt__(nd)), nd < 2)
    assert a.__req__(1) is NotImplemented
    assert tv.Tavrel.__repr__(5) is NotImplemented


def test_char_operations():
    c = tv.Tavrel([3], tv.char)
    c[0], c[1], c[2] = "a", "b", "é"
    np.testing.assert_array_equal(np.asarray(c < "b"), [True, False, False])
    np.testing.assert_array_equal(np.asarray(c == c), [True, True, True])
    assert c.max() == "é" and c.min() == "a"
    for f in (lambda: c + c, lambda: c + 1, lambda: c & c, lambda: c.sum(), lambda: c.mean(), lambda: c < 1):
        with pytest.raises(ValueError, match="char"):
            f()


def test_vector_operations():
    v = tv.Tavrel([2], tv.vdouble3)
    v.fill(tv.Double3(1, 2, 3))
    w = v * 2
    assert w.dtype is tv.vdouble3 and (w[0].x, w[0].y, w[0].z) == (2.0, 4.0, 6.0)
    s = v + v / np.array([2.0, 4.0])
    assert (s[1].x, s[1].z) == (1.25, 3.75)
    np.testing.assert_array_equal(np.asarray(v == w), [False, False])
    np.testing.assert_array_equal(np.asarray(v != v), [False, False])
    for f in (lambda: v < v, lambda: v & v, lambda: v.max(), lambda: v + tv.Tavrel([2], tv.vfloat3), lambda: v + 1j):
        with pytest.raises(ValueError):
            f()
    total = v.sum()
    assert (total.x, total.y, total.z) == (2.0, 4.0, 6.0)
    mean = v.mean()
    assert (mean.x, mean.z) == (1.0, 3.0)


@pytest.mark.parametrize("left", NUMERIC, ids=str)
def test_promotion_matches_result_type_for_all_pairs(left):
    a = tv.TavrelRef(np.ones(2))[0].astype(left)
    for right in NUMERIC:
        b = tv.TavrelRef(np.ones(2))[0].astype(right)
        want = np.result_type(NUMPY_OF[left], NUMPY_OF[right])
        assert np.asarray(a + b).dtype == want, (left, right)
        assert np.asarray(a * b).dtype == want, (left, right)
        assert np.asarray(a < b).dtype == np.bool_
        divided = np.true_divide(np.ones(2, NUMPY_OF[left]), np.ones(2, NUMPY_OF[right]))
        assert np.asarray(a / b).dtype == divided.dtype, (left, right)
