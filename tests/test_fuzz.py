"""Differential fuzzing against NumPy: random arrays in every form, random keys
and random sequences of operations, each checked against the same sequence on
NumPy arrays (values and dtype; where NumPy raises, we raise).

The example budget is modest by default; set TAVREL_FUZZ_EXAMPLES for long runs.
"""

import cmath
import operator
import os
import warnings

import numpy as np
from hypothesis import HealthCheck, given, note, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import _pytavrel as tv

EXAMPLES = int(os.environ.get("TAVREL_FUZZ_EXAMPLES", "300"))
DTYPES = [np.bool_, np.uint8, np.int16, np.int32, np.int64, np.uint64, np.float16, np.float32, np.float64,
          np.complex64, np.complex128]
BINARY = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv, "==": operator.eq,
          "!=": operator.ne, "<": operator.lt, "<=": operator.le, ">": operator.gt, ">=": operator.ge,
          "//": operator.floordiv, "%": operator.mod, "**": operator.pow, "^": operator.xor, "<<": operator.lshift,
          ">>": operator.rshift}
INPLACE = {"+=": (operator.iadd, np.add), "-=": (operator.isub, np.subtract), "*=": (operator.imul, np.multiply),
           "/=": (operator.itruediv, np.true_divide), "&=": (operator.iand, np.bitwise_and),
           "|=": (operator.ior, np.bitwise_or), "//=": (operator.ifloordiv, np.floor_divide),
           "%=": (operator.imod, np.remainder), "**=": (operator.ipow, np.power), "^=": (operator.ixor, np.bitwise_xor),
           "<<=": (operator.ilshift, np.left_shift), ">>=": (operator.irshift, np.right_shift)}
UNARY = {"-": operator.neg, "+": operator.pos, "abs": abs, "~": operator.invert}
OUR_ERRORS = (ValueError, TypeError, OverflowError, IndexError)
# Integers beyond both 64-bit ranges become the float type of floating and
# complex arrays, and are refused by integer arrays except in comparisons.
SCALARS = st.one_of(st.booleans(), st.integers(-2**63, 2**64 - 1), st.floats(allow_nan=True, allow_infinity=True, width=64),
                    st.complex_numbers(max_magnitude=1e6, allow_nan=False),
                    st.integers(2**64, 2**80) | st.integers(-2**80, -2**63 - 1))
# NumPy scalars promote as 0-d arrays of their type.
NUMPY_SCALARS = st.one_of(st.booleans().map(np.bool_), st.integers(0, 255).map(np.uint8),
                          st.integers(-2**15, 2**15 - 1).map(np.int16), st.integers(-2**63, 2**63 - 1).map(np.int64),
                          st.integers(0, 2**64 - 1).map(np.uint64), st.floats(width=16).map(np.float16),
                          st.floats(width=32).map(np.float32),
                          st.floats().map(np.float64))
OPERANDS = st.sampled_from(["self", "ndarray", "other layout", "list"]) | SCALARS | NUMPY_SCALARS


def elements(dtype):
    if dtype == np.bool_:
        return st.booleans()
    if np.dtype(dtype).kind in "ui":
        return st.integers(0 if np.dtype(dtype).kind == "u" else -100, 100)
    if np.dtype(dtype).kind == "c":
        # Finite parts: with an infinite part, NumPy's complex mean (a division by the count as a complex number)
        # puts nan into the other part, which is a rule of the reductions rather than of random sequences.
        part = st.floats(-1e6, 1e6, width=np.dtype(dtype).itemsize * 4)
        return st.builds(complex, part, part)
    bound = min(1e6, float(np.finfo(dtype).max))
    return st.floats(-bound, bound, width=np.dtype(dtype).itemsize * 8) | st.sampled_from([np.nan, np.inf, -np.inf])


@st.composite
def arrays(draw):
    dtype = draw(st.sampled_from(DTYPES))
    shape = draw(hnp.array_shapes(min_dims=1, max_dims=3, min_side=0, max_side=4))
    return draw(hnp.arrays(dtype, shape, elements=elements(dtype)))


@st.composite
def keys(draw, shape):
    """A key of integers and slices (negative steps included) within the shape."""
    entries = []
    for extent in shape[: draw(st.integers(0, len(shape)))]:
        if extent and draw(st.booleans()):
            entries.append(draw(st.integers(-extent, extent - 1)))
        else:
            start = draw(st.none() | st.integers(-extent - 2, extent + 2))
            stop = draw(st.none() | st.integers(-extent - 2, extent + 2))
            step = draw(st.none() | st.integers(-3, 3).filter(bool))
            entries.append(slice(start, stop, step))
    return tuple(entries)


