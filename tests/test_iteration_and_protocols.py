import gc
import types

import numpy as np
import pytest

import _pytavrel as tv

CLASSES = [tv.TavrelView, tv.TavrelRef, tv.Tavrel, tv.SOArrayView, tv.SOArrayRef, tv.SOArray]


def test_iteration_yields_views_of_axis_zero():
    blocks = [np.arange(6.0).reshape(2, 3) + 10 * i for i in range(3)]
    for cls, view_cls in ((tv.TavrelRef, tv.TavrelView), (tv.SOArrayRef, tv.SOArrayView)):
        r = cls(blocks)
        rows = list(r)
        assert len(rows) == 3 and all(type(v) is view_cls for v in rows)
        for v, b in zip(rows, blocks):
            np.testing.assert_array_equal(np.asarray(v), b)
        inner = list(rows[1][1])
        assert [v.shape for v in inner] == [()] * 3 and [v[()] for v in inner] == [13.0, 14.0, 15.0]
    assert list(tv.Tavrel([])) == []
    it = iter(tv.Tavrel([1]))
    next(it)
    for _ in range(2):
        with pytest.raises(StopIteration):
            next(it)


def test_iterators_are_independent_and_keep_the_array_alive():
    def rows():
        return iter(tv.TavrelRef([np.full(2, 1.0), np.full(2, 2.0)]))

    a, b = rows(), rows()
    gc.collect()
    first = next(a)
    assert next(a).sum() == 4.0 and next(b).sum() == 2.0
    del a, b
    gc.collect()
    junk = [np.full(2, -1.0) for _ in range(200)]
    assert first.sum() == 2.0
    del junk


def test_item_syntax_and_the_registered_methods_agree():
    nd = np.arange(12.0).reshape(3, 4)
    for cls in CLASSES[1::3]:
        a = cls(nd.copy())[0]
        for key in (1, (2, 3), slice(None, None, -1), (Ellipsis, 0), [0, 2], None):
            np.testing.assert_array_equal(np.asarray(a[key]), np.asarray(type(a).__getitem__(a, key)))
        a[0] = 5.0
        type(a).__setitem__(a, (1, 1), 6.0)
        assert a[0, 3] == 5.0 and a[1, 1] == 6.0
        with pytest.raises(AttributeError):
            del a[0]
        with pytest.raises(IndexError, match="Index out of bounds!"):
            a[3]
        rows, called = list(iter(a)), list(type(a).__iter__(a))
        assert [np.asarray(r).tolist() for r in rows] == [np.asarray(r).tolist() for r in called]


def test_ufuncs_run_on_exported_copies():
    a = tv.Tavrel([2, 3], tv.float32)
    a.fill(4)
    r = np.sqrt(a)
    assert isinstance(r, np.ndarray) and r.dtype == np.float32 and (r == 2).all()
    assert a[0, 0] == 4
    n = np.ones(3, np.float32)
    assert isinstance(np.add(a, 1.5), np.ndarray) and isinstance(np.add(n, a), np.ndarray)
    assert (n + a).shape == (2, 3)
    assert np.negative(tv.TavrelRef(np.zeros((3, 4)))).shape == (1, 3, 4)
    zeros = tv.SOArray([3], tv.float32)
    zeros.fill(0)
    np.testing.assert_array_equal(np.add(a, zeros.__array__()), np.full((2, 3), 4))


def test_ufunc_methods_other_than_call():
    a = tv.TavrelRef(np.arange(4.0))[0]
    assert np.add.reduce(a) == 6.0
    np.testing.assert_array_equal(np.add.accumulate(a), [0, 1, 3, 6])
    np.testing.assert_array_equal(np.multiply.outer(a, a), np.multiply.outer(np.arange(4.0), np.arange(4.0)))
    np.testing.assert_array_equal(np.add.reduceat(a, [0, 2]), [1, 5])
    np.add.at(a, [0], 1)
    assert a[0] == 1.0
    out = tv.Tavrel([4], tv.float64)
    assert np.add(np.ones(4), 1, out=out) is out and out[3] == 2.0


@pytest.mark.parametrize("dtype", [None, np.float32, np.int8, np.dtype(np.complex128), "f8", np.bool_])
def test_array_protocol_gives_the_requested_dtype(dtype):
    nd = np.array([[1.5, -2.25, 0.0], [300.0, 7.0, -1.0]])
    for a in (tv.TavrelRef(nd.copy())[0], tv.SOArrayRef([nd[0].copy(), nd[1].copy()])):
        want = np.asarray(a) if dtype is None else np.asarray(a).astype(dtype)
        for got in (a.__array__(dtype), a.__array__(dtype=dtype, copy=True), np.asarray(a, dtype=dtype)):
            np.testing.assert_array_equal(got, want, strict=True)


