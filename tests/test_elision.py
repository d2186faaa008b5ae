"""Operators that reuse a temporary operand's buffer for their result.

An Owner that only the interpreter's evaluation stack refers to, of 256 KiB or
more, with the result's type and shape, is written over and returned instead of
a new result. Every expression here must give NumPy's values whether or not a
temporary is reused, and no object that something else can still see may
change.
"""

import functools
import itertools
import operator
import sys
import sysconfig
import threading
import weakref

import numpy as np
import pytest

import _pytavrel as tv

# 8 frames of 128 x 128: 512 KiB as float32, 128 KiB as uint8.
SHAPE = (8, 128, 128)

REUSE_EXPECTED = sys.version_info < (3, 14) and not sysconfig.get_config_var("Py_GIL_DISABLED")


def frames(dtype, seed):
    rng = np.random.default_rng(seed)
    return [(rng.random(SHAPE[1:]) * 100).astype(dtype) for _ in range(SHAPE[0])]


def operands(kind, dtype, seed):
    """(ours, NumPy's) for one kind of operand over the same values."""
    nds = frames(dtype, seed)
    stacked = np.stack(nds)
    if kind == "ref":
        return tv.TavrelRef(nds), stacked
    if kind == "soa_ref":
        return tv.SOArrayRef(nds), stacked
    if kind == "owner":
        return tv.TavrelRef(nds).copy(), stacked
    if kind == "view":
        return tv.TavrelRef(nds).copy()[:, ::-1], stacked[:, ::-1]
    raise AssertionError(kind)


def expected(np_result, ours):
    assert np.asarray(ours).dtype == np_result.dtype
    np.testing.assert_array_equal(np.asarray(ours), np_result)


EXPRESSIONS = {
    "chain": lambda x, y: (x - y) * 3 + 1,
    "unary": lambda x, y: -(x + y) * 2,
    "absolute": lambda x, y: abs(x - y) + 1,
    "scalar on the left": lambda x, y: 2 - (x * y) - 7,
    "temporary on the right": lambda x, y: y - (x * 2),
    "both temporaries": lambda x, y: (x + 1) - (y * 2),
    "type changes": lambda x, y: (x + y) / 2 + 1,
    "to bool": lambda x, y: ((x + 1) > y) | ((y * 2) < x),
    "temporary broadcast": lambda x, y: (x[0] + y[0]) - x,
    "broadcast into the temporary": lambda x, y: (x - y) + y[0] * 2,
    "python float": lambda x, y: (x + y) * 0.5 + 1.5,
    "numpy scalar": lambda x, y: (x + y) * np.float32(0.5) - np.int8(3),
    "ndarray operand": lambda x, y: (x + 1) * np.asarray(y) - np.asarray(y)[0],
}


# Complex elements have no ordering, and their absolute value changes the type.
@pytest.mark.parametrize("name, dtype", [
    (name, dtype) for name in EXPRESSIONS for dtype in (np.float32, np.uint8, np.int16, np.float16, np.complex64)
    if not (dtype is np.complex64 and name in ("to bool", "absolute"))])
@pytest.mark.parametrize("kinds", [("owner", "ref"), ("ref", "view"), ("view", "owner"), ("soa_ref", "soa_ref")])
def test_expressions_match_numpy(name, kinds, dtype):
    x, nx = operands(kinds[0], dtype, 1)
    y, ny = operands(kinds[1], dtype, 2)
    expression = EXPRESSIONS[name]
    with np.errstate(all="ignore"):
        expected(expression(nx, ny), expression(x, y))
    # The operands are as they were.
    expected(nx, x)
    expected(ny, y)


def test_mixed_element_types_and_layouts():
    x, nx = operands("ref", np.uint8, 1)
    y, ny = operands("soa_ref", np.float32, 2)
    expected((nx - 1) * ny + 1, (x - 1) * y + 1)
    expected(ny * (nx + 1), y * (x + 1))
    # The result's class is that of the left operand's layout, temporary or not.
    named = y * 2
    assert type(x + named) is type(x + (y * 2)) is tv.Tavrel
    assert type(y + named) is type(y + (x * 2)) is tv.SOArray


def test_a_named_result_is_never_written():
    x, nx = operands("owner", np.float32, 1)
    y, ny = operands("ref", np.float32, 2)
    t = x + y
    u = t + 1
    v = -t
    w = 2 * t
    expected(nx + ny, t)
    expected(nx + ny + 1, u)
    expected(-(nx + ny), v)
    expected(2 * (nx + ny), w)


class Kept:
    """Makes temporaries that something else still sees."""

    def __init__(self, x):
        self.x = x
        self.views = []
        self.weak = []

    def with_view(self):
        t = self.x + 1
        self.views.append(t[0])
        return t

    def with_weak_reference(self):
        t = self.x + 1
        self.weak.append(weakref.ref(t))
        return t


def test_views_and_weak_references_keep_a_temporary_unchanged():
    x, nx = operands("owner", np.float32, 1)
    kept = Kept(x)
    expected((nx + 1) * 3, kept.with_view() * 3)
    expected(nx[0] + 1, kept.views[-1])
    expected(-(nx + 1), -kept.with_view())
    expected(nx[0] + 1, kept.views[-1])
    result = kept.with_weak_reference() * 3
    expected((nx + 1) * 3, result)
    assert kept.weak[-1]() is not result


