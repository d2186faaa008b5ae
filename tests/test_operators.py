"""Operators against NumPy: every operator, every pair of element types, every layout."""

import operator
import re
import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import NUMERIC, NUMPY_OF, WRAPPABLE, forms, owner, sample

BINARY = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv,
          "==": operator.eq, "!=": operator.ne, "<": operator.lt, "<=": operator.le, ">": operator.gt,
          ">=": operator.ge, "&": np.logical_and, "|": np.logical_or, "//": operator.floordiv, "%": operator.mod,
          "**": operator.pow, "^": operator.xor, "<<": operator.lshift, ">>": operator.rshift}
INPLACE = {"+=": (operator.iadd, np.add), "-=": (operator.isub, np.subtract), "*=": (operator.imul, np.multiply),
           "/=": (operator.itruediv, np.true_divide), "&=": (operator.iand, np.bitwise_and),
           "|=": (operator.ior, np.bitwise_or), "//=": (operator.ifloordiv, np.floor_divide),
           "%=": (operator.imod, np.remainder), "**=": (operator.ipow, np.power), "^=": (operator.ixor, np.bitwise_xor),
           "<<=": (operator.ilshift, np.left_shift), ">>=": (operator.irshift, np.right_shift)}


def ours(symbol, a, b):
    f = operator.and_ if symbol == "&" else operator.or_ if symbol == "|" else BINARY[symbol]
    return f(a, b)


def expected(symbol, x, y):
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return BINARY[symbol](x, y)


def assert_matches(got, want, symbol, label=""):
    """Equal values and dtype; complex results, and floating powers, within a few units in the last place: NumPy's
    complex multiplication fuses multiply and add on processors that have FMA, which a portable build does not, and
    its power loops use vector approximations where the CPU has AVX-512 (we call the C library's pow)."""
    got, want = np.asarray(got), np.asarray(want)
    if want.dtype.kind == "c" or (symbol.startswith("**") and want.dtype.kind == "f"):
        assert got.dtype == want.dtype and got.shape == want.shape, (label, symbol)
        np.testing.assert_allclose(got, want, rtol=4 * np.finfo(want.dtype).eps, atol=0, err_msg=f"{label} {symbol}")
    else:
        np.testing.assert_array_equal(got, want, strict=True, err_msg=f"{label} {symbol}")


