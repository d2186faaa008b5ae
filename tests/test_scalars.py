"""Python values become elements without losing or inventing data."""

import datetime
import decimal
import fractions
import operator
import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_OF


def stored(value, dtype):
    a = tv.Tavrel([1], dtype)
    a.fill(value)
    return a[0]


@pytest.mark.parametrize("value,dtype,expected", [
    (1e300, tv.float64, 1e300),
    (0.1, tv.float64, 0.1),
    (np.float64(2.5), tv.float64, 2.5),
    (np.float32(2.5), tv.float64, 2.5),
    (np.float32(0.0), tv.float64, 0.0),
    (np.float16(1.5), tv.float64, 1.5),
    (np.longdouble(0.1), tv.float64, 0.1),
    (decimal.Decimal("2.5"), tv.float64, 2.5),
    (fractions.Fraction(1, 4), tv.float64, 0.25),
    (1 + 2j, tv.complex128, 1 + 2j),
    (np.complex64(1.5 - 2j), tv.complex128, 1.5 - 2j),
    (np.complex128(0.1 + 0.2j), tv.complex128, 0.1 + 0.2j),
    (2**64 - 1, tv.uint64, 2**64 - 1),
    (np.uint64(2**64 - 1), tv.uint64, 2**64 - 1),
    (np.int64(-300), tv.int64, -300),
    (-2**63, tv.int64, -2**63),
    (True, tv.int8, 1),
    (None, tv.int8, 0),
    (np.bool_(True), tv.float32, 1.0),
    (7, tv.float32, 7.0),
])
def test_values_keep_their_value(value, dtype, expected):
    got = stored(value, dtype)
    assert got == expected and type(got) is type(expected)


def test_clongdouble_keeps_extended_precision():
    x = np.clongdouble(1) + np.clongdouble(np.finfo(np.longdouble).eps) * 1j
    a = tv.Tavrel([1], tv.complex256)
    a.fill(x)
    assert np.asarray(a)[0] == x


def numpy_outcome(f):
    """NumPy's result, or the type of its exception."""
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            return f(), None
        except (TypeError, ValueError, OverflowError) as e:
            return None, type(e)


BEYOND_64_BITS = [2**64, -2**63 - 1, 10**30, -2**100, 2**1100]
HUGE_OPERATIONS = {"+": operator.add, "*": operator.mul, "/": operator.truediv, "reflected -": lambda a, v: v - a,
                   "==": operator.eq, "!=": operator.ne, "<": operator.lt, ">=": operator.ge,
                   "reflected <": lambda a, v: v < a, "clip": lambda a, v: a.clip(-1, v)}


@pytest.mark.parametrize("value", BEYOND_64_BITS, ids=str)
@pytest.mark.parametrize("dtype", [np.bool_, np.uint8, np.int64, np.uint64, np.float16, np.float32, np.float64,
                                   np.complex64, np.clongdouble], ids=str)
def test_integers_beyond_64_bits_as_numpy_takes_them(dtype, value):
    """A float type converts them (floating and complex arrays, true division); integer arrays compare with them
    exactly and refuse them elsewhere with OverflowError, as NumPy does."""
    nd = np.array([0, 1, 7], dtype)
    a = tv.Tavrel([3], DTYPE_OF[np.dtype(dtype)])
    a[...] = nd
    for name, f in HUGE_OPERATIONS.items():
        want, error = numpy_outcome(lambda: f(nd, value))
        if error is not None:
            with pytest.raises(error):
                f(a, value)
        else:
            np.testing.assert_array_equal(np.asarray(f(a, value)), want, strict=True, err_msg=name)
    target = nd.copy()
    _, error = numpy_outcome(lambda: target.fill(value))
    if error is not None:
        with pytest.raises(error):
            a.fill(value)
        with pytest.raises((error, TypeError)):  # item assignment reports what it cannot convert as TypeError
            a[1] = value
        return
    a.fill(value)
    np.testing.assert_array_equal(np.asarray(a), target, strict=True)
    a[...] = nd
    target = nd.copy()
    with np.errstate(over="ignore"):
        target[1] = value
    a[1] = value
    np.testing.assert_array_equal(np.asarray(a), target, strict=True)


