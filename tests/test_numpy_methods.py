"""NumPy's ufunc and function protocols and the computed ndarray methods, compared with NumPy on every class and
layout (tests/conftest.py forms())."""

import warnings

import numpy as np
import pytest

import _pytavrel as tv
from conftest import forms, sample

FLOAT_FORMS = forms(sample(np.float64, (3, 4), seed=1))
FORM_IDS = [label for label, _, _ in FLOAT_FORMS]


def writable_forms(nd):
    """(label, array, expected) for forms whose elements may be written (slices of Refs are writable Views)."""
    return [(label, a, want.copy()) for label, a, want in forms(nd)]


OUT_CALLS = [
    ("add", lambda x, out, **kw: np.add(x, 1.5, out=out, **kw)),
    ("multiply-self", lambda x, out, **kw: np.multiply(out, 2, out=out, **kw)),
    ("subtract-array", lambda x, out, **kw: np.subtract(np.ones(x.shape[-1]), x, out=out, **kw)),
    ("sqrt", lambda x, out, **kw: np.sqrt(x, out=out, **kw)),
    ("clip", lambda x, out, **kw: np.clip(x, -10, 10, out=out, **kw)),
    ("negative-positional", lambda x, out, **kw: np.negative(x, out, **kw)),
    ("hypot", lambda x, out, **kw: np.hypot(x, 3.0, out=out, **kw)),
]


@pytest.mark.parametrize("call", OUT_CALLS, ids=[c[0] for c in OUT_CALLS])
@pytest.mark.parametrize("with_mask", [False, True], ids=["all", "where"])
def test_ufunc_out_writes_into_every_form(call, with_mask):
    nd = sample(np.float64, (3, 4), seed=2)
    for label, target, before in writable_forms(np.abs(nd)):
        source = before.copy()
        kw = {"where": before > 30} if with_mask and call[0] != "clip" else {}
        want = before.copy()
        got = call[1](source, target, **kw)
        call[1](source, want, **kw)
        assert got is target, label
        np.testing.assert_array_equal(np.asarray(target), want, strict=True, err_msg=label)


def test_ufunc_out_casting_and_refusals():
    frames = [np.arange(4, dtype=np.int32) for _ in range(2)]
    x = tv.TavrelRef(frames)
    with pytest.raises(TypeError, match="Cannot cast ufunc 'add' output from dtype\\('float64'\\)"):
        np.add(x, 0.5, out=x)
    assert np.add(x, 0.5, out=x, casting="unsafe") is x
    np.testing.assert_array_equal(frames[1], np.arange(4))
    np.multiply(x, 3, out=x)
    np.testing.assert_array_equal(frames[0], np.arange(4) * 3)
    # An ndarray output is NumPy's own business; a module array as input only is read.
    into = np.zeros((2, 4))
    assert np.add(x, 1, out=into) is into and (into == np.arange(4) * 3 + 1).all()
    data = np.arange(3.0)
    for read_only in (tv.TavrelRef(data, read_only=True), tv.SOArrayRef([data.copy()], True)[0]):
        for call in (lambda: np.add(read_only, 1, out=read_only), lambda: np.sqrt(data, out=read_only),
                     lambda: np.copyto(read_only, 1.0), lambda: np.clip(read_only, 0, 1, out=read_only),
                     lambda: np.add.at(read_only, [0], 1)):
            with pytest.raises(ValueError, match="^assignment destination is read-only$"):
                call()
        np.testing.assert_array_equal(np.asarray(read_only).ravel(), data)
    with pytest.raises(ValueError, match="broadcast"):
        np.add(np.ones(4), 1, out=tv.Tavrel([3], tv.float64))


def test_no_error_message_embeds_array_text():
    x = tv.TavrelRef([np.full(2000, 7.0), np.full(2000, 7.0)])
    calls = [lambda: np.add(x, "text"), lambda: np.add(x, 1, out=tv.Tavrel([3], tv.int8)),
             lambda: np.left_shift(x, 1, out=x), lambda: np.copyto(x, np.ones((3, 3))),
             lambda: np.concatenate([x, x[0]]), lambda: np.stack([x, x[0]])]
    for call in calls:
        with pytest.raises((TypeError, ValueError)) as info:
            call()
        assert "7." not in str(info.value) and "Tavrel" not in str(info.value)


