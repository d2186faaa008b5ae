"""NumPy's dtypes for the element types (both ways), and pickling and copying of
every class and element type."""

import copy
import pickle

import numpy as np
import pytest

import _pytavrel as tv
from conftest import forms, sample

OWNER = {"tavrel": tv.Tavrel, "soarray": tv.SOArray}
VECTORS = {tv.vfloat2: tv.Float2, tv.vfloat3: tv.Float3, tv.vfloat4: tv.Float4,
           tv.vdouble2: tv.Double2, tv.vdouble3: tv.Double3, tv.vdouble4: tv.Double4}


def filled(cls, dtype, shape=(2, 3)):
    """An Owner of every element type with distinct values in each element."""
    a = cls(list(shape), dtype)
    for i, index in enumerate(np.ndindex(*shape)):
        if dtype in VECTORS:
            a[index] = VECTORS[dtype](*(i + 0.5 * c for c in range(len(dtype.dtype.names))))
        elif dtype is tv.char:
            a[index] = chr(ord("a") + i)
        elif dtype is tv.bool:
            a[index] = i % 2
        else:
            a[index] = i * 3 + (1.5 if dtype.dtype.kind in "fc" else 1)
    return a


@pytest.mark.parametrize("dtype", list(tv.DType), ids=lambda d: d.name)
def test_member_dtype_is_the_export_dtype(dtype):
    a = filled(tv.Tavrel, dtype)
    assert np.dtype(dtype.dtype) == np.asarray(a).dtype
    assert np.dtype(dtype) == dtype.dtype  # NumPy reads the attribute
    z = np.zeros(a.shape, a.dtype)
    assert z.dtype == dtype.dtype and z.shape == (2, 3)
    if dtype is not tv.char:  # char exports as int8, which names int8
        assert tv.Tavrel([2], dtype.dtype).dtype is dtype


@pytest.mark.parametrize("like,dtype", [
    (np.float32, tv.float32), (np.dtype("int16"), tv.int16), ("uint64", tv.uint64), ("f8", tv.float64),
    (float, tv.float64), (int, tv.int64), (bool, tv.bool), (complex, tv.complex128), (np.clongdouble, tv.complex256),
    (np.bool_, tv.bool), ("char", tv.char), ("vdouble3", tv.vdouble3), (tv.vfloat2.dtype, tv.vfloat2),
    (tv.DType.int8, tv.int8), (np.dtype("<i4"), tv.int32), (np.float16, tv.float16), ("float16", tv.float16),
    ("e", tv.float16),
])
def test_dtype_likes(like, dtype):
    src = tv.TavrelRef([np.arange(3, dtype=np.float32)] * 2) if dtype not in VECTORS else tv.Tavrel([2, 3], dtype)
    assert src.astype(like).dtype is dtype
    assert tv.SOArray([2], dtype=like).dtype is dtype


def test_reductions_take_dtype_likes():
    nd = np.arange(12, dtype=np.int16).reshape(3, 4)
    r = tv.SOArrayRef(nd)[0]
    for like in (np.float32, np.dtype("int8"), "complex64", tv.uint16):
        got = r.sum(axis=0, dtype=like)
        want = nd.sum(axis=0, dtype=np.dtype(like))
        np.testing.assert_array_equal(np.asarray(got), want, strict=True)
        assert np.asarray(r.mean(dtype=like)) == nd.mean(dtype=np.dtype(like))
    with pytest.raises(TypeError):
        r.sum(dtype="float128")


@pytest.mark.parametrize("like", [np.longdouble, "float128", ">f2", ">f4", "i4,f8", np.datetime64, "nonsense", None, 10,
                                  object(), np.zeros(3), [tv.float32]])
def test_dtype_likes_refused(like):
    with pytest.raises(TypeError):
        tv.Tavrel([2], tv.float32).astype(like)
    with pytest.raises(TypeError):
        tv.Tavrel([2], like)


def assert_same_owner(copied, original, layout):
    assert type(copied) is OWNER[layout]
    assert copied.shape == original.shape and copied.dtype is original.dtype
    exported, want = np.asarray(copied), np.asarray(original)
    np.testing.assert_array_equal(exported, want, strict=True)


ROUND_TRIPS = {
    "pickle": lambda a: pickle.loads(pickle.dumps(a)),
    "pickle protocol 0": lambda a: pickle.loads(pickle.dumps(a, protocol=0)),
    "copy": copy.copy,
    "deepcopy": lambda a: copy.deepcopy([a, a])[1],
}


@pytest.mark.parametrize("how", ROUND_TRIPS)
@pytest.mark.parametrize("dtype", list(tv.DType), ids=lambda d: d.name)
def test_owners_of_every_element_type_round_trip(dtype, how):
    for layout, cls in OWNER.items():
        a = filled(cls, dtype)
        b = ROUND_TRIPS[how](a)
        assert_same_owner(b, a, layout)
        assert repr(b) == repr(a)
        # Independent: writing into the copy leaves the original as it was.
        before = np.asarray(a)
        b.fill(filled(cls, dtype, (1,))[0])
        np.testing.assert_array_equal(np.asarray(a), before)


@pytest.mark.parametrize("how", ROUND_TRIPS)
def test_refs_and_views_come_back_as_owners(how):
    x = sample(np.int16, (3, 4), 41)
    for label, a, expected in forms(x):
        b = ROUND_TRIPS[how](a)
        assert_same_owner(b, a, label.split("-")[0])
        b.fill(0)
        np.testing.assert_array_equal(np.asarray(a), expected, err_msg=label)
    zero_axis = tv.SOArrayRef(np.array(7, np.uint8)).squeeze()
    assert_same_owner(ROUND_TRIPS[how](zero_axis), zero_axis, "soarray")
    empty = tv.TavrelRef(np.zeros((0, 3)))
    assert ROUND_TRIPS[how](empty).shape == (1, 0, 3)


@pytest.mark.parametrize("state,message", [
    (([1 << 70], tv.float64, b""), "the shape must be a sequence of integers, not list"),
    ((5, tv.float64, b""), "the shape must be a sequence of integers, not int"),
    (([1.5], tv.float64, b""), "the shape must be"),
    ((None, tv.float64, b""), "the shape must be a sequence of integers, not NoneType"),
    (([3], 3, b""), "the dtype must be a DType member, not int"),
    (([3], "float64", b""), "the dtype must be a DType member, not str"),
    (([3], np.dtype("f8"), b""), "the dtype must be a DType member"),
    (([1], tv.uint8, "x"), "the elements must be bytes, not str"),
])
def test_pickled_states_of_the_wrong_type_are_refused(state, message):
    with pytest.raises(TypeError, match=f"^pickled state: {message}"):
        tv.SOArray.__new__(tv.SOArray).__setstate__(state)


def test_pickled_booleans_are_normalised():
    rebuilt = tv.Tavrel.__new__(tv.Tavrel)
    rebuilt.__setstate__(([4], tv.bool, bytes([0, 1, 2, 255])))
    np.testing.assert_array_equal(np.asarray(rebuilt).view(np.uint8), [0, 1, 1, 1])


def test_pickled_state_is_checked():
    rebuilt = tv.Tavrel.__new__(tv.Tavrel)
    with pytest.raises(ValueError, match="bytes for an array of 8 bytes"):
        rebuilt.__setstate__(([2], tv.int32, b"123"))