@pytest.mark.parametrize("text", ["abc", "", "a", b"ab", ["a", "b", "c"], np.array([b"x", b"y", b"z"])], ids=repr)
@pytest.mark.parametrize("dtype", [np.bool_, np.int8, np.uint64, np.float32, np.complex128], ids=str)
def test_numbers_equal_no_text(dtype, text):
    nd = np.array([0, 1, 7], dtype)
    a = tv.TavrelRef([nd.copy(), nd.copy()])
    for f in (operator.eq, operator.ne, lambda left, right: right == left):
        np.testing.assert_array_equal(np.asarray(f(a, text)), f(np.stack([nd, nd]), text), strict=True)
    with pytest.raises(ValueError, match="operands could not be broadcast together"):
        a == ["a", "b"]


@pytest.mark.parametrize("value,expected", [("a", "a"), (b"a", "a"), (bytearray(b"z"), "z"), ("é", "é"),
                                            ("\x00", "\x00")])
def test_characters(value, expected):
    assert stored(value, tv.char) == expected


@pytest.mark.parametrize("value,message", [
    ("", "Cannot convert empty string to a character"),
    ("ab", "Expected a character, but multi-character string found"),
    ("€", r"Character code point not in range\(0x100\)"),
])
def test_character_rule_errors(value, message):
    with pytest.raises(ValueError, match=message):
        stored(value, tv.char)


def test_vectors_are_copied_in_and_out():
    v = tv.Double2(1, 2)
    a = tv.Tavrel([2], tv.vdouble2)
    a.fill(v)
    got = a[1]
    assert got is not v and (got.x, got.y) == (1.0, 2.0)
    got.x = 5
    assert a[1].x == 1.0


def test_objects_without_a_value_are_refused():
    with pytest.raises(TypeError):
        tv.Tavrel([1]).fill([1])
    with pytest.raises(TypeError):
        tv.Tavrel([1]).fill(object())


@pytest.mark.parametrize("dtype,value", [(tv.int8, 128), (tv.uint8, -1), (tv.uint8, 256), (tv.int32, 2**31),
                                         (tv.uint64, -1), (tv.int16, 2.0**20)])
def test_fill_checks_integer_range_like_numpy(dtype, value):
    with pytest.raises(OverflowError, match="out of bounds"):
        stored(value, dtype)


def test_fill_refuses_nan_and_infinity_for_integers_and_complex_for_reals():
    with pytest.raises(ValueError, match="cannot convert float NaN to integer"):
        stored(float("nan"), tv.int32)
    with pytest.raises(OverflowError, match="cannot convert float infinity to integer"):
        stored(float("inf"), tv.int32)
    with pytest.raises(ValueError, match="not 'complex'"):
        stored(1j, tv.float64)


class IntOnly:
    def __init__(self, value):
        self.value = value

    def __int__(self):
        return self.value


class TruthOnly:
    def __bool__(self):
        return True


@pytest.mark.parametrize("value", [IntOnly(7), IntOnly(-3), IntOnly(2**40), TruthOnly()],
                         ids=["int7", "int-3", "int2**40", "truth"])
@pytest.mark.parametrize("dtype", [np.int64, np.float64, np.complex128])
def test_objects_convert_by_their_integer_or_truth_value(value, dtype):
    as_python = int(value) if isinstance(value, IntOnly) else bool(value)
    nd = np.arange(3, dtype=dtype)
    a = tv.TavrelRef(nd.copy())[0]
    a.fill(value)
    np.testing.assert_array_equal(np.asarray(a), np.full(3, as_python, dtype))
    a[1] = value
    np.testing.assert_array_equal(np.asarray(a), np.full(3, as_python, dtype))
    for got, want in ((tv.TavrelRef(nd) + value, nd + as_python), (tv.TavrelRef(nd) * value, nd * as_python)):
        np.testing.assert_array_equal(np.asarray(got)[0], want, strict=True)


