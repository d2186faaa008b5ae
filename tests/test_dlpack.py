"""DLPack export: np.from_dlpack shares the memory of arrays that lie in one block, keeps the array alive while the
consumer holds it, and refuses (or copies, when asked) what DLPack cannot describe, as NumPy's own export does."""

import gc
import sys

import numpy as np
import pytest

import _pytavrel as tv
from conftest import forms, sample

# The forms that lie in one block; the others are gathered over several.
ONE_BLOCK = {"owner", "ref", "gathered-item", "view-reversed", "view-transposed"}


def test_from_dlpack_shares_the_memory_of_one_block():
    x = sample(np.float32, (3, 4), 61)
    for label, a, expected in forms(x):
        form = label.split("-", 1)[1]
        assert a.__dlpack_device__() == (1, 0), label
        if form not in ONE_BLOCK:
            with pytest.raises(BufferError, match="one data address.*gathered over several blocks"):
                np.from_dlpack(a)
            copied = np.from_dlpack(a, copy=True)
            np.testing.assert_array_equal(copied, expected, strict=True, err_msg=label)
            continue
        shared = np.from_dlpack(a)
        np.testing.assert_array_equal(shared, expected, strict=True, err_msg=label)
        assert shared.strides == expected.strides or expected.size <= 1, label
        shared[...] = -1
        np.testing.assert_array_equal(np.asarray(a), np.full_like(expected, -1), err_msg=label)


def test_copy_true_copies_and_copy_false_refuses_several_blocks():
    frames = [np.arange(4, dtype=np.int64) + i for i in range(2)]
    a = tv.TavrelRef(frames)
    copied = np.from_dlpack(a, copy=True)
    copied[...] = 0
    np.testing.assert_array_equal(np.stack(frames), [[0, 1, 2, 3], [1, 2, 3, 4]])
    with pytest.raises(BufferError, match="gathered over several blocks$"):
        a.__dlpack__(copy=False)
    single = tv.TavrelRef(frames[0])
    np.from_dlpack(single, copy=False)[0, 0] = 9
    assert frames[0][0] == 9


@pytest.mark.parametrize("dtype", [np.bool_, np.int8, np.uint16, np.int32, np.uint64, np.float16, np.float64,
                                   np.complex64, np.complex128])
def test_element_types_as_numpy_exports_them(dtype):
    x = sample(dtype, (2, 3), 62)
    a = tv.SOArrayRef(x.copy())[0, :, ::-1]
    np.testing.assert_array_equal(np.from_dlpack(a), x[:, ::-1], strict=True)


@pytest.mark.parametrize("make", [
    pytest.param(lambda: tv.Tavrel([2], tv.vfloat3), id="vector"),
    pytest.param(lambda: tv.Tavrel([2], tv.complex256), id="complex256"),
])
def test_types_dlpack_cannot_describe_are_refused(make):
    with pytest.raises(BufferError, match="DLPack has no type"):
        np.from_dlpack(make())
    with pytest.raises(BufferError, match="DLPack has no type"):
        make().__dlpack__(copy=True)


def test_strides_that_are_not_whole_elements_are_refused():
    raw = np.zeros((3, 5), np.uint8)[:, :4].view(np.float32)  # rows 5 bytes apart
    a = tv.TavrelRef(raw)[0]
    with pytest.raises(BufferError, match="multiple of itemsize"):
        np.from_dlpack(a)
    np.testing.assert_array_equal(np.from_dlpack(a, copy=True), raw)
    with pytest.raises(BufferError):
        raw.__dlpack__()  # NumPy refuses it too


def test_read_only_arrays_need_the_versioned_capsule():
    a = tv.TavrelRef(np.arange(3.0), read_only=True)
    exported = np.from_dlpack(a)  # NumPy asks for version 1
    assert not exported.flags.writeable
    np.testing.assert_array_equal(exported, [[0, 1, 2]])
    with pytest.raises(BufferError, match="read-only"):
        a.__dlpack__()
    assert "dltensor_versioned" in repr(a.__dlpack__(max_version=(1, 0)))
    assert "dltensor" in repr(a.__dlpack__(copy=True))


@pytest.mark.parametrize("kwargs, error", [
    ({"stream": 1}, ValueError), ({"dl_device": (2, 0)}, BufferError), ({"dl_device": (1, 1)}, BufferError),
    ({"max_version": 1}, TypeError), ({"max_version": (1,)}, TypeError),
    ({"max_version": "ab"}, TypeError), ({"max_version": (1.5, 0)}, TypeError), ({"dl_device": 1}, TypeError),
    ({"max_version": (2**80, 0)}, OverflowError), ({"dl_device": (2**70, 0)}, OverflowError),
    ({"copy": "no"}, ValueError),
])
def test_requests_numpy_refuses_are_refused(kwargs, error):
    a = tv.Tavrel([2])
    with pytest.raises(error):
        a.__dlpack__(**kwargs)
    with pytest.raises(error):
        np.arange(2.0).__dlpack__(**kwargs)


def test_empty_and_0_axis_arrays():
    zero_axis = tv.Tavrel([], tv.int32)
    zero_axis.fill(3)
    np.testing.assert_array_equal(np.from_dlpack(zero_axis), np.array(3, np.int32), strict=True)
    np.testing.assert_array_equal(np.from_dlpack(tv.SOArrayRef(np.zeros((0, 3)))), np.zeros((1, 0, 3)), strict=True)
    assert np.from_dlpack(tv.TavrelRef([np.zeros(2), np.zeros(2)])[2:]).shape == (0, 2)


def test_the_capsule_keeps_the_array_alive_until_the_consumer_is_done():
    frames = [np.arange(5.0)]
    a = tv.TavrelRef(frames)
    before = sys.getrefcount(a)
    capsule = a.__dlpack__(max_version=(1, 0))
    assert sys.getrefcount(a) == before + 1
    del capsule  # never consumed: the capsule frees the tensor
    assert sys.getrefcount(a) == before
    exported = np.from_dlpack(a)
    del a, frames
    gc.collect()
    np.testing.assert_array_equal(exported, [[0, 1, 2, 3, 4]])
    del exported  # the consumer's deleter releases the array