def build(form, nd):
    """Our array in the given form, and the NumPy array it must equal."""
    layout_ref = tv.TavrelRef if form.startswith("tavrel") else tv.SOArrayRef
    layout_owner = tv.Tavrel if form.startswith("tavrel") else tv.SOArray
    if form.endswith("owner"):
        a = layout_owner(list(nd.shape), tv.TavrelRef(nd).dtype)
        a[...] = nd
        return a, nd.copy()
    if form.endswith("gathered"):
        blocks = [nd.copy(), nd.copy()]
        return layout_ref(blocks), np.stack(blocks)
    return layout_ref(nd.copy()), nd[None].copy()


def expect(f):
    with np.errstate(all="ignore"), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            return f(), None
        except Exception as e:  # noqa: BLE001 - NumPy's refusal is what we compare against
            return None, e


def assert_same(ours, model, context):
    got = np.asarray(ours)
    assert got.dtype == model.dtype, (context, got.dtype, model.dtype)
    if model.dtype.kind == "f" and "**" in context:
        # NumPy's floating power loops use vector approximations on CPUs with
        # AVX-512, within a few units in the last place of the C library's pow.
        np.testing.assert_allclose(got, model, rtol=4 * np.finfo(model.dtype).eps, atol=0, err_msg=context)
    elif model.dtype.kind == "c":
        # NumPy's vectorised complex products use fused multiply-add where the
        # CPU has it, which can change the last bit; ours is the plain formula.
        np.testing.assert_allclose(got, model, rtol=4 * np.finfo(model.dtype).eps, atol=0, err_msg=context)
    else:
        np.testing.assert_array_equal(got, model, err_msg=context)


OPERATIONS = st.one_of(
    st.tuples(st.just("binary"), st.sampled_from(sorted(BINARY)), OPERANDS),
    st.tuples(st.just("inplace"), st.sampled_from(sorted(INPLACE)), OPERANDS),
    st.tuples(st.just("reflected"), st.sampled_from(sorted(BINARY)), SCALARS | NUMPY_SCALARS),
    st.tuples(st.just("unary"), st.sampled_from(sorted(UNARY))),
    st.tuples(st.just("astype"), st.sampled_from(DTYPES)),
    st.tuples(st.just("fill"), SCALARS),
    st.tuples(st.just("reduce"), st.sampled_from(["sum", "mean", "min", "max"])),
    st.tuples(st.just("iterate")),
    st.tuples(st.just("setitem"), SCALARS | st.sampled_from(["ndarray", "list"])),
)


@settings(max_examples=EXAMPLES, deadline=None, suppress_health_check=list(HealthCheck))
@given(nd=arrays(), form=st.sampled_from(["tavrel-owner", "tavrel-ref", "tavrel-gathered", "soarray-owner",
                                         "soarray-ref", "soarray-gathered"]), data=st.data())