@pytest.mark.parametrize("value", [np.datetime64("2020-01-01"), np.timedelta64(7, "s"), range(5), range(0), {1: 2},
                                   datetime.timedelta(seconds=7), object()], ids=repr)
def test_values_without_a_numeric_meaning_are_refused(value):
    a = tv.Tavrel([3], tv.float64)
    a.fill(0)
    with pytest.raises(TypeError):
        a.fill(value)
    with pytest.raises(TypeError, match="^Unrecognized type for assignment!$"):
        a[0] = value
    with pytest.raises(TypeError):
        a + value
    with pytest.raises(TypeError):
        a -= value
    np.testing.assert_array_equal(np.asarray(a), np.zeros(3))


class Boom(Exception):
    pass


def raising(hook, error):
    return type("Raising", (), {hook: lambda self: (_ for _ in ()).throw(error)})()


@pytest.mark.parametrize("hook", ["__float__", "__complex__", "__int__", "__index__", "__bool__"])
@pytest.mark.parametrize("error", [KeyboardInterrupt, MemoryError, Boom], ids=lambda e: e.__name__)
def test_errors_raised_by_a_values_hooks_propagate_unchanged(hook, error):
    a = tv.Tavrel([3], tv.float64)
    a.fill(0)
    raised = error("from the hook")
    value = raising(hook, raised)
    for use in (lambda: a.fill(value), lambda: a.__setitem__(0, value), lambda: a + value, lambda: a.__iadd__(value)):
        with pytest.raises(error) as info:
            use()
        assert info.value is raised
    np.testing.assert_array_equal(np.asarray(a), np.zeros(3))


@pytest.mark.parametrize("error", [KeyboardInterrupt, MemoryError, ValueError, Boom], ids=lambda e: e.__name__)
def test_errors_raised_by_shape_and_dtype_hooks_propagate_unchanged(error):
    raised = error("from the hook")
    size = raising("__index__", raised)
    dtype_like = type("DTypeLike", (), {"dtype": property(lambda self: (_ for _ in ()).throw(raised))})()
    a = tv.Tavrel([3], tv.float64)
    uses = [lambda: tv.Tavrel([size]), lambda: tv.SOArray((2, size), tv.int8), lambda: tv.Tavrel([3], dtype_like),
            lambda: a.astype(dtype_like), lambda: a.sum(dtype=dtype_like), lambda: a.mean(axis=0, dtype=dtype_like)]
    for use in uses:
        with pytest.raises(error) as info:
            use()
        assert info.value is raised
    # What does not convert at all is still the module's own error.
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        tv.Tavrel([raising("__index__", TypeError("not a size"))])
    with pytest.raises(TypeError, match="^Unsupported type: "):
        tv.Tavrel([3], type("NotADType", (), {"dtype": property(lambda self: (_ for _ in ()).throw(TypeError))})())
    with pytest.raises(ValueError, match="^Maximum allowed dimension exceeded$"):
        tv.Tavrel([2**70])


@pytest.mark.parametrize("value", [np.array(2.5), np.array(True), np.array(-3, np.int8), np.array(1 + 2j)])
@pytest.mark.parametrize("dtype", [np.float32, np.int16, np.complex128])
def test_fill_takes_zero_axis_ndarrays_like_numpy(value, dtype):
    want = np.zeros(3, dtype)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            want.fill(value)
        except TypeError:
            with pytest.raises(TypeError):
                tv.Tavrel([3], DTYPE_OF[np.dtype(dtype)]).fill(value)
            return
        got = tv.Tavrel([3], DTYPE_OF[np.dtype(dtype)])
        got.fill(value)
    np.testing.assert_array_equal(np.asarray(got), want, strict=True)