def check(symbol, a, b, x, y, label=""):
    """Our result, after comparing it with NumPy's (None where both refuse)."""
    try:
        want = expected(symbol, x, y)
    except (TypeError, OverflowError, ValueError):
        with pytest.raises((ValueError, TypeError, OverflowError)):
            ours(symbol, a, b)
        return None
    got = ours(symbol, a, b)
    assert_matches(got, want, symbol, label)
    return got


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
@pytest.mark.parametrize("value", [True, 0, 2, 3, -7, 200, 300, -129, 70000, 2**40, 2**63, -2**63, 2**64 - 1,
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
    assert_matches(target, want, symbol)
    assert result is a


@pytest.mark.parametrize("symbol", INPLACE)
@pytest.mark.parametrize("value", [1, -1, 300, 2.5, True, 1j])
@pytest.mark.parametrize("dtype", [tv.bool, tv.uint8, tv.int32, tv.float32, tv.complex128], ids=str)
def test_inplace_scalars(symbol, value, dtype):
    ours_op, ufunc = INPLACE[symbol]
    x = sample(NUMPY_OF[dtype], (5,), 8)
    a = owner(tv.Tavrel, x)
    try:
        with np.errstate(all="ignore"):
            want = ours_op(x.copy(), value)
    except (TypeError, OverflowError, ValueError):
        with pytest.raises((ValueError, TypeError, OverflowError)):
            ours_op(a, value)
        np.testing.assert_array_equal(np.asarray(a), x)
        return
    assert_matches(ours_op(a, value), want, symbol)


def test_inplace_with_overlapping_operand():
    nd = np.arange(10.0)
    r = tv.TavrelRef(nd)[0]
    r += r[::-1]
    np.testing.assert_array_equal(nd, np.arange(10.0) + np.arange(10.0)[::-1])
    blocks = [np.arange(4.0), np.arange(4.0) + 10, np.arange(4.0) + 20]
    g = tv.TavrelRef(blocks)
    g[1:] += g[:-1]  # row 2 adds the old row 1, as NumPy's copy-first semantics give
    np.testing.assert_array_equal(np.stack(blocks), [[0, 1, 2, 3], [10, 12, 14, 16], [30, 32, 34, 36]])


def test_inplace_returns_the_object_itself():
    a = tv.Tavrel([3], tv.int32)
    a.fill(1)
    b = a
    a += 1
    a += 1
    assert a is b and b[0] == 3
    nd = np.zeros(3)
    r = tv.TavrelRef(nd)
    r0 = r
    r += 1
    r0 += 1
    assert r is r0 and nd.tolist() == [2, 2, 2]
    v = tv.Tavrel([2], tv.float64)
    v.fill(0)
    w = w0 = v.view()
    w += 5
    w **= 2
    assert w is w0 and v[0] == 25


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
            if symbol not in ("^", "<<", ">>"):
                assert type(ours(symbol, a, a)) is owner_cls
            assert type(ours(symbol, a.astype(tv.int8), a.astype(tv.int8))) is owner_cls


def test_operand_protocol():
    a = tv.Tavrel([3], tv.int32)
    a.fill(2)
    for f in (lambda: a - object(), lambda: a ** {}, lambda: object() << a):
        with pytest.raises(TypeError):
            f()
    assert a.__add__(object()) is NotImplemented and a.__ixor__(object()) is NotImplemented
    assert (a == object()) is False and (a != object()) is True
    np.testing.assert_array_equal(np.asarray(2 < a), np.asarray(a > 2))
    np.testing.assert_array_equal(np.asarray(a + None), np.asarray(a + False))
    assert type(a == None) is tv.Tavrel  # noqa: E711
    with pytest.raises(ValueError, match="Expected a character, but multi-character string found"):
        a + "ab"
    with pytest.raises(ValueError, match="Cannot convert empty string to a character"):
        a + ""
    with pytest.raises(TypeError, match="Unsupported type: float128!"):
        a + np.zeros(3, np.longdouble)
    nd = np.array([1, 2, 3], np.int32)
    np.testing.assert_array_equal(np.asarray(a.__rsub__(nd)), nd - 2)
    np.testing.assert_array_equal(np.asarray(a.__rlt__(nd)), nd < 2)
    np.testing.assert_array_equal(np.asarray(a.__req__(2)), [True] * 3)
    assert tv.Tavrel.__repr__(5) is NotImplemented


SEQUENCE_OPERANDS = [[1, 2, 3, 4], (1, 2), [1.5], (True, False, True, False), [np.uint8(200)] * 4, [[1], [-2], [3]],
                     [2**64 - 1], [1j, 2, 3, 4], [np.arange(4, dtype=np.int16)] * 3]


@pytest.mark.parametrize("operand", SEQUENCE_OPERANDS, ids=repr)
@pytest.mark.parametrize("dtype", [tv.bool, tv.uint8, tv.int32, tv.float32, tv.complex64], ids=str)
@pytest.mark.parametrize("symbol", ["+", "-", "*", "/", "==", "<", "&", "**", "<<"])
def test_lists_and_tuples_are_operands_as_numpy_converts_them(symbol, dtype, operand):
    """A sequence is the array numpy.asarray makes of it: a strong operand of the type NumPy infers, on either side."""
    x = sample(NUMPY_OF[dtype], (3, 4), 9)
    x = np.where(x == 0, np.ones_like(x), x) if x.dtype != np.bool_ else x
    a = tv.TavrelRef([row.copy() for row in x])
    check(symbol, a, operand, x, operand, "forward")
    check(symbol, operand, a, operand, x, "reflected")


def test_sequence_operands_in_place_and_through_ufuncs():
    x = sample(np.float32, (2, 3), 10)
    frames = [row.copy() for row in x]
    a = tv.TavrelRef(frames)
    assert_matches(a * [a[1], a[0]], x * [x[1], x[0]], "*")  # arrays of the module inside the list
    with pytest.raises(ValueError, match="inhomogeneous shape"):
        a + [[1, 2], [3]]
    a += [1, 2, 3]
    assert_matches(np.stack(frames), x + np.float32([1, 2, 3]), "+=")
    np.add(a, (1, 2, 3), out=a)
    assert_matches(np.stack(frames), x + np.float32([2, 4, 6]), "ufunc out")
    counts = tv.TavrelRef(np.arange(3, dtype=np.int8))
    with pytest.raises(TypeError, match="Cannot cast"):
        counts += [0.5, 1, 1]  # float64 into int8 breaks same_kind casting, as in NumPy
    np.testing.assert_array_equal(np.asarray(counts)[0], np.arange(3, dtype=np.int8))
    # NumPy computes object arrays, which no array here holds: a clear refusal, never Python's identity answer.
    for operand in ([2**70], [None, None, None], [object()] * 3):
        with pytest.raises(TypeError, match="Unsupported type: object!"):
            a == operand


class RecordsUfuncs:
    """An operand that answers every ufunc call with what NumPy handed its override."""

    calls = 0

    def __array_ufunc__(self, ufunc, method, *inputs, **kwargs):
        type(self).calls += 1
        return ufunc.__name__, method, len(inputs), "out" in kwargs


class RecordingSubclass(np.ndarray):
    __array_ufunc__ = RecordsUfuncs.__array_ufunc__
    calls = 0


class OptsOutOfUfuncs:
    __array_ufunc__ = None


OVERRIDE_OPERATORS = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv,
                      "//": operator.floordiv, "**": operator.pow, "<": operator.lt, "==": operator.eq,
                      ">=": operator.ge, "^": operator.xor, "divmod": divmod}


@pytest.mark.parametrize("symbol", OVERRIDE_OPERATORS)
@pytest.mark.parametrize("make", [lambda: RecordsUfuncs(), lambda: np.zeros(3).view(RecordingSubclass)],
                         ids=["object", "ndarray subclass"])
def test_operands_that_override_ufuncs_compute_the_operator(symbol, make):
    f = OVERRIDE_OPERATORS[symbol]
    other = make()
    x = np.arange(3.0)
    a = tv.TavrelRef(x.copy())
    if not (isinstance(other, np.ndarray) and symbol in ("<", ">=", "==")):
        # NumPy's comparisons with its own subclass on the right run the subclass's reflected form first.
        assert f(a, other) == f(x, other)
    if not isinstance(other, np.ndarray):
        assert f(other, a) == f(other, x)


def test_in_place_operators_hand_overriding_operands_their_output():
    x = np.arange(3.0)
    for other in (RecordsUfuncs(), np.zeros(3).view(RecordingSubclass)):
        a = tv.TavrelRef(x.copy())
        want = x.copy()
        want += other
        a += other
        assert a == want == ("add", "__call__", 2, True)
    RecordsUfuncs.calls = 0
    a = tv.TavrelRef(x.copy())
    assert np.add(a, RecordsUfuncs(), out=a) == ("add", "__call__", 2, True)
    assert RecordsUfuncs.calls == 1


@pytest.mark.parametrize("call", [operator.add, operator.mul, operator.lt, operator.eq, operator.ne, operator.iadd,
                                  lambda left, right: operator.add(right, left), np.add])
def test_operands_that_opt_out_of_ufuncs(call):
    """__array_ufunc__ = None: forward operators defer (Python raises TypeError, equality compares identity); in-place
    and reflected operators and the ufunc refuse."""
    x = np.arange(3.0)
    a = tv.TavrelRef(x.copy())
    try:
        want = call(x.copy(), OptsOutOfUfuncs())
    except TypeError:
        with pytest.raises(TypeError):
            call(a, OptsOutOfUfuncs())
        np.testing.assert_array_equal(np.asarray(a)[0], x)
        return
    got = call(a, OptsOutOfUfuncs())
    assert type(want) is bool and got is want


def test_python_subclasses_keep_operator_dispatch():
    """Operator syntax follows Python's rules with subclasses: an override wins, an operand declined by the left
    class goes to the right one's reflected form, and a subclass on the right is asked first."""
    t = tv.Tavrel([3], tv.float64)
    t[...] = np.array([1.0, 2.0, 3.0])

    class Declines(tv.SOArray):
        def __sub__(self, other):
            return NotImplemented

    d = Declines([3], tv.float32)
    d.fill(10)
    reflected = d - t
    assert type(reflected) is tv.Tavrel
    np.testing.assert_array_equal(np.asarray(reflected), [9.0, 8.0, 7.0])
    assert type(tv.SOArray.__sub__(d, t)) is tv.SOArray

    class Overrides(tv.Tavrel):
        def __radd__(self, other):
            return "radd"

        def __iadd__(self, other):
            return "iadd"

    o = Overrides([3], tv.float64)
    assert t + o == "radd"
    o += 1
    assert o == "iadd"

    class Inherits(tv.Tavrel):
        pass

    i = Inherits([3], tv.float64)
    i.fill(1)
    same = i
    i += t
    assert i is same
    np.testing.assert_array_equal(np.asarray(i - t), [1.0, 1.0, 1.0])
    np.testing.assert_array_equal(np.asarray(np.ones(3) - i), [-1.0, -2.0, -3.0])
    with pytest.raises(TypeError, match="not initialized"):
        Inherits.__new__(Inherits) + 1
    with pytest.raises(TypeError, match="not initialized"):
        1 + Inherits.__new__(Inherits)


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


@pytest.mark.parametrize("symbol", ["+", "-", "*", "/", "<", "==", "&", "//", "%", "**", "^"])
def test_operands_of_every_class_and_layout(symbol):
    x = sample(np.int16, (3, 4), 11)
    y = sample(np.int16, (3, 4), 12)
    y = np.where(y == 0, 1, y) % 7
    lefts, rights = forms(x), forms(y)
    for label_a, a, xa in lefts:
        for label_b, b, yb in rights:
            got = check(symbol, a, b, xa, yb, f"{label_a} {label_b}")
            assert got is None or type(got) is (tv.Tavrel if label_a.startswith("tavrel") else tv.SOArray)


@pytest.mark.parametrize("symbol", ["+=", "*=", "//=", "**=", "^="])
def test_inplace_operands_of_every_class_and_layout(symbol):
    ours_op, _ = INPLACE[symbol]
    x = sample(np.int32, (3, 4), 13)
    y = np.abs(sample(np.int32, (3, 4), 14)) % 5 + 1
    for label_b, b, yb in forms(y):
        for label_a, a, xa in forms(x):
            try:
                want = ours_op(xa.copy(), yb)
            except ValueError:
                with pytest.raises(ValueError):
                    ours_op(a, b)
                continue
            assert ours_op(a, b) is a
            assert_matches(a, want, symbol, f"{label_a} {label_b}")


@pytest.mark.parametrize("dtype", NUMERIC, ids=str)
def test_unary_operators(dtype):
    x = sample(NUMPY_OF[dtype], (2, 3), 15)
    if x.dtype.kind in "iu":
        x.flat[0] = np.iinfo(x.dtype).min  # wraps under - and abs
    a = owner(tv.Tavrel, x)
    for name, f in (("-", operator.neg), ("+", operator.pos), ("abs", abs), ("~", operator.invert)):
        try:
            want = f(x)
        except TypeError:
            with pytest.raises(ValueError, match="not supported"):
                f(a)
            continue
        if dtype is tv.complex256 and name == "abs":
            with pytest.raises(ValueError, match="absolute"):
                f(a)
            continue
        np.testing.assert_array_equal(np.asarray(f(a)), want, strict=True, err_msg=name)


def test_unary_operators_on_every_form():
    x = sample(np.int8, (3, 4), 16)
    for label, a, xe in forms(x):
        for f in (operator.neg, abs, operator.invert):
            result = f(a)
            assert type(result) is (tv.Tavrel if label.startswith("tavrel") else tv.SOArray)
            np.testing.assert_array_equal(np.asarray(result), f(xe), strict=True, err_msg=label)


NUMPY_SCALARS = [np.bool_(True), np.uint8(200), np.int8(-3), np.uint16(7), np.int16(-300), np.uint32(5), np.int32(-9),
                 np.uint64(2**63 + 5), np.int64(300), np.longlong(-4), np.float16(-1.5), np.float32(2.5),
                 np.float64(1e-9),
                 np.complex64(1 - 2j), np.complex128(0.5j)]


@pytest.mark.parametrize("symbol", ["+", "-", "*", "/", "<", "==", "//", "**", "^"])
@pytest.mark.parametrize("dtype", NUMERIC, ids=str)
def test_numpy_scalars_are_strong_and_reflect(symbol, dtype):
    x = sample(NUMPY_OF[dtype], (5,), 17)
    if x.dtype.kind in "iub":
        x = np.abs(x) % 5 + (x.dtype != np.bool_)
    a = owner(tv.SOArray, x)
    with np.errstate(all="ignore"):  # NumPy's ufuncs run for a NumPy scalar on the left
        compare_with_numpy_scalars(symbol, a, x)


def compare_with_numpy_scalars(symbol, a, x):
    for value in NUMPY_SCALARS:
        f = BINARY[symbol]
        for ours_call, numpy_call in ((lambda: ours(symbol, a, value), lambda: expected(symbol, x, value)),
                                      (lambda: f(value, a), lambda: expected_reflected(symbol, value, x))):
            try:
                want = numpy_call()
            except (TypeError, OverflowError, ValueError):
                with pytest.raises((ValueError, TypeError, OverflowError)):
                    ours_call()
                continue
            got = ours_call()
            assert_matches(got, want, symbol, repr(value))


def expected_reflected(symbol, value, x):
    # NumPy's own reflected operators go through our __array_ufunc__ for a
    # NumPy scalar on the left, so the oracle is the ufunc on the two operands.
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return BINARY[symbol](np.asarray(value)[()], x)


@pytest.mark.parametrize("symbol", [s for s in BINARY if s not in ("&", "|")])
@pytest.mark.parametrize("value", [True, 3, -2, 300, 2.5, -0.5, 1 + 1j])
@pytest.mark.parametrize("dtype", [tv.bool, tv.uint8, tv.int16, tv.int64, tv.float16, tv.float32, tv.complex64],
                         ids=str)
def test_python_scalars_on_the_left(symbol, value, dtype):
    x = sample(NUMPY_OF[dtype], (2, 3), 18)
    if x.dtype.kind in "iub":
        x = np.abs(x) % 5 + (x.dtype != np.bool_)
    a = owner(tv.Tavrel, x)
    f = BINARY[symbol]
    try:
        with np.errstate(all="ignore"), warnings.catch_warnings():
            warnings.simplefilter("ignore")
            want = f(value, x)
    except (TypeError, OverflowError, ValueError):
        with pytest.raises((ValueError, TypeError, OverflowError)):
            f(value, a)
        return
    got = f(value, a)
    assert type(got) is tv.Tavrel
    assert_matches(got, want, symbol, repr(value))


def test_numpy_scalar_promotion_examples():
    u8 = owner(tv.Tavrel, np.array([1, 2, 3], np.uint8))
    r = u8 + np.int64(300)
    assert np.asarray(r).dtype == np.int64 and np.asarray(r).tolist() == [301, 302, 303]
    assert np.asarray(owner(tv.Tavrel, np.ones(2, np.float32)) + np.float64(1e-9)).dtype == np.float64
    assert np.asarray(owner(tv.Tavrel, np.ones(2, np.int16)) + np.float32(2)).dtype == np.float32
    with pytest.raises(OverflowError):
        u8 + 300  # a Python int stays weak
    # Half precision scalars are halves; extended precision ones give NumPy's result where an element type
    # holds it, else are refused.
    assert np.asarray(owner(tv.Tavrel, np.ones(2, np.int16)) + np.float16(2)).dtype == np.float32
    assert np.asarray(u8 + np.float16(1)).dtype == np.float16
    np.testing.assert_array_equal(np.asarray(u8 < np.float16(2.5)), [True, True, False])
    np.testing.assert_array_equal(np.asarray(u8 == np.longdouble(2)), [False, True, False])
    with pytest.raises(TypeError, match="Unsupported type"):
        u8 * np.longdouble(2)


@pytest.mark.parametrize("dtype", [np.int8, np.uint8, np.int32, np.uint64, np.int64], ids=str)
def test_integer_edge_rules(dtype):
    info = np.iinfo(dtype)
    x = np.array([info.min, info.max, 7, -7 if info.min < 0 else 9, 0, 1], dtype)
    y = np.array([-1 if info.min < 0 else 3, 0, 0, 2, 5, 3], dtype)
    shifts = np.array([0, 1, 7, 8, 63, 64, 65, 200, 2**31] + ([-1, -64] if info.min < 0 else []), np.int64)
    shifts = shifts[(shifts >= info.min) & (shifts <= info.max)].astype(dtype)
    a, b, s = owner(tv.Tavrel, x), owner(tv.Tavrel, y), owner(tv.Tavrel, shifts)
    values = owner(tv.Tavrel, np.resize(x, len(shifts)))
    for symbol in ("//", "%", "**"):
        check(symbol, a, b, x, y, "division by zero and overflow")
    for symbol in ("<<", ">>"):
        check(symbol, values, s, np.resize(x, len(shifts)), shifts, "shift counts")
    if info.min < 0:
        with pytest.raises(ValueError, match=r"^Integers to negative integer powers are not allowed\.$"):
            a ** b
        with pytest.raises(ValueError, match=r"^Integers to negative integer powers are not allowed\.$"):
            a ** -1
        empty = tv.Tavrel([0], tv.int8)
        assert (empty ** -1).size == 0
        with pytest.raises(ValueError, match="negative integer powers"):
            a **= b  # refused after the first element: nothing is written
        np.testing.assert_array_equal(np.asarray(a), x)


def test_float_edge_rules():
    x = np.array([5.0, -5.0, 5.0, 0.0, np.inf, -0.0, np.nan, 3e38, -7.5, 7.5])
    y = np.array([-3.0, 3.0, 0.0, 2.0, 2.0, 5.0, 1.0, 1e-38, np.inf, -np.inf])
    for t in (np.float32, np.float64):
        a, b = owner(tv.Tavrel, x.astype(t)), owner(tv.Tavrel, y.astype(t))
        for symbol in ("//", "%"):
            check(symbol, a, b, x.astype(t), y.astype(t))
        # The shortcuts NumPy takes for an exponent shared by the run.
        special = np.array([-0.0, -np.inf, np.inf, np.nan, 4.0, -4.0], t)
        c = owner(tv.Tavrel, special)
        for e in (-1, 0, 0.5, 1, 2, 2.0, np.float64(0.5)):
            check("**", c, e, special, e, repr(e))


def test_bool_rules():
    b = owner(tv.Tavrel, np.array([True, False, True]))
    with pytest.raises(ValueError, match=r"^numpy boolean subtract, the `-` operator, is not supported"):
        b - b
    with pytest.raises(ValueError, match=r"^The numpy boolean negative, the `-` operator, is not supported, use the "
                       r"`~` operator or the logical_not function instead\.$"):
        -b
    np.testing.assert_array_equal(np.asarray(~b), [False, True, False], strict=True)
    np.testing.assert_array_equal(np.asarray(b ^ b), [False] * 3, strict=True)
    for symbol in ("//", "%", "**", "<<", ">>"):
        check(symbol, b, b, np.asarray(b), np.asarray(b))


@pytest.mark.parametrize("dtype", [tv.char, tv.vfloat3, tv.vdouble2], ids=str)
def test_new_operators_refuse_char_and_vectors(dtype):
    a = tv.Tavrel([2], dtype)
    operations = {"negative": operator.neg, "positive": operator.pos, "absolute": abs, "invert": operator.invert,
                  "power": lambda x: x ** 2, "floor_divide": lambda x: x // x, "remainder": lambda x: 3 % x,
                  "bitwise_xor": lambda x: x ^ x, "left_shift": lambda x: x << 1, "right_shift": lambda x: x >> x}
    for name, f in operations.items():
        with pytest.raises(ValueError, match=f"'{name}'.*{dtype.name}"):
            f(a)
    with pytest.raises(ValueError, match="'power'"):
        a **= 2


def test_inplace_on_a_target_whose_elements_overlap():
    # NumPy computes every element from the values before the operation.
    def strided(shape, strides):
        return np.lib.stride_tricks.as_strided(np.arange(8.0), shape, strides, writeable=True)

    for shape, strides in (((3,), (0,)), ((3, 3), (16, 8)), ((2, 3), (0, 8))):
        for other in ("scalar", "self reversed"):
            ours_nd, model = strided(shape, strides), strided(shape, strides)
            r = tv.TavrelRef(ours_nd)[0]
            if other == "scalar":
                r += 1
                model += 1
            else:
                r *= r[::-1]
                model *= model[::-1]
            np.testing.assert_array_equal(ours_nd, model, err_msg=f"{shape} {strides} {other}")
    block = np.arange(4.0)
    twice = tv.SOArrayRef([block, block])
    twice *= 2
    np.testing.assert_array_equal(block, [0, 2, 4, 6])


@pytest.mark.parametrize("dtype", NUMERIC, ids=str)
def test_numpy_scalars_are_assigned_with_numpy_casts(dtype):
    for value in NUMPY_SCALARS + [np.float64(-2.7), np.float64(np.nan), np.float32(1e20), np.float16(2.5)]:
        model = np.zeros((2, 3), NUMPY_OF[dtype])
        a = owner(tv.SOArray, model)
        with np.errstate(all="ignore"), warnings.catch_warnings():
            warnings.simplefilter("ignore")
            try:
                model[0] = value
            except (OverflowError, ValueError) as e:  # signed integers take numbers as Python values
                with pytest.raises(type(e)):
                    a[0] = value
                with pytest.raises(type(e)):
                    a.fill(value)
                continue
            a[0] = value
            np.testing.assert_array_equal(np.asarray(a), model, strict=True, err_msg=repr(value))
            model.fill(value)
            a.fill(value)
        np.testing.assert_array_equal(np.asarray(a), model, strict=True, err_msg=repr(value))


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_membership_as_numpy(cls):
    nd = np.arange(6.0).reshape(2, 3)
    a = cls([nd, nd + 10])
    model = np.stack([nd, nd + 10])
    for value in (5.0, 14, 7.5, -1, np.float32(11.0)):
        assert (value in a) == (value in model), value
        assert (value in a[1, 0]) == (value in model[1, 0]), value
    assert (0.0 in a[0, 0, :0]) is False


@pytest.mark.parametrize("dtype", [np.complex64, np.complex128, np.clongdouble])
@pytest.mark.parametrize("base", [2, -1, 0.5, 3, 1.5])
def test_scalar_raised_to_a_complex_array(dtype, base):
    """The shortcut loops for exponents 2, -1 and 0.5 stand for array ** scalar only."""
    x = np.array([[1 + 1j, 0.5 - 2j], [-3, 2j]], dtype)
    for label, a, xe in forms(x):
        assert_matches(base ** a, base ** xe, "**", label)
        assert_matches(a ** base, xe ** base, "**", label)


@pytest.mark.parametrize("dtype", [np.int16, np.uint8, np.float32, np.float64, np.bool_])
def test_divmod_is_floor_division_and_remainder(dtype):
    x = np.array([[7, -3, 0], [5, 1, 9]]).astype(dtype)
    for label, a, xe in forms(x):
        y = np.where(np.arange(xe.size).reshape(xe.shape) % 2, 3, -4).astype(np.int16)
        for other_ours, other_numpy in ((2, 2), (y, y)):
            with np.errstate(all="ignore"), warnings.catch_warnings():
                warnings.simplefilter("ignore")
                want = divmod(xe, other_numpy), divmod(other_numpy, xe)
                got = divmod(a, other_ours), divmod(other_ours, a)
            for pair_got, pair_want in zip(got, want):
                assert isinstance(pair_got, tuple) and len(pair_got) == 2
                for g, w in zip(pair_got, pair_want):
                    assert_matches(g, w, "divmod", label)
    with pytest.raises(TypeError):
        divmod(owner(tv.Tavrel, x), object())


@pytest.mark.parametrize("use,numpy_use", [
    (lambda a: a // 2, lambda x: x // 2),
    (lambda a: a % 2, lambda x: x % 2),
    (lambda a: divmod(a, 2), lambda x: divmod(x, 2)),
    (lambda a: a ^ 1, lambda x: x ^ 1),
    (lambda a: ~a, lambda x: ~x),
], ids=["//", "%", "divmod", "^", "~"])
def test_operations_numpy_has_no_loop_for_raise_type_error(use, numpy_use):
    """NumPy raises TypeError where it has no loop; ours is also a ValueError, as before."""
    for dtype in (np.complex64, np.complex128, np.float64):
        x = np.ones(3, dtype)
        try:
            numpy_use(x)
            continue
        except TypeError:
            pass
        with pytest.raises(tv.OperandTypeError) as info:
            use(tv.TavrelRef(x))
        assert isinstance(info.value, TypeError) and isinstance(info.value, ValueError)


def test_complex256_absolute_names_the_missing_result_type():
    with pytest.raises(TypeError, match="float128"):
        abs(tv.Tavrel([2], tv.complex256))


@pytest.mark.parametrize("dtype", [np.float64, np.int32, np.uint8])
def test_complex_initial_for_a_real_reduction_is_a_type_error(dtype):
    x = np.arange(3, dtype=dtype)
    with pytest.raises(TypeError) as want:
        x.min(initial=1j)
    with pytest.raises(TypeError, match=re.escape(str(want.value))):
        tv.TavrelRef(x).min(initial=1j)
    with pytest.raises(TypeError, match=re.escape(str(want.value))):
        tv.TavrelRef(x).fill(1j)


def test_argument_errors_name_classes_not_array_text():
    big = tv.TavrelRef([np.arange(1000.0)] * 8)
    vector = tv.Double2(1, 2)
    calls = (lambda: big.fill([1, 2]), lambda: big.view(big), lambda: tv.TavrelRef(big),
             lambda: big.squeeze(axis=big), lambda: tv.Tavrel.astype(big, dtype=big),
             lambda: big.astype(list(range(3000))), lambda: tv.Tavrel([2], big),
             lambda: setattr(vector, "x", big), lambda: type(iter(big)).__next__(iter(big), big))
    for call in calls:
        with pytest.raises(TypeError) as info:
            call()
        text = str(info.value)
        assert "TavrelRef([" not in text and "0.00" not in text and len(text) < 600, text
    with pytest.raises(TypeError, match=r"Invoked with arguments of classes: _pytavrel\.TavrelRef, list$"):
        big.fill([1, 2])
    with pytest.raises(TypeError, match=r"^Unsupported type: float128!$"):
        big.astype(np.longdouble)


def test_type_errors_raised_inside_a_call_are_not_rewritten():
    raised = TypeError("from the hook\nInvoked with: its own words")
    value = type("Hook", (), {"__float__": lambda self: (_ for _ in ()).throw(raised)})()
    with pytest.raises(TypeError) as info:
        tv.TavrelRef(np.zeros(3)).fill(value)
    assert info.value is raised