def test_random_sequences_match_numpy(nd, form, data):
    a, model = build(form, nd)
    note(f"a = {form} of np.{nd!r}")
    key = data.draw(keys(model.shape))
    if key:
        a, model = a[key], model[key]
        note(f"a = a[{key!r}]")
        if np.ndim(model) == 0:
            assert a == model or (np.isnan(a) and np.isnan(model))
            return
    for op in data.draw(st.lists(OPERATIONS, min_size=1, max_size=4)):
        note(f"operation {op!r}")
        kind = op[0]
        if kind in ("binary", "inplace") and isinstance(op[2], str):
            # ndarray operands are of a type that can be wrapped (not complex256, which NumPy may promote to).
            other_type = model.dtype.type if model.dtype.type in DTYPES else np.float64
            other_nd = data.draw(hnp.arrays(other_type, model.shape[-1:] if model.ndim else (),
                                            elements=elements(other_type)))
            ours_other, model_other = (a, model) if op[2] == "self" else (other_nd, other_nd)
            if op[2] == "other layout":
                other_ref = tv.SOArrayRef if isinstance(a, (tv.Tavrel, tv.TavrelRef, tv.TavrelView)) else tv.TavrelRef
                ours_other, model_other = other_ref(other_nd.copy()), other_nd[None]
            if op[2] == "list":
                ours_other = model_other = other_nd.tolist()
        elif kind in ("binary", "inplace"):
            ours_other = model_other = op[2]
        if kind == "binary":
            f = BINARY[op[1]]
            want, error = expect(lambda: f(model, model_other))
            if error is not None:
                with_raises(lambda: f(a, ours_other), error)
                continue
            a, model = f(a, ours_other), want
            assert_same(a, model, repr(op))
        elif kind == "reflected":
            f, value = BINARY[op[1]], op[2]
            want, error = expect(lambda: f(value, model))
            if error is not None:
                with_raises(lambda: f(value, a), error)
                continue
            with np.errstate(all="ignore"):  # a NumPy scalar on the left runs NumPy's ufunc
                got = f(value, a)
            assert_same(got, want, repr(op))
        elif kind == "unary":
            f = UNARY[op[1]]
            want, error = expect(lambda: f(model))
            if error is not None:
                with_raises(lambda: f(a), error)
                continue
            a, model = f(a), want
            assert_same(a, model, repr(op))
        elif kind == "inplace":
            ours_op, ufunc = INPLACE[op[1]]
            before = model.copy()
            want, error = expect(lambda: ours_op(model.copy(), model_other))
            if error is not None:
                with_raises(lambda: ours_op(a, ours_other), error)
                assert_same(a, before, "unchanged after a refused in-place operation")
                continue
            target = a
            a = ours_op(a, ours_other)
            assert a is target
            model[...] = want
            assert_same(a, model, repr(op))
        elif kind == "astype":
            want, error = expect(lambda: model.astype(op[1]))
            a, model = a.astype(tv.TavrelRef(np.zeros(1, op[1])).dtype), want
            assert_same(a, model, repr(op))
        elif kind == "fill":
            before = model.copy()
            _, error = expect(lambda: model.__setitem__(Ellipsis, op[1]))
            if error is not None:
                with_raises(lambda: a.fill(op[1]), error)
                model[...] = before
                assert_same(a, model, "unchanged after a refused fill")
                continue
            a.fill(op[1])
            assert_same(a, model, repr(op))
        elif kind == "reduce":
            want, error = expect(lambda: getattr(model, op[1])())
            if error is not None:
                with_raises(lambda: getattr(a, op[1])(), error)
                continue
            got = getattr(a, op[1])()
            if model.dtype.kind in "fc" or op[1] == "mean":
                g, w = complex(got), complex(want)
                if not (cmath.isfinite(g) and cmath.isfinite(w)):
                    assert (cmath.isnan(g) and cmath.isnan(w)) or g == w, (g, w)
                else:
                    finite = model[np.isfinite(model)].astype(np.complex128)
                    assert abs(g - w) <= 1e-5 * (float(np.abs(finite).sum()) + 1.0), (g, w)
            else:
                assert got == want
        elif kind == "setitem":
            where = data.draw(keys(model.shape))
            value = op[1]
            if value in ("ndarray", "list"):
                region = np.shape(model[where]) if model.ndim else ()
                value_type = model.dtype.type if model.dtype.type in DTYPES else np.float64
                drawn = data.draw(hnp.arrays(value_type, region[-1:], elements=elements(value_type)))
                value = drawn if value == "ndarray" else drawn.tolist()
            note(f"a[{where!r}] = {value!r}")
            before = model.copy()
            _, error = expect(lambda: model.__setitem__(where, value))
            if error is not None:
                with_raises(lambda: a.__setitem__(where, value), error)
                model[...] = before
                assert_same(a, model, "unchanged after a refused assignment")
                continue
            a[where] = value
            assert_same(a, model, "after item assignment")
        else:
            rows = list(a)
            assert len(rows) == len(model)
            for row, model_row in zip(rows, model):
                assert_same(row, np.asarray(model_row), "iteration")


def with_raises(f, numpy_error):
    try:
        f()
    except OUR_ERRORS:
        return
    raise AssertionError(f"NumPy raised {numpy_error!r}, we did not")


class PlainSubclass(np.ndarray):
    pass


class RedirectedBuffer(np.ndarray):
    """Hands a temporary to buffer consumers; the module must read the array's own memory."""

    def __buffer__(self, flags):
        return memoryview(np.zeros(self.shape, self.dtype))


