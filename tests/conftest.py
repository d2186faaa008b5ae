"""Shared helpers: every way the module can hold the same data, paired with the
NumPy array that holds what it should."""

import numpy as np
import pytest

import _pytavrel as tv

NUMPY_OF = {
    tv.bool: np.bool_, tv.uint8: np.uint8, tv.uint16: np.uint16, tv.uint32: np.uint32, tv.uint64: np.uint64,
    tv.int8: np.int8, tv.int16: np.int16, tv.int32: np.int32, tv.int64: np.int64,
    tv.float16: np.float16, tv.float32: np.float32, tv.float64: np.float64,
    tv.complex64: np.complex64, tv.complex128: np.complex128, tv.complex256: np.clongdouble,
}
# Every element type's name, in value order.
DTYPE_NAMES = ["bool", "char", "uint8", "uint16", "uint32", "uint64", "int8", "int16", "int32", "int64",
               "float32", "float64", "complex64", "complex128", "complex256",
               "vfloat2", "vfloat3", "vfloat4", "vdouble2", "vdouble3", "vdouble4", "float16"]
DTYPE_OF = {np.dtype(v): k for k, v in NUMPY_OF.items()}
NUMERIC = list(NUMPY_OF)
WRAPPABLE = NUMERIC  # every numeric type wraps and gathers, complex ones included


def sample(dtype, shape, seed=0):
    """Values of the given NumPy dtype with signs, fractions and (for floats) specials."""
    rng = np.random.default_rng(seed)
    dtype = np.dtype(dtype)
    n = int(np.prod(shape))
    if dtype == np.bool_:
        data = rng.random(n) < 0.5
    elif dtype.kind in "ui":
        info = np.iinfo(dtype)
        data = rng.integers(max(info.min, -1000), min(info.max, 1000), n, endpoint=True)
    else:
        data = rng.normal(0, 50, n)
        if dtype.kind == "c":
            data = data + 1j * rng.normal(0, 50, n)
    return np.asarray(data).astype(dtype).reshape(shape)


def owner(cls, nd):
    """An owning array of class cls (Tavrel or SOArray) holding nd's values."""
    out = cls(list(nd.shape), DTYPE_OF[nd.dtype])
    out[...] = nd
    return out


def forms(nd):
    """(label, array, expected ndarray) for each layout, storage kind and stride pattern.

    nd must be of a numeric type (bool, integers, floating or complex)."""
    blocks = [nd + np.asarray(i).astype(nd.dtype) if nd.dtype != np.bool_ else nd ^ bool(i % 2) for i in range(3)]
    stacked = np.stack(blocks)
    out = []
    for layout, owner_cls, ref_cls in (("tavrel", tv.Tavrel, tv.TavrelRef), ("soarray", tv.SOArray, tv.SOArrayRef)):
        o = owner_cls(list(nd.shape), DTYPE_OF[nd.dtype])
        o[...] = nd
        out.append((f"{layout}-owner", o, nd))
        out.append((f"{layout}-ref", ref_cls(nd.copy()), nd[None]))
        out.append((f"{layout}-gathered", ref_cls([b.copy() for b in blocks]), stacked))
        out.append((f"{layout}-gathered-item", ref_cls([b.copy() for b in blocks])[1], blocks[1]))
        if nd.ndim >= 1:
            out.append((f"{layout}-gathered-strided", ref_cls([b.copy() for b in blocks])[::-2, ..., ::-1],
                        stacked[::-2, ..., ::-1]))
            out.append((f"{layout}-view-reversed", ref_cls(nd.copy())[0, ::-1], nd[::-1]))
        if nd.ndim >= 2:
            t = nd.copy().T
            out.append((f"{layout}-view-transposed", ref_cls(t)[0], t))
            out.append((f"{layout}-gathered-column", ref_cls([b.copy() for b in blocks])[:, 1], stacked[:, 1]))
    return out


@pytest.fixture
def frames():
    return [np.arange(12, dtype=np.float32).reshape(3, 4) * (i + 1) for i in range(3)]


STRIDED_KEY = (slice(None, None, -1), slice(1, None), slice(None, None, 2))


def frame_stacks(count=4, frame_shape=(6, 10), seed=0):
    """(label, array, frames, expected) for float32 frames held as separate ndarrays: gathered by each Ref
    class, copied into each Owner class, and a strided View of the gathered frames. frames are the
    ndarrays the array writes into (None for an Owner); expected holds what the array should."""
    out = []
    for ref_cls, owner_cls in ((tv.TavrelRef, tv.Tavrel), (tv.SOArrayRef, tv.SOArray)):
        frames = [sample(np.float32, frame_shape, seed + i) for i in range(count)]
        out.append((ref_cls.__name__, ref_cls(frames), frames, np.stack(frames)))
        frames = [sample(np.float32, frame_shape, seed + i) for i in range(count)]
        out.append((f"{ref_cls.__name__}-strided", ref_cls(frames)[STRIDED_KEY], frames, np.stack(frames)[STRIDED_KEY]))
        stacked = np.stack([sample(np.float32, frame_shape, seed + i) for i in range(count)])
        out.append((owner_cls.__name__, owner(owner_cls, stacked), None, stacked))
    return out