def test_ufunc_methods_write_through_out_and_at():
    frames = [np.arange(4.0), np.arange(4.0) + 10]
    x = tv.SOArrayRef(frames)
    assert np.add.at(x, (1, [0, 0, 2]), 1) is None
    np.testing.assert_array_equal(frames[1], [12, 11, 13, 13])
    row = tv.Tavrel([4], tv.float64)
    assert np.add.reduce(x, axis=0, out=row) is row
    np.testing.assert_array_equal(np.asarray(row), frames[0] + frames[1])
    quotient, remainder = tv.Tavrel([2, 4], tv.float64), tv.Tavrel([2, 4], tv.float64)
    got = np.divmod(x, 3, out=(quotient, remainder))
    assert got[0] is quotient and got[1] is remainder
    np.testing.assert_array_equal(np.asarray(remainder), np.stack(frames) % 3)


# Ufuncs with two outputs that share memory: NumPy writes them element by element, and first copies an output that
# overlaps an input other than element for element; the outputs are compared as NumPy leaves them.
SHARED_OUTPUT_CALLS = [
    ("divmod-same", lambda v: np.divmod(v, 3, out=(v, v))),
    ("divmod-reversed-first", lambda v: np.divmod(v, 3, out=(v[..., ::-1], v))),
    ("divmod-reversed-second", lambda v: np.divmod(v, 3, out=(v, v[..., ::-1]))),
    ("divmod-where", lambda v: np.divmod(v, 3, out=(v, v), where=np.asarray(v) > 0)),
    ("modf-reversed", lambda v: np.modf(v, out=(v[..., ::-1], v))),
    ("modf-same", lambda v: np.modf(v, out=(v, v))),
    ("frexp-cast", lambda v: np.frexp(v, out=(v, v), casting="unsafe")),
    ("divmod-transposed", lambda v: np.divmod(v.T, 3, out=(v.T[::-1], v.T))),
]


@pytest.mark.parametrize("dtype", [np.float64, np.float16, np.int32], ids=["float64", "float16", "int32"])
@pytest.mark.parametrize("call", SHARED_OUTPUT_CALLS, ids=[c[0] for c in SHARED_OUTPUT_CALLS])
def test_outputs_that_share_memory_are_left_as_numpy_leaves_them(call, dtype):
    name, run = call
    if dtype == np.int32 and not name.startswith("divmod"):
        return
    for index in range(len(forms(sample(dtype, (4, 5))))):
        # Fresh data for each form: the expected array keeps the form's own strides, which decide NumPy's order.
        label, a, want = forms(sample(dtype, (4, 5), seed=index))[index]
        got = run(a)
        assert len(got) == 2 and not any(isinstance(g, np.ndarray) for g in got), label
        run(want)
        np.testing.assert_array_equal(np.asarray(a), want, strict=True, err_msg=label)


def test_outputs_sharing_memory_across_frames_in_another_order_are_refused():
    frames = [np.arange(5.0) * 1.25 + i for i in range(3)]
    x = tv.TavrelRef([f.copy() for f in frames])
    with pytest.raises(TypeError, match="^modf: outputs that share memory"):
        np.modf(x, out=(x[::-1], x))
    np.testing.assert_array_equal(np.asarray(x), np.stack(frames))
    # What NumPy refuses itself it refuses first, with its own error.
    with pytest.raises(ValueError, match="could not be broadcast"):
        np.divmod(x, np.ones(2), out=(x, x))
    with pytest.raises(ValueError, match="^assignment destination is read-only$"):
        read_only = tv.TavrelRef(frames, read_only=True)
        np.divmod(read_only, 2, out=(read_only, read_only))
    np.testing.assert_array_equal(np.asarray(x), np.stack(frames))


