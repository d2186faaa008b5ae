import gc
import pickle
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest

import _pytavrel as tv


@pytest.mark.parametrize("cls", [tv.Tavrel, tv.SOArray])
@pytest.mark.parametrize("shape,dtype,strides,nbytes", [
    ([2, 3], tv.float32, (12, 4), 24),
    ([2, 3], tv.float64, (24, 8), 48),
    ([4], tv.vdouble3, (24,), 96),
    ([2, 2], tv.complex256, (64, 32), 128),
    ([], tv.float32, (), 4),
    ([0, 5], tv.float32, (20, 4), 0),
])
def test_owner_layout(cls, shape, dtype, strides, nbytes):
    a = cls(shape, dtype)
    assert (a.shape, a.strides, a.nbytes, a.dtype, a.ndim) == (tuple(shape), strides, nbytes, dtype, len(shape))
    assert a.size == int(np.prod(shape)) and a.is_contiguous
    assert a.itemsize == nbytes // max(a.size, 1) or a.size == 0


def test_owner_arguments():
    assert tv.Tavrel((2, 3)).dtype is tv.float32
    assert tv.Tavrel(shape=[2, 3], dtype=tv.int8).shape == (2, 3)
    for shape in (iter([2, 3]), (n for n in (2, 3)), {2: 0, 3: 0}.keys(), map(int, "23"), [np.int32(2), np.float32(3.7)],
                  [Fraction(5, 2), Decimal("3.9")]):
        assert tv.Tavrel(shape).shape == (2, 3)
    for bad in (("23",), (b"23",), ([2.0],), ([2], 10), ([2], "float128"), ([2], None), (5,),
                (["2"],), ([b"2"],), ([bytearray(b"2")],), ([memoryview(b"2")],), ([2, "3"],)):
        with pytest.raises(TypeError):
            tv.Tavrel(*bad)


@pytest.mark.parametrize("shape,message", [([1] * 11, "at most 10 axes"), ([2, -1], "negative"),
                                           ([2**40, 2**40], "overflows"), ([2**31, 2**31, 8], "overflows"),
                                           ([3, 0, 2**62], "overflows"), ([2, 2**62, 0], "overflows")])
def test_owner_refuses_bad_shapes(shape, message):
    with pytest.raises(ValueError, match=message):
        tv.Tavrel(shape, tv.float64)


@pytest.mark.parametrize("cls,table_stride", [(tv.TavrelRef, 1), (tv.SOArrayRef, 8)])
def test_ref_of_one_ndarray(cls, table_stride):
    nd = np.arange(12.0).reshape(3, 4)
    r = cls(nd)
    assert (r.shape, r.strides, r.ndim, r.dtype) == ((1, 3, 4), (table_stride, 32, 8), 3, tv.float64)
    assert not r.is_contiguous and r[0].is_contiguous
    r[0, 1, 2] = -1
    assert nd[1, 2] == -1


@pytest.mark.parametrize("cls,table_stride", [(tv.TavrelRef, 1), (tv.SOArrayRef, 8)])
def test_gathered_list(cls, table_stride, frames):
    r = cls(frames)
    assert (r.shape, r.strides) == ((3, 3, 4), (table_stride, 16, 4))
    np.testing.assert_array_equal(np.asarray(r), np.stack(frames), strict=True)
    r[2, 0, 1] = 99
    assert frames[2][0, 1] == 99


def test_gathered_non_contiguous_items():
    base = [np.arange(40.0).reshape(5, 8) * (i + 1) for i in range(2)]
    items = [b[::2, 1::3] for b in base]
    np.testing.assert_array_equal(np.asarray(tv.TavrelRef(items)), np.stack(items))


def test_zero_axis_and_empty_ndarrays():
    assert tv.TavrelRef(np.array(5.0)).shape == (1,)
    assert tv.TavrelRef(np.zeros((0, 3))).size == 0


@pytest.mark.parametrize("items,error,message", [
    ([], TypeError, "Unsupported type: <NULL>!"),
    ([np.zeros(3), 1], TypeError, "list item 1 is not a numpy.ndarray"),
    ([1, 2, 3], TypeError, "list item 0 is not a numpy.ndarray"),
    ([np.zeros(3), np.zeros(4)], ValueError, r"list item 1 has shape \(4,\) but item 0 has shape \(3,\)"),
    ([np.zeros(3), np.zeros(3, np.float32)], ValueError, "list item 1 has dtype float32"),
    ([np.zeros(6)[::2], np.zeros(3)], ValueError, "list item 1 has strides"),
    ([np.broadcast_to(np.zeros(1, np.uint8), (2**62,))] * 4, ValueError, "too big"),
    ([np.zeros([1] * 10)], ValueError, "at most 9 axes"),
    ([np.zeros(3, ">f8")], TypeError, "Unsupported type: >f8!"),
    ([np.zeros((2, 3)), np.zeros((3, 2)).T], ValueError, "list item 1 has strides"),
])
def test_list_errors(items, error, message):
    with pytest.raises(error, match=message):
        tv.TavrelRef(items)


def test_strides_of_extent_one_axes_are_not_compared():
    items = [np.zeros((1, 3)), np.arange(3.0)[None], np.arange(9.0).reshape(3, 3)[::3], np.ones((1, 3, 1))[..., 0]]
    np.testing.assert_array_equal(np.asarray(tv.SOArrayRef(items)), np.stack(items), strict=True)
    empty = [np.zeros((0, 3)), np.zeros((3, 0)).T]
    assert tv.TavrelRef(empty).shape == (2, 0, 3)


