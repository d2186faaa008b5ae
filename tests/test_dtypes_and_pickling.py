"""NumPy's dtypes for the element types (both ways), and pickling and copying of
every class and element type."""

import copy
import gc
import pickle

import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_NAMES, NUMERIC, forms, sample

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


NUMPY_DTYPE_ATTRIBUTES = ["type", "kind", "char", "num", "str", "itemsize", "alignment", "byteorder", "names",
                          "fields", "shape", "ndim", "subdtype", "base", "hasobject", "isbuiltin", "isnative", "descr",
                          "metadata"]


@pytest.mark.parametrize("member", list(tv.DType), ids=lambda d: d.name)
def test_member_is_its_numpy_dtype_in_all_but_class(member):
    exported = np.asarray(tv.Tavrel([1], member)).dtype
    for name in NUMPY_DTYPE_ATTRIBUTES:
        assert getattr(member, name) == getattr(exported, name), name
        assert type(getattr(member, name)) is type(getattr(exported, name)), name
    assert member.name == DTYPE_NAMES[member.value] and member == member.name and member.name == member
    others = [exported, exported.type, exported.name, exported.str, exported.char, np.dtype(">" + exported.str[1:]),
              np.float32, np.dtype("f4"), "float32", "f8", float, int, complex, 10, member.value, None, "nonsense",
              "", "\ud800", object(), np.zeros(2)]
    for other in others:
        # Both ways round, and != as well: what NumPy's dtype answers (element-wise against an ndarray).
        assert np.array_equal(member == other, exported == other), other
        assert np.array_equal(other == member, other == exported), other
        assert np.array_equal(member != other, exported != other), other
    # Members are equal only to themselves, even where they export as one dtype (char as int8).
    assert [m for m in tv.DType if m == member] == [member]
    assert hash(member) == hash(exported)
    assert {exported: "found"}[member] == "found" and {member: "found"}[exported] == "found"
    assert np.dtype(member) == exported and np.dtype(member.dtype) == exported
    # Text is NumPy's; the repr stays the enum's.
    assert str(member) == f"{member}" == str(exported) and f"{member:>40}" == f"{str(exported):>40}"
    assert repr(member) == f"<DType.{member.name}: {member.value}>"


def test_member_attributes_named_like_members():
    # `char` is a member and NumPy's attribute: the class gives the member, a member the attribute.
    assert tv.DType.char is tv.char and tv.DType["char"] is tv.char and tv.DType(1) is tv.char
    assert tv.char.char == "b" and tv.float32.char == "f" and tv.DType.float32.char == "f"
    assert copy.copy(tv.char) is tv.char and pickle.loads(pickle.dumps(tv.char)) is tv.char
    assert tv.DType.float32 != 10 and tv.DType.float32 == "float32" and tv.float32 == np.float32 == np.dtype("f4")