def test_copyto_into_gathered_frames():
    frames = [np.zeros((2, 3), np.float32) for _ in range(3)]
    x = tv.TavrelRef(frames)
    source = sample(np.float64, (3, 2, 3), seed=3)
    with pytest.raises(TypeError, match="Cannot cast array data from dtype\\('float64'\\) to dtype\\('float32'\\)"):
        np.copyto(x, source, casting="safe")
    np.copyto(x, source)
    np.testing.assert_array_equal(np.stack(frames), source.astype(np.float32))
    np.copyto(x[:, 0], tv.TavrelRef(np.full(3, 9, np.float32)))
    assert (np.stack(frames)[:, 0] == 9).all()
    mask = np.stack(frames) > 0
    np.copyto(x, -1, where=mask)
    want = np.where(mask, -1, np.stack(frames))
    np.testing.assert_array_equal(np.stack(frames), want)
    np.copyto(x, 2.5)
    assert (np.stack(frames) == 2.5).all()
    into = np.zeros((3, 2, 3))
    np.copyto(into, x)
    assert (into == 2.5).all()


def diagonal_target(v):
    """v itself where NumPy's fill_diagonal takes it (2 axes, or all of one length), else its first item."""
    return v if np.ndim(v) == 2 else v[0]


# NumPy functions that write into their first argument: they must write into the array, as into an ndarray.
IN_PLACE_CALLS = [
    ("put", lambda v: np.put(v, [0, 5, -1], [-7, -8])),
    ("put-wrap", lambda v: np.put(v, [2, 50, -41], [-7, -8, -9, -10], mode="wrap")),
    ("put-clip", lambda v: np.put(v, ind=[50, -41], v=9.7, mode="clip")),
    ("put-repeated", lambda v: np.put(v, [3, 3, 1, 3], [1, 2, 3, 4])),
    ("put-itself", lambda v: np.put(v, [1, 2, 3], v)),
    ("place", lambda v: np.place(v, np.asarray(v) > 0, [-1, -2, -3])),
    ("putmask", lambda v: np.putmask(v, np.asarray(v) < 1, [-1, -2, -3])),
    ("putmask-itself", lambda v: np.putmask(v, np.asarray(v) > 0, -np.asarray(v))),
    ("put_along_axis", lambda v: np.put_along_axis(v, np.argmax(np.asarray(v), axis=-1, keepdims=True), -5, -1)),
    ("fill_diagonal", lambda v: np.fill_diagonal(diagonal_target(v), -1)),
    ("fill_diagonal-wrap", lambda v: np.fill_diagonal(a=diagonal_target(v).T, val=[-1, -2], wrap=True)),
    ("nan_to_num", lambda v: np.nan_to_num(v, copy=False, nan=1.5, posinf=2.5)),
]


@pytest.mark.parametrize("dtype", [np.float64, np.int16], ids=["float64", "int16"])
@pytest.mark.parametrize("call", IN_PLACE_CALLS, ids=[c[0] for c in IN_PLACE_CALLS])
def test_numpy_functions_that_write_into_their_argument(call, dtype):
    nd = sample(dtype, (4, 5), seed=6)
    if dtype == np.float64:
        nd[1, 1:3] = [np.nan, np.inf]
    for label, a, want in writable_forms(nd):
        expected = call[1](want)
        got = call[1](a)
        assert got is (a if expected is want else expected), label
        np.testing.assert_array_equal(np.asarray(a), want, strict=True, err_msg=label)


def test_in_place_functions_refuse_as_numpy_and_write_only_what_they_select():
    frames = [np.arange(6.0), np.arange(6.0) + 10]
    x = tv.SOArrayRef(frames)
    with pytest.raises(IndexError, match="index 12 is out of bounds for axis 0 with size 12"):
        np.put(x, [0, 12], 5)
    with pytest.raises(ValueError, match="could not convert string to float"):
        np.place(x, np.ones((2, 6), bool), ["text"])
    np.testing.assert_array_equal(np.stack(frames), [np.arange(6.0), np.arange(6.0) + 10])
    read_only = tv.TavrelRef(np.arange(3.0), read_only=True)
    for call in (lambda: np.put(read_only, [0], 1), lambda: np.putmask(read_only, np.ones((1, 3), bool), 1),
                 lambda: np.fill_diagonal(read_only, 1), lambda: np.nan_to_num(read_only, copy=False)):
        with pytest.raises(ValueError, match="^assignment destination is read-only$"):
            call()
    # One ndarray gathered twice: the element written shows in both frames; no other element is written back.
    shared = np.arange(4.0)
    np.put(tv.TavrelRef([shared, shared]), [5], -1)
    np.testing.assert_array_equal(shared, [0, -1, 2, 3])