def test_an_object_held_by_c_code_is_never_written():
    # NumPy's object loops call the operator on elements the ndarray still holds.
    x, nx = operands("owner", np.float32, 1)
    held = np.empty(2, dtype=object)
    held[0] = x * 2
    held[1] = x + 1
    results = held + 1
    expected(nx * 2 + 1, results[0])
    expected(nx * 2, held[0])
    negated = -held
    expected(-(nx + 1), negated[1])
    expected(nx + 1, held[1])


def test_calls_through_the_interpreter_library():
    x, nx = operands("owner", np.float32, 1)
    y, ny = operands("ref", np.float32, 2)
    expected(nx + ny + ny, operator.add(x + y, y))
    expected(nx * 2 - ny, operator.sub(x * 2, y))
    parts = [x * k for k in range(1, 5)]
    np_parts = [nx * k for k in range(1, 5)]
    np_total = functools.reduce(operator.add, np_parts)
    expected(np_total, functools.reduce(operator.add, (p * 1 for p in parts)))
    expected(np_total, sum((p * 1 for p in parts), start=x * 0))
    running = [r * 1 for r in itertools.accumulate(p * 1 for p in parts)]
    for np_running, r in zip(itertools.accumulate(np_parts), running, strict=True):
        expected(np_running, r)
    for np_part, p in zip(np_parts, parts, strict=True):
        expected(np_part, p)


class AddsHeld:
    """An object whose `+` is a partial holding an array: the interpreter's own
    code calls the operator on the partial's reference while the innermost
    frame executes `+`."""

    def __init__(self, held):
        type(self).__add__ = staticmethod(functools.partial(operator.add, held))


def test_references_held_by_the_interpreters_own_c_code_never_change():
    x, nx = operands("owner", np.float32, 1)
    y, ny = operands("ref", np.float32, 2)
    partial = functools.partial(operator.add, x * 1)
    for _ in range(2):
        expected(nx + ny, partial(y))
    pair = (x * 1, y)
    expected(nx + ny, operator.add(*pair))
    expected(nx, pair[0])
    pairs = [(x * 1, y), (x * 2, y)]
    for np_sum, ours in zip([nx + ny, nx * 2 + ny], itertools.starmap(operator.add, pairs), strict=True):
        expected(np_sum, ours)
    expected(nx, pairs[0][0])
    listed = [x * 1, x * 2]
    listed.sort(key=operator.neg)
    expected(nx * 2, listed[0])
    expected(nx, listed[1])
    adds = AddsHeld(x * 1)
    for _ in range(2):
        expected(nx + ny, adds + y)


@pytest.mark.parametrize("slot, apply", [("__neg__", lambda h: -h), ("__pos__", lambda h: +h),
                                         ("__invert__", lambda h: ~h)])
@pytest.mark.parametrize("held_operator", [operator.neg, operator.invert])
def test_unary_operators_of_a_class_that_apply_operators_to_a_held_array(slot, apply, held_operator):
    # The class's unary slot calls a partial holding the only reference to an
    # array, and the partial applies a unary operator to it while the innermost
    # frame executes the class's operator.
    x, nx = operands("owner", np.int16, 1)
    holder = type("Holder", (), {slot: staticmethod(functools.partial(held_operator, x * 1))})
    for _ in range(2):
        expected(held_operator(nx), apply(holder()))
    expected(nx, getattr(holder, slot).args[0])


def test_threads_compute_their_own_chains():
    x, nx = operands("ref", np.float32, 1)
    y, ny = operands("owner", np.float32, 2)
    errors = []

    def work(k):
        try:
            for _ in range(20):
                expected((nx - ny) * k + 1, (x - y) * k + 1)
                expected(-(ny * k) + nx, -(y * k) + x)
        except AssertionError as error:
            errors.append(error)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    expected(nx, x)
    expected(ny, y)


@pytest.mark.skipif(not REUSE_EXPECTED, reason="temporaries are reused on Python 3.13 with the global lock only")
def test_which_temporaries_are_reused():
    # A temporary that is reused is the result itself; one that is not lives
    # until the result exists, so the result is another object.
    x, _ = operands("owner", np.float32, 1)
    small = x[0, :16] * 1
    made = []

    def temporary(source=x, dtype=None):
        t = source + 1 if dtype is None else (source + 1).astype(dtype)
        made.append(id(t))
        return t

    # Each expression is in a lambda: pytest's rewritten asserts would keep
    # the temporary in a variable of their own.
    cases = [
        (lambda: temporary() * 2, True),
        (lambda: 3 - temporary(), True),
        (lambda: x - temporary(), True),
        (lambda: -temporary(), True),
        (lambda: ~(temporary(dtype=np.int16)), True),
        (lambda: +temporary(), True),
        (lambda: abs(temporary()), False),  # a call: the callee may hold the argument
        (lambda: operator.mul(temporary(), 2), False),
        (lambda: temporary() / np.float64(2), False),  # float64 result
        (lambda: temporary(x[0]) + x, False),  # smaller than the result
        (lambda: temporary(small) * 2, False),  # under 256 KiB
        (lambda: temporary(dtype=np.uint8) * 2.5, False),
        (lambda: temporary()[:, ::-1] * 2, False),  # a View of the temporary
    ]
    for k, (expression, reuse) in enumerate(cases):
        result = expression()
        assert (id(result) == made[-1]) == reuse, k