@pytest.mark.parametrize("member", NUMERIC + [tv.char] + list(VECTORS), ids=lambda d: d.name)
def test_numpy_functions_take_members_and_arrays(member):
    exported = np.dtype(member.dtype)
    nd = np.zeros((2, 3), exported)
    arrays = [tv.Tavrel([2, 3], member), tv.SOArray([3], member)[::-1]]
    if member in NUMERIC:  # gathered ndarrays: char and vectors have no ndarray of their own
        arrays += [tv.TavrelRef([nd, nd.copy()]), tv.SOArrayRef([nd, nd.copy()])[:, 1]]
    for x in arrays:
        assert x.dtype is member
        assert np.result_type(x) == exported
        for other in (np.int8, np.float32, np.complex64) if member not in VECTORS else ():
            assert np.result_type(x, other) == np.result_type(nd, other)
            assert np.result_type(x, 1.5) == np.result_type(nd, 1.5)
            assert np.result_type(x, x.dtype, other) == np.result_type(exported, exported, other)
        for to in (np.float64, np.int16, np.uint8, exported):
            for casting in ("safe", "same_kind", "unsafe"):
                assert np.can_cast(x, to, casting) == np.can_cast(exported, to, casting)
                assert np.can_cast(x.dtype, to, casting) == np.can_cast(exported, to, casting)
                assert np.can_cast(to, x.dtype, casting) == np.can_cast(to, exported, casting)
        for kind in (np.floating, np.integer, np.signedinteger, np.complexfloating, np.bool_, np.number, np.void):
            assert np.issubdtype(x.dtype, kind) == np.issubdtype(exported, kind)
        z = np.zeros(4, x.dtype)
        assert z.dtype == exported and z.shape == (4,)
        assert np.empty_like(nd, dtype=x.dtype).dtype == exported
    if exported.kind in "fc":
        assert np.finfo(member) is np.finfo(exported)
    elif exported.kind in "iu":
        assert np.iinfo(member).min == np.iinfo(exported).min and np.iinfo(member).max == np.iinfo(exported).max


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_array_attributes_of_subclasses_and_every_class(cls):
    class Sub(cls):
        pass

    nd = np.zeros((3, 4), np.uint16)
    stacked = np.stack([nd, nd])
    cases = [(cls(nd), nd[None]), (Sub(nd), nd[None]), (Sub([nd, nd]), stacked), (cls([nd, nd])[1:, ::2], stacked[1:, ::2]),
             (cls(nd)[:, :1].squeeze(), nd[0]), (cls([nd]) + 1, nd[None]), (cls([nd, nd])[2:], stacked[2:])]
    for a, want in cases:
        assert (a.shape, a.ndim, a.size, len(a), a.dtype) == (want.shape, want.ndim, want.size, len(want), tv.uint16)
        assert a.__numpy_dtype__ == np.uint16 and bool(a) == (len(want) > 0)
    zero_axis = cls(np.array(5.0)).squeeze()
    assert (zero_axis.shape, zero_axis.ndim, zero_axis.size, len(zero_axis)) == ((), 0, 1, 0)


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
    (([1 << 70], tv.float64, b""), "^Maximum allowed dimension exceeded$"),
    ((5, tv.float64, b""), "^pickled state: the shape must be a sequence of integers, not int$"),
    (([1.5], tv.float64, b""), "^pickled state: the shape must be a sequence of integers, not list$"),
    ((None, tv.float64, b""), "^pickled state: the shape must be a sequence of integers, not NoneType$"),
    (([3], 3, b""), "^pickled state: the dtype must be a DType member, not int$"),
    (([3], "float64", b""), "^pickled state: the dtype must be a DType member, not str$"),
    (([3], np.dtype("f8"), b""), "^pickled state: the dtype must be a DType member, not numpy.dtypes.Float64DType$"),
    (([1], tv.uint8, "x"), "^pickled state: the elements must be bytes, not str$"),
    (([2**40], tv.int8, b""), "^pickled state holds 0 bytes for an array of 1099511627776 bytes$"),  # before allocating
    (([2**40, 2**40], tv.int64, b""), "^pickled state holds 0 bytes for an array of more than 2\\*\\*63 bytes$"),
])
def test_malformed_pickled_states_are_refused(state, message):
    with pytest.raises((TypeError, ValueError), match=message):
        tv.SOArray.__new__(tv.SOArray).__setstate__(state)


def test_pickled_booleans_are_normalised():
    rebuilt = tv.Tavrel.__new__(tv.Tavrel)
    rebuilt.__setstate__(([4], tv.bool, bytes([0, 1, 2, 255])))
    np.testing.assert_array_equal(np.asarray(rebuilt).view(np.uint8), [0, 1, 1, 1])


def test_pickled_state_is_checked():
    rebuilt = tv.Tavrel.__new__(tv.Tavrel)
    with pytest.raises(ValueError, match="bytes for an array of 8 bytes"):
        rebuilt.__setstate__(([2], tv.int32, b"123"))


def out_of_band(a):
    """a pickled with protocol 5 and a buffer_callback, loaded over the same buffers; and the buffers."""
    buffers = []
    data = pickle.dumps(a, protocol=5, buffer_callback=buffers.append)
    return pickle.loads(data, buffers=buffers), buffers


# The forms whose memory is one contiguous block (in either order), or contiguous blocks of a Ref.
SHARED_FORMS = {"owner", "ref", "gathered", "gathered-item", "view-transposed"}
VIEW = {"tavrel": tv.TavrelView, "soarray": tv.SOArrayView}


def test_protocol_5_with_a_buffer_callback_shares_memory():
    x = sample(np.int16, (3, 4), 42)
    for label, a, expected in forms(x):
        layout, form = label.split("-", 1)
        loaded, buffers = out_of_band(a)
        np.testing.assert_array_equal(np.asarray(loaded), expected, strict=True, err_msg=label)
        if form not in SHARED_FORMS:
            # As NumPy copies a non-contiguous ndarray into the pickle.
            assert buffers == [] and type(loaded) is OWNER[layout], label
            continue
        assert len(buffers) == (3 if form == "gathered" else 1), label
        assert type(loaded) is (type(a) if "ref" in type(a).__name__.lower() else VIEW[layout]), label
        loaded[...] = 7
        np.testing.assert_array_equal(np.asarray(a), np.full_like(expected, 7), err_msg=label)


@pytest.mark.parametrize("protocol", [4, 5])
def test_pickles_without_a_buffer_callback_copy(protocol):
    frames = [np.arange(6, dtype=np.float32).reshape(2, 3) + i for i in range(2)]
    a = tv.TavrelRef(frames)
    loaded = pickle.loads(pickle.dumps(a, protocol=protocol))
    assert type(loaded) is tv.Tavrel
    loaded.fill(0)
    np.testing.assert_array_equal(np.asarray(a), np.stack(frames))