def test_positional_out_of_numpy_functions_is_written():
    x = tv.TavrelRef([sample(np.float64, (3, 3), seed=s) for s in range(2)])
    nd = np.asarray(x)
    product = tv.Tavrel([3, 3], tv.float64)
    assert np.dot(x[0], x[1], product) is product
    np.testing.assert_array_equal(np.asarray(product), np.dot(nd[0], nd[1]))
    taken = tv.SOArrayRef([np.zeros(2), np.zeros(2)])
    assert np.take(x, [[0, 17], [4, 5]], None, taken) is taken
    np.testing.assert_array_equal(np.asarray(taken), np.take(nd, [[0, 17], [4, 5]]))
    joined = tv.Tavrel([4, 3, 3], tv.float64)
    assert np.concatenate((x, x), 0, joined) is joined
    np.testing.assert_array_equal(np.asarray(joined), np.concatenate((nd, nd)))


@pytest.mark.parametrize("label,a,nd", FLOAT_FORMS, ids=FORM_IDS)
def test_functions_that_read_shapes_and_types(label, a, nd):
    assert np.shape(a) == nd.shape and np.ndim(a) == nd.ndim and np.size(a) == nd.size
    assert np.size(a, -1) == nd.shape[-1]
    assert np.result_type(a, np.float32) == np.float64 and np.result_type(a, 1j) == np.complex128
    assert np.can_cast(a, np.float32, "same_kind") and not np.iscomplexobj(a)


@pytest.mark.parametrize("label,a,nd", FLOAT_FORMS, ids=FORM_IDS)
def test_joining_and_choosing_give_owners(label, a, nd):
    owner_class = tv.Tavrel if label.startswith("tavrel") else tv.SOArray
    for got, want in [(np.stack([a, a * 2]), np.stack([nd, nd * 2])),
                      (np.stack([a, a], axis=-1), np.stack([nd, nd], axis=-1)),
                      (np.concatenate([a, a[:1]]), np.concatenate([nd, nd[:1]])),
                      (np.concatenate((a, a), axis=-1), np.concatenate((nd, nd), axis=-1)),
                      (np.where(a > 0, a, -a), np.where(nd > 0, nd, -nd)),
                      (np.where(nd > 0, 1, a), np.where(nd > 0, 1, nd))]:
        assert type(got) is owner_class
        np.testing.assert_array_equal(np.asarray(got), want, strict=True)
    with pytest.raises(np.exceptions.AxisError):
        np.stack([a, a], axis=nd.ndim + 1)
    with pytest.raises(ValueError, match="same shape"):
        np.stack([a, a[..., :1]])


@pytest.mark.parametrize("ref_cls", [tv.TavrelRef, tv.SOArrayRef])
def test_shares_memory_asks_the_memory_itself(ref_cls):
    frames = [np.zeros((4, 6)) for _ in range(3)]
    x = ref_cls(frames)
    owner = x.copy()
    cases = [  # (a, b, shares, may share)
        (x, x, True, True), (x, x[1], True, True), (x[0], x[1], False, False), (x, frames[2], True, True),
        (x[:, ::2], x[:, 1::2], False, True), (x[:, :, 1:3], x[:, :, 2], True, True), (x.T, x[1:], True, True),
        (x, np.zeros(3), False, False), (x, [1.0, 2.0], False, False), (owner, x, False, False),
        (owner[::2], owner[1::2], False, True), (owner.T, owner[0, 0], True, True),
    ]
    for k, (a, b, shares, may) in enumerate(cases):
        assert (np.shares_memory(a, b), np.shares_memory(b, a, max_work=-1)) == (shares, shares), k
        assert (np.may_share_memory(a, b), np.may_share_memory(b, a)) == (may, may), k
        assert np.may_share_memory(a, b, max_work=-1) == shares, k