@pytest.mark.parametrize("nd,text", [
    (np.zeros(3, ">f8"), ">f8"),
    (np.zeros(3, ">c16"), ">c16"),
    (np.zeros(3, ">i4"), ">i4"),
    (np.zeros(3, [("x", "f8")]), r"\[\('x', '<f8'\)\]"),
    (np.zeros(3, ">f2"), ">f2"),
    (np.zeros(3, np.longdouble), "float128"),
    (np.zeros(3, "U2"), "<U2"),
])
def test_unsupported_dtypes(nd, text):
    with pytest.raises(TypeError, match=f"^Unsupported type: {text}!$"):
        tv.TavrelRef(nd)


def test_accepted_dtypes_map_to_their_dtype():
    for np_type, dtype in [(np.bool_, tv.bool), (np.uint8, tv.uint8), (np.uint16, tv.uint16), (np.uint32, tv.uint32),
                           (np.uint64, tv.uint64), (np.int8, tv.int8), (np.int16, tv.int16), (np.int32, tv.int32),
                           (np.int64, tv.int64), (np.float32, tv.float32), (np.float64, tv.float64),
                           (np.complex64, tv.complex64), (np.complex128, tv.complex128),
                           (np.clongdouble, tv.complex256)]:
        assert tv.TavrelRef(np.zeros(2, np_type)).dtype is dtype


@pytest.mark.parametrize("nd", [
    pickle.loads(pickle.dumps(np.arange(3.0))),
    pickle.loads(pickle.dumps(np.arange(3, dtype=np.complex64))),
    np.arange(3.0).astype(np.dtype(np.float64, metadata={"unit": "m"})),
    np.arange(3, dtype=np.longlong),
    np.arange(3, dtype=np.ulonglong),
    np.arange(3, dtype="=i2"),
], ids=["unpickled-float64", "unpickled-complex64", "metadata", "longlong", "ulonglong", "native-order-spelled"])
def test_descriptors_equal_to_an_accepted_type_are_accepted(nd):
    r = tv.TavrelRef([nd, nd])
    np.testing.assert_array_equal(np.asarray(r), np.stack([nd, nd]), strict=False)
    assert np.asarray(r).dtype == nd.dtype


def test_datetime_is_refused_by_the_buffer_request():
    with pytest.raises((ValueError, TypeError, BufferError)):
        tv.TavrelRef(np.zeros(2, "M8[s]"))


def test_too_many_axes_for_a_ref():
    with pytest.raises(ValueError, match="at most 9 axes"):
        tv.TavrelRef(np.zeros([1] * 10))


def test_constructor_overloads():
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        tv.TavrelRef(5)
    assert tv.TavrelRef(np.zeros(2), read_only=1).strides == (1, 8)


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
@pytest.mark.parametrize("iterable", [tuple, iter, lambda fs: (f for f in fs)], ids=["tuple", "iterator", "generator"])
def test_gathered_from_any_iterable(cls, iterable, frames):
    r = cls(iterable(frames))
    np.testing.assert_array_equal(np.asarray(r), np.stack(frames), strict=True)
    r[1, 2, 3] = -5
    assert frames[1][2, 3] == -5
    with pytest.raises(TypeError, match="item 0 is not a numpy.ndarray"):
        cls(iter([tv.Tavrel((2,))]))


def test_read_only():
    nd = np.zeros(3)
    nd.flags.writeable = False
    frozen = np.frombuffer(bytes(8 * 3), dtype=np.float64)
    for r in (tv.TavrelRef(nd), tv.TavrelRef(np.zeros(3), read_only=True), tv.TavrelRef([np.zeros(3), nd]),
              tv.SOArrayRef(frozen)):
        with pytest.raises(ValueError, match="assignment destination is read-only"):
            r.fill(1)
    assert bytes(frozen.data) == bytes(24)


@pytest.mark.parametrize("make", [lambda: tv.TavrelRef(np.arange(4.0)),
                                  lambda: tv.TavrelRef([np.arange(4.0), np.arange(4.0) + 10]),
                                  lambda: tv.SOArrayRef([np.arange(4.0), np.arange(4.0) + 10])])
def test_refs_keep_their_sources_alive(make):
    r = make()
    expected = np.asarray(r).copy()
    gc.collect()
    junk = [np.full(4, -7.0) for _ in range(1000)]
    np.testing.assert_array_equal(np.asarray(r), expected)
    r.fill(3)
    assert r.sum() == 3 * r.size
    del junk


def test_list_is_captured_at_construction():
    items = [np.arange(4.0), np.arange(4.0) + 10]
    r = tv.TavrelRef(items)
    items.clear()
    gc.collect()
    np.testing.assert_array_equal(np.asarray(r), np.stack([np.arange(4.0), np.arange(4.0) + 10]))


def test_simple_properties():
    a = tv.TavrelRef(np.zeros((2, 3)))[0]
    assert len(a) == 2 and bool(a)
    z = tv.Tavrel([0, 3])
    assert len(z) == 0 and not z
    s = tv.Tavrel([])
    assert (s.shape, s.strides, len(s), bool(s)) == ((), (), 0, False)
    with pytest.raises(AttributeError):
        a.shape = (2, 2)
    with pytest.raises(TypeError):
        hash(a)


@pytest.mark.parametrize("strides,contiguous", [((24, 8), True), ((8, 16), False), ((48, 8), False)])
def test_is_contiguous(strides, contiguous):
    base = np.zeros(12)
    nd = np.lib.stride_tricks.as_strided(base, (2, 3), strides)
    assert tv.TavrelRef(nd)[0].is_contiguous is contiguous


def test_extent_one_axes_are_not_checked_for_contiguity():
    nd = np.lib.stride_tricks.as_strided(np.zeros(3), (1, 3), (999, 8))
    assert tv.TavrelRef(nd)[0].is_contiguous