@pytest.mark.parametrize("make", [
    pytest.param(lambda: tv.TavrelRef(np.arange(6.0).reshape(2, 3), read_only=True), id="ref"),
    pytest.param(lambda: tv.SOArrayRef([np.arange(3.0), np.arange(3.0)], read_only=True), id="gathered"),
    pytest.param(lambda: tv.SOArrayRef(np.arange(6.0), read_only=True)[0], id="view"),
    pytest.param(lambda: tv.Tavrel([2, 2], tv.float32).imag, id="owner"),
])
def test_read_only_arrays_load_read_only_over_shared_memory(make):
    a = make()
    loaded, buffers = out_of_band(a)
    assert buffers and all(b.raw().readonly for b in buffers)
    np.testing.assert_array_equal(np.asarray(loaded), np.asarray(a))
    with pytest.raises(ValueError):
        loaded[...] = 1


@pytest.mark.parametrize("make, shape", [
    (lambda: tv.TavrelRef(np.zeros((0, 3))), (1, 0, 3)),
    (lambda: tv.SOArray([2, 0], tv.int8), (2, 0)),
    (lambda: tv.Tavrel([], tv.float64), ()),
    (lambda: tv.SOArrayRef(np.array(7, np.uint8)).squeeze(), ()),
    (lambda: tv.TavrelRef(np.asfortranarray(np.arange(6).reshape(2, 3))), (1, 2, 3)),
], ids=["empty-ref", "empty-owner", "0-axis-owner", "0-axis-view", "column-major-ref"])
def test_empty_0_axis_and_column_major_arrays_round_trip_over_buffers(make, shape):
    a = make()
    loaded, buffers = out_of_band(a)
    assert loaded.shape == shape and len(buffers) == 1
    np.testing.assert_array_equal(np.asarray(loaded), np.asarray(a), strict=True)
    if loaded.size:
        loaded[...] = 5
        np.testing.assert_array_equal(np.asarray(a), np.full(shape, 5))


def test_loaded_arrays_keep_the_buffers_alive():
    frames = [np.arange(4.0) * i for i in range(3)]
    loaded, buffers = out_of_band(tv.TavrelRef(frames))
    expected = np.stack(frames)
    del frames, buffers
    gc.collect()
    np.testing.assert_array_equal(np.asarray(loaded), expected)
    owner = tv.SOArray([3], tv.int32)
    owner.fill(4)
    view, _ = out_of_band(owner)
    del owner  # the loaded View alone keeps the Owner's memory
    gc.collect()
    np.testing.assert_array_equal(np.asarray(view), [4, 4, 4])


@pytest.mark.parametrize("args, error, message", [
    ((tv.TavrelView, (bytearray(8),), tv.float64, [2], "C"), ValueError, "holds 8 bytes for a block of 16 bytes"),
    ((tv.TavrelRef, (bytearray(8), bytearray(4)), tv.int32, [2], "C"), ValueError, "holds 4 bytes for a block of 8"),
    ((tv.TavrelView, (bytearray(8), bytearray(8)), tv.int32, [2], "C"), ValueError, "exactly one buffer"),
    ((tv.SOArrayRef, (), tv.int32, [2], "C"), ValueError, "at least one buffer"),
    ((tv.Tavrel, (bytearray(8),), tv.int32, [2], "C"), TypeError, "Ref or View class"),
    ((int, (bytearray(8),), tv.int32, [2], "C"), TypeError, "Ref or View class"),
    ((tv.TavrelView, (bytearray(8),), tv.int32, [2], "K"), ValueError, "order must be 'C' or 'F'"),
    ((tv.TavrelView, ("abcdefgh",), tv.int32, [2], "C"), TypeError, "must support the buffer protocol, not str"),
    ((tv.TavrelView, [bytearray(8)], tv.int32, [2], "C"), TypeError, "must be a tuple, not list"),
    ((tv.TavrelView, (bytearray(8),), "int32", [2], "C"), TypeError, "dtype must be a DType member"),
    ((tv.TavrelView, (bytearray(8),), tv.int32, [-2], "C"), ValueError, "negative dimensions"),
    ((tv.TavrelView, (b"",), tv.int64, [0, 2**40, 2**40], "C"), ValueError, "more than 2\\*\\*63 bytes"),
    ((tv.TavrelView, (b"",), tv.int8, [1] * 11, "C"), ValueError, "more than 10"),
    ((tv.TavrelRef, (b"",), tv.int8, [1] * 10, "C"), ValueError, "more than 9"),
    ((tv.TavrelView, (np.zeros(8, np.uint8)[::2],), tv.int8, [4], "C"), ValueError, "must be contiguous"),
])
def test_crafted_buffer_pickles_are_refused(args, error, message):
    with pytest.raises(error, match=message):
        tv._from_buffers(*args)