@pytest.mark.parametrize("ref_cls", [tv.TavrelRef, tv.SOArrayRef])
def test_value_dependent_functions_answer_with_the_array_or_a_view(ref_cls):
    rows = [np.array([0.0, 0, 1.5, 0, 2, 0, 0]) * (i + 1) for i in range(3)]
    x = ref_cls([r.astype(np.complex128) for r in rows])
    real = ref_cls(rows)
    assert np.real_if_close(real) is real
    assert np.real_if_close(x + 1j) is not None and np.real_if_close(x + 1j).dtype == np.complex128
    close = np.real_if_close(x)
    assert close.dtype == np.float64 and np.shares_memory(close, x)
    for given, kwargs in ((real[0], {}), (real[1], {"trim": "f"}), (real[2], {"trim": "b"}), (real, {"axis": 1}),
                          (real[0] * 0, {})):
        trimmed = np.trim_zeros(given, **kwargs)
        np.testing.assert_array_equal(np.asarray(trimmed), np.trim_zeros(np.asarray(given), **kwargs))
        assert not isinstance(trimmed, np.ndarray)
    trimmed = np.trim_zeros(real[1])
    trimmed[...] = -1
    np.testing.assert_array_equal(rows[1], [0, 0, -1, -1, -1, 0, 0])


def test_other_functions_run_on_exported_copies():
    x = tv.TavrelRef([sample(np.float32, (3, 4), seed=s) for s in range(2)])
    nd = np.asarray(x)
    for func in (np.median, np.sort, lambda v: np.cov(v[0]), lambda v: np.percentile(v, 30), np.linalg.norm, np.unique,
                 lambda v: np.pad(v, 1), np.isnan, lambda v: np.concatenate([v, nd]), lambda v: np.inner(v[0], v[1])):
        np.testing.assert_array_equal(func(x), func(nd), strict=True)


# ---- the computed methods ----

METHOD_DTYPES = [np.bool_, np.uint8, np.int16, np.int64, np.float32, np.float64, np.complex64, np.complex128]


def method_forms(dtype, shape=(3, 4)):
    nd = sample(dtype, shape, seed=4)
    if np.dtype(dtype).kind == "f":
        nd.flat[[1, 6]] = [np.nan, -0.0]
    if np.dtype(dtype).kind in "iu":
        nd = nd % 7  # products that do not overflow every row
    return forms(nd)


def check_same(got, want, label, fused=False):
    """got equals NumPy's want in value and type. fused: complex products, which NumPy's vector loop computes with
    fused multiply-adds on CPUs that have them (as for the * operator, the values may differ in the last bit)."""
    if fused and np.asarray(want).dtype.kind == "c":
        np.testing.assert_allclose(np.asarray(got), want, rtol=1e-6, err_msg=label)
        assert np.asarray(got).dtype == np.asarray(want).dtype or np.ndim(want) == 0, label
        return
    if isinstance(want, np.ndarray) and want.ndim > 0:
        assert not isinstance(got, np.ndarray), label
        np.testing.assert_array_equal(np.asarray(got), want, strict=True, err_msg=label)
    else:
        assert not isinstance(got, (np.ndarray, tv.Tavrel, tv.SOArray)), label
        np.testing.assert_array_equal(np.asarray(got), want, err_msg=label)
        assert type(got) in (bool, int, float, complex) or isinstance(got, np.clongdouble), label


def axis_cases(nd):
    return [{}, {"axis": 0}, {"axis": -1}, {"axis": None, "keepdims": True}, {"axis": (0, nd.ndim - 1)},
            {"axis": 0, "keepdims": True}]


REDUCING = ["prod", "any", "all"]