@pytest.mark.parametrize("copy", [False, np.False_])
def test_array_protocol_refuses_to_avoid_the_copy(copy):
    a = tv.TavrelRef(np.zeros(3))
    with pytest.raises(ValueError, match="Unable to avoid copy"):
        a.__array__(copy=copy)
    with pytest.raises(ValueError, match="Unable to avoid copy"):
        a.__array__(np.float32, copy)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_array_ufunc_refuses_a_foreign_self(cls):
    for self in (5, np.zeros(2), tv.TavrelRef(np.zeros(2)) if cls is not tv.TavrelRef else tv.SOArray([2])):
        with pytest.raises(TypeError, match="incompatible function arguments"):
            cls.__array_ufunc__(self, np.add, "__call__", 1, 2)


def test_host_and_device():
    a = tv.TavrelRef(np.zeros(3))
    with pytest.raises(RuntimeError, match="^Array is already on host!$"):
        a.to_host()
    with pytest.raises(RuntimeError, match="^Device transfer not available on this platform!$"):
        a.to_device(tv.DType.float32)
    with pytest.raises(TypeError):
        a.to_device(5)


METHOD_TABLE = [
    "__repr__", "shape", "strides", "__len__", "__iter__", "size", "ndim", "itemsize", "nbytes", "dtype",
    "is_contiguous", "squeeze", "astype", "view", "__getitem__", "__setitem__", "fill", "to_host", "to_device",
    "sum", "max", "min", "mean", "__add__", "__radd__", "__sub__", "__rsub__", "__mul__", "__rmul__", "__truediv__",
    "__rtruediv__", "__iadd__", "__isub__", "__imul__", "__itruediv__", "__eq__", "__req__", "__ne__", "__rne__",
    "__lt__", "__rlt__", "__le__", "__rle__", "__gt__", "__rgt__", "__ge__", "__rge__", "__and__", "__rand__",
    "__or__", "__ror__", "__iand__", "__ior__", "__array__", "__array_priority__", "__array_ufunc__",
    "__array_function__",
    "__reduce__", "__copy__", "__deepcopy__"]
DOCSTRINGS = {
    "size": "The number of items in the array type.", "ndim": "The number of dimensions in the array type.",
    "itemsize": "The size in bytes of a single item in the array type.",
    "nbytes": "The total size in bytes of all items in the array type.",
    "dtype": "The data type of the underlying elements.", "is_contiguous": "Check if the underlying data is contiguous",
    "squeeze": "Collapse and remove all axes of length 1.", "astype": "Convert an Tavrel* to the specified data type.",
    "view": "Convert the array to a *View type for use in view-only APIs (like kernels).",
    "fill": "Broadcast a scalar value into an array.",
    "to_host": "Transfer a device array to host. If already on the host, return the same array.",
    "to_device": "Transfer a host array to device. If already on device, return the same array.",
}


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_method_table(cls):
    names = [n for n in vars(cls) if n in METHOD_TABLE]
    assert names == METHOD_TABLE
    assert cls.__hash__ is None and cls.__array_priority__ == 100.0
    for name, doc in DOCSTRINGS.items():
        # A property's doc is its text alone; a method's follows pybind11's signature line.
        if isinstance(getattr(cls, name), (property, types.GetSetDescriptorType)):
            assert getattr(cls, name).__doc__ == doc, name
        else:
            assert doc in getattr(cls, name).__doc__, name
    assert callable(cls.copy)
    # Only an Owner is rebuilt from a pickled state.
    assert ("__setstate__" in vars(cls)) == (cls in (tv.Tavrel, tv.SOArray))


def test_argument_rules():
    a = tv.Tavrel([2])
    assert a.astype(dtype=tv.DType.float64).dtype is tv.float64
    for call in (lambda: a.astype(), lambda: a.astype(10), lambda: a.astype(np.longdouble), lambda: a.fill(value=1),
                 lambda: tv.Tavrel.__len__(5)):
        with pytest.raises(TypeError):
            call()
    for attr in ("size", "ndim", "itemsize", "nbytes", "dtype", "is_contiguous", "__array_priority__"):
        with pytest.raises(AttributeError):
            setattr(a, attr, 1)
