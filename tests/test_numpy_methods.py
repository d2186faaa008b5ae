"""NumPy's ufunc and function protocols and the computed ndarray methods, compared with NumPy on every class and
layout (tests/conftest.py forms())."""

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