@st.composite
def strided_sources(draw):
    """Blocks of one shape and strides for a gathered Ref: reversed and stepped on any
    axis, transposed, of an ndarray subclass, broadcast (stride 0) or with an axis of
    one position and a huge stride. Returns the sources and whether they are writeable."""
    dtype = draw(st.sampled_from(DTYPES))
    shape = draw(hnp.array_shapes(min_dims=1, max_dims=3, min_side=1, max_side=4))
    steps = [draw(st.sampled_from([1, -1, 2, -2, 3, -3])) for _ in shape]
    count = draw(st.sampled_from([1, 2, 3, 11]))
    form = draw(st.sampled_from(["ndarray", "transposed", "subclass", "redirected", "broadcast", "huge stride"]))
    full = tuple(n * abs(s) for n, s in zip(shape, steps))
    bases = [draw(hnp.arrays(dtype, full, elements=elements(dtype))) for _ in range(count)]
    sources = [b[tuple(slice(None, None, s) for s in steps)] for b in bases]
    if form == "transposed":
        sources = [s.T for s in sources]
    elif form == "subclass":
        sources = [s.view(PlainSubclass) for s in sources]
    elif form == "redirected":
        sources = [s.view(RedirectedBuffer) for s in sources]
    elif form == "broadcast":
        sources = [np.broadcast_to(s[:1], s.shape) for s in sources]
    elif form == "huge stride":
        axis = draw(st.integers(0, len(shape)))
        sources = [np.lib.stride_tricks.as_strided(s, shape=s.shape[:axis] + (1,) + s.shape[axis:],
                                                    strides=s.strides[:axis] + (2**60,) + s.strides[axis:])
                   for s in sources]
    return sources, form != "broadcast"


def stacked(sources):
    return np.stack([np.asarray(s).view(np.ndarray) for s in sources])


WRITES = st.one_of(
    st.tuples(st.just("fill"), SCALARS),
    st.tuples(st.just("setitem"), SCALARS | st.sampled_from(["ndarray", "list"])),
    st.tuples(st.just("inplace"), st.sampled_from(["+=", "*="]), SCALARS),
    st.tuples(st.just("read")),
)


@settings(max_examples=EXAMPLES, deadline=None, suppress_health_check=list(HealthCheck))
@given(drawn=strided_sources(), ref_cls=st.sampled_from([tv.TavrelRef, tv.SOArrayRef]), data=st.data())
def test_gathered_strided_sources_match_numpy(drawn, ref_cls, data):
    """Chained keys over a gathered Ref of strided sources, then writes through the
    result: what we read equals NumPy on np.stack, and every write lands in the
    sources exactly where NumPy's write lands in the stack."""
    sources, writeable = drawn
    note(f"{ref_cls.__name__} of {len(sources)} sources, strides {sources[0].strides}, "
         f"type {type(sources[0]).__name__}")
    ours = ref_cls(sources)
    expected = stacked(sources)
    expected.flags.writeable = writeable
    theirs = expected
    for _ in range(data.draw(st.integers(1, 3))):
        key = data.draw(keys(theirs.shape))
        note(f"[{key!r}]")
        ours, theirs = ours[key], theirs[key]
        if np.ndim(theirs) == 0:
            assert ours == theirs or (np.isnan(ours) and np.isnan(theirs))
            return
        assert_same(ours, theirs, "read through chained keys")
    for op in data.draw(st.lists(WRITES, min_size=1, max_size=3)):
        note(f"operation {op!r}")
        kind = op[0]
        if kind == "fill":
            apply_ours, apply_theirs = (lambda: ours.fill(op[1])), (lambda: theirs.__setitem__(Ellipsis, op[1]))
        elif kind == "setitem":
            where = data.draw(keys(theirs.shape))
            value = op[1]
            if value in ("ndarray", "list"):
                value_type = theirs.dtype.type if theirs.dtype.type in DTYPES else np.float64
                drawn = data.draw(hnp.arrays(value_type, np.shape(theirs[where])[-1:], elements=elements(value_type)))
                value = drawn if value == "ndarray" else drawn.tolist()
            note(f"[{where!r}] = {value!r}")
            apply_ours = lambda: ours.__setitem__(where, value)  # noqa: E731
            apply_theirs = lambda: theirs.__setitem__(where, value)  # noqa: E731
        elif kind == "inplace":
            ours_op, ufunc = INPLACE[op[1]]
            apply_ours = lambda: ours_op(ours, op[2])  # noqa: E731
            apply_theirs = lambda: ufunc(theirs, op[2], out=theirs, casting="same_kind")  # noqa: E731
        else:
            apply_ours = apply_theirs = lambda: None  # noqa: E731
        before = expected.copy()
        _, error = expect(apply_theirs)
        if error is not None:
            with_raises(apply_ours, error)
            if writeable:
                expected[...] = before
        else:
            apply_ours()
        assert_same(stacked(sources), expected, "sources after the write")
        assert_same(ours, theirs, "result after the write")
        for row, model_row in zip(ours, theirs):
            assert_same(row, np.asarray(model_row), "iteration")