@pytest.mark.parametrize("dtype", METHOD_DTYPES, ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("name", REDUCING)
def test_reducing_methods_equal_numpy(name, dtype):
    for label, a, nd in method_forms(dtype):
        for kw in axis_cases(nd):
            want = getattr(nd, name)(**kw)
            check_same(getattr(a, name)(**kw), want, f"{label} {kw}", fused=name == "prod")
            check_same(getattr(np, name)(a, **kw), want, f"np {label} {kw}", fused=name == "prod")
    empty = sample(dtype, (3, 0))
    for label, a, nd in forms(empty):
        for kw in ({}, {"axis": 0}, {"axis": -1}):
            check_same(getattr(a, name)(**kw), getattr(nd, name)(**kw), f"{label} {kw}")


def test_reducing_methods_keywords_and_out():
    nd = sample(np.int8, (3, 4), seed=5)
    x = tv.TavrelRef([nd, nd + 1])
    stacked = np.stack([nd, nd + 1])
    check_same(x.prod(axis=1, dtype=np.float32), stacked.prod(axis=1, dtype=np.float32), "dtype")
    check_same(x.prod(initial=2), stacked.prod(initial=2), "initial")
    out = tv.SOArrayRef([np.zeros(4, np.int8), np.zeros(4, np.int8)])
    assert x.prod(axis=1, out=out) is out
    np.testing.assert_array_equal(np.asarray(out), stacked.prod(axis=1, dtype=np.int8))
    flags = tv.Tavrel([2, 3], tv.float64)
    assert np.any(x, axis=2, out=flags) is flags
    np.testing.assert_array_equal(np.asarray(flags), stacked.any(axis=2).astype(float))
    for call in (lambda: x.any(dtype=bool), lambda: x.all(initial=True), lambda: x.prod(axis=3),
                 lambda: x.any(where=stacked > 0)):
        with pytest.raises((TypeError, np.exceptions.AxisError)):
            call()


def as_numpy(got):
    return tuple(np.asarray(g) for g in got) if isinstance(got, tuple) else got


def same_values(got, want, label):
    if isinstance(want, tuple):
        assert isinstance(got, tuple) and len(got) == len(want), label
        for g, w in zip(got, want):
            check_same(g, w, label)
    elif isinstance(want, list):
        assert type(got) is list and repr(got) == repr(want), label
    else:
        check_same(got, want, label)


ELEMENT_CALLS = [
    ("copy", lambda v: v.copy()), ("flatten", lambda v: v.flatten()), ("tolist", lambda v: v.tolist()),
    ("item-flat", lambda v: v.item(-2)), ("item-index", lambda v: v.item(*(np.array(v.shape) - 1))),
    ("item-tuple", lambda v: v.item(tuple([0] * v.ndim))),
    ("conj", lambda v: v.conj()), ("conjugate", lambda v: v.conjugate()), ("np.conj", lambda v: np.conj(v)),
    ("round", lambda v: v.round()), ("round-2", lambda v: v.round(2)), ("round-neg", lambda v: v.round(-1)),
    ("np.round", lambda v: np.round(v, 1)),
    ("clip", lambda v: v.clip(-3, 40)), ("clip-min", lambda v: v.clip(min=2)), ("clip-max", lambda v: np.clip(v, None, 5)),
    ("clip-float", lambda v: v.clip(0.5, np.float32(40.25))),
    ("cumsum", lambda v: v.cumsum()), ("cumsum-0", lambda v: v.cumsum(0)), ("cumsum-last", lambda v: np.cumsum(v, -1)),
    ("cumsum-dtype", lambda v: v.cumsum(axis=0, dtype=np.float64)),
    ("cumprod", lambda v: v.cumprod()), ("cumprod-1", lambda v: np.cumprod(v, axis=1)),
    ("argmax", lambda v: v.argmax()), ("argmin", lambda v: np.argmin(v)), ("argmax-0", lambda v: v.argmax(0)),
    ("argmin-last", lambda v: v.argmin(axis=-1, keepdims=True)), ("argmax-keep", lambda v: v.argmax(keepdims=True)),
    ("var", lambda v: v.var()), ("std", lambda v: np.std(v)), ("var-0", lambda v: v.var(axis=0, ddof=1)),
    ("std-axes", lambda v: v.std(axis=(0, -1), keepdims=True)), ("var-dtype", lambda v: np.var(v, 1, np.float64)),
    ("nonzero", lambda v: v.nonzero()),
]
NOT_FOR = {  # what NumPy itself refuses or computes in a type no array here holds
    "round-2": (np.bool_,), "round-neg": (np.bool_,), "np.round": (np.bool_,),
    "clip-float": (np.complex64, np.complex128), "var-dtype": (np.complex64, np.complex128),
    "np.conj": (np.bool_,),
}


@pytest.mark.parametrize("dtype", METHOD_DTYPES, ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("call", ELEMENT_CALLS, ids=[c[0] for c in ELEMENT_CALLS])
def test_computed_methods_equal_numpy(call, dtype):
    name, method = call
    if dtype in NOT_FOR.get(name, ()):
        return
    for label, a, nd in method_forms(dtype):
        want = method(nd)
        got = method(a)
        if name.startswith(("copy", "flatten", "conj", "round", "clip", "cum", "np.conj", "np.round")):
            assert isinstance(got, (tv.Tavrel, tv.SOArray)), label
        if name.startswith(("var", "std")) and "transposed" in label:
            # NumPy's deviations keep the source's column-major order, which changes its summation order.
            np.testing.assert_allclose(np.asarray(got), want, rtol=1e-6, err_msg=label)
            continue
        same_values(got, want, f"{name} {label}")


def test_methods_on_empty_and_zero_axis_arrays():
    for label, a, nd in forms(sample(np.float32, (3, 0))):
        for name, method in ELEMENT_CALLS:
            with np.errstate(all="ignore"), warnings.catch_warnings():
                warnings.simplefilter("ignore", RuntimeWarning)
                try:
                    want = method(nd)
                except (ValueError, IndexError) as error:
                    with pytest.raises(type(error)):
                        method(a)
                    continue
                same_values(method(a), want, f"{name} {label}")
    zero_axis = tv.Tavrel([], tv.float64)
    zero_axis.fill(-2.5)
    nd = np.float64(-2.5) * np.ones(())
    for name, method in (("tolist", lambda v: v.tolist()), ("item", lambda v: v.item()), ("copy", lambda v: v.copy()),
                         ("flatten", lambda v: v.flatten()), ("argmax", lambda v: v.argmax()),
                         ("cumsum", lambda v: v.cumsum()), ("std", lambda v: v.std()), ("round", lambda v: v.round()),
                         ("clip", lambda v: v.clip(0, 1)), ("argmin-axis", lambda v: v.argmin(axis=0))):
        got, want = method(zero_axis), method(nd)
        np.testing.assert_array_equal(np.asarray(got), want, err_msg=name)
    with pytest.raises(ValueError, match="Calling nonzero on 0d arrays is not allowed"):
        zero_axis.nonzero()


def test_methods_write_out_into_gathered_frames():
    frames = [sample(np.float32, (3, 4), seed=s) for s in range(3)]
    x = tv.TavrelRef([f.copy() for f in frames])
    nd = np.stack(frames)
    for method, numpy_call, shape in [
            (lambda out: x.clip(-5, 5, out=out), lambda out: nd.clip(-5, 5, out=out), (3, 3, 4)),
            (lambda out: np.round(x, 1, out=out), lambda out: np.round(nd, 1, out=out), (3, 3, 4)),
            (lambda out: x.cumsum(axis=1, out=out), lambda out: nd.cumsum(axis=1, out=out), (3, 3, 4)),
            (lambda out: np.argmax(x, axis=0, out=out), lambda out: np.argmax(nd, axis=0, out=out), (3, 4)),
            (lambda out: x.std(axis=0, out=out), lambda out: nd.std(axis=0, out=out), (3, 4))]:
        want = numpy_call(np.zeros(shape, np.float32) if len(shape) == 3 or method.__code__.co_names[-1] == "std"
                          else np.zeros(shape, np.int64))
        blocks = [np.zeros(shape[1:], want.dtype) for _ in range(shape[0])]
        target = tv.SOArrayRef(blocks)
        assert method(target) is target
        np.testing.assert_array_equal(np.stack(blocks), want)
    # The result is read where the frames lie and written back into them.
    assert np.clip(x, -1, 1, out=x) is x
    np.testing.assert_array_equal(np.asarray(x), np.clip(nd, -1, 1))
    ints = tv.Tavrel([3, 3, 4], tv.int32)
    with pytest.raises(TypeError, match="Cannot cast ufunc 'clip' output from dtype\\('float32'\\)"):
        x.clip(0, 1, out=ints)
    with pytest.raises(ValueError, match="non-broadcastable output"):
        x.cumsum(out=ints)
    with pytest.raises(ValueError, match="assignment destination is read-only"):
        x.round(out=tv.TavrelRef(np.zeros((3, 3, 4), np.float32), read_only=True)[0])


def test_method_argument_errors():
    x = tv.SOArrayRef([np.arange(6.0).reshape(2, 3)] * 2)
    for call, error, text in [
            (lambda: x.item(), ValueError, "can only convert an array of size 1"),
            (lambda: x.item(12), IndexError, "index 12 is out of bounds for size 12"),
            (lambda: x.item(0, 2, 0), IndexError, "index 2 is out of bounds for axis 1 with size 2"),
            (lambda: x.item(0, 0), ValueError, "incorrect number of indices"),
            (lambda: x.item(1.5), TypeError, "must be an integer"),
            (lambda: x.round(1.5), TypeError, "must be an integer"),
            (lambda: x.round(decimals="1"), TypeError, "must be an integer"),
            (lambda: x.round(2**40), OverflowError, "greater than maximum"),
            (lambda: x.cumsum(axis=(0, 1)), TypeError, "axis must be an integer or None"),
            (lambda: x.cumsum(axis=3), np.exceptions.AxisError, "out of bounds"),
            (lambda: x.argmax(axis=True), TypeError, "must be an integer"),
            (lambda: x.std(ddof="1"), TypeError, "must be an integer"),
            (lambda: x.var(where=x > 1), TypeError, "where"),
            (lambda: x.clip(0, "1"), TypeError, "bound must be a number or an array, not str"),
            (lambda: x.clip(0, 1, casting="no"), TypeError, "unexpected keyword"),
            (lambda: x.copy(order="F"), ValueError, "order"),
            (lambda: x.cumsum(out=np.zeros(3)), ValueError, "non-broadcastable"),
            (lambda: x.argmax(out=[0]), TypeError, "ArrayType")]:
        with pytest.raises(error, match=text):
            call()
    clipped = x.clip(np.zeros(3), [4, 5, 6])
    assert type(clipped) is tv.SOArray
    np.testing.assert_array_equal(np.asarray(clipped), np.clip(np.asarray(x), np.zeros(3), [4, 5, 6]), strict=True)
    with pytest.raises(TypeError, match="not supported for element type complex256"):
        tv.Tavrel([2], tv.complex256).var()
    # A huge number of decimals overflows the power of ten, as in NumPy.
    np.testing.assert_array_equal(np.asarray(x.round(400)), np.round(np.asarray(x), 400))


def test_numpy_functions_keep_working_where_the_methods_refuse():
    flags = np.array([True, False, True])
    np.testing.assert_array_equal(np.round(tv.TavrelRef(flags)[0]), np.round(flags), strict=True)
    extended = np.array([1 + 2j, 3 - 1j], np.clongdouble)
    np.testing.assert_array_equal(np.var(tv.SOArrayRef(extended)[0]), np.var(extended), strict=True)
    data = np.arange(5.0)
    np.testing.assert_array_equal(np.std(tv.TavrelRef(data)[0], ddof=0.5), np.std(data, ddof=0.5), strict=True)


def test_python_integer_bounds_beyond_the_range_clip_as_numpy():
    nd = np.arange(10, dtype=np.uint8) * 25
    x = tv.TavrelRef(nd.copy())[0]
    for low, high in [(0, 300), (-1, 100), (-5, None), (None, 1000)]:
        np.testing.assert_array_equal(np.asarray(x.clip(low, high)), np.clip(nd, low, high), strict=True)
