"""A small user script that type-checks with mypy --strict against the shipped stubs."""

import tempfile

import numpy as np
import numpy.typing as npt
import xarray as xr
import zarr

import _pytavrel as tv


def normalised_frames(frames: list[npt.NDArray[np.float32]]) -> npt.NDArray[np.float32]:
    stack = tv.TavrelRef(frames)
    peak = stack.max()
    assert isinstance(peak, float)
    scaled = stack / peak
    result: npt.NDArray[np.float32] = np.asarray(scaled)
    return result


def without_narrowing(frames: list[npt.NDArray[np.float32]], threshold: float) -> tuple[tv.Tavrel, float, tv.Tavrel]:
    s = tv.TavrelRef(frames)
    # Reductions without axes give Python scalars of the element type, typed loosely as NumPy types its own;
    # with axes they give the Owner; a mask of the module's selects an Owner; astype copies into an Owner.
    normalised: tv.Tavrel = (s - s.min()) / (s.max() - s.min())
    bright_mean: float = s[s > threshold].mean() + 1.0
    spread: tv.Tavrel = s.std(axis=0) * 2.0
    widened: tv.Tavrel = s.astype(np.float64)
    return normalised, bright_mean, spread + widened[0]


def describe(a: tv.Tavrel) -> str:
    shape: tuple[int, ...] = a.shape
    return f"{a.dtype.name} {shape} {a.nbytes} bytes"


def arithmetic(frames: list[npt.NDArray[np.float32]]) -> tv.Tavrel:
    stack = tv.TavrelRef(frames)
    # Every operator of any class gives the Owner of its layout; in-place ones keep the class.
    centred: tv.Tavrel = stack - stack[0]
    doubled: tv.Tavrel = 2 * stack
    negated: tv.Tavrel = -stack
    mask: tv.Tavrel = stack > 1
    stack += 1
    same: tv.TavrelRef = stack
    totals = same.sum(axis=0)
    assert isinstance(totals, tv.Tavrel)
    as_float: tv.Tavrel = centred.astype(np.float64) + doubled.astype("float32") + negated * mask
    return as_float + totals


def summary(frames: list[npt.NDArray[np.float32]]) -> tuple[tv.Tavrel, tv.Tavrel, list[int]]:
    stack = tv.TavrelRef(frames)
    # The computed ndarray methods read the frames where they lie and return new Owners.
    spread = stack.std(axis=0)
    assert isinstance(spread, tv.Tavrel)
    brightest = stack.argmax(axis=0)
    assert isinstance(brightest, tv.Tavrel)
    limited: tv.Tavrel = stack.clip(0, 2).round(1)
    stack.clip(0, 1, out=stack)  # written into the frames, as np.clip(stack, 0, 1, out=stack) is
    first: list[int] = brightest.flatten().tolist()
    return spread + limited[0], brightest, first


def frames_over_views(frames: list[npt.NDArray[np.float32]]) -> tuple[tv.TavrelView, tv.Tavrel, tv.Tavrel]:
    stack = tv.TavrelRef(frames)
    # The kind of key decides the class: slices, None and ellipses give Views sharing the frames' memory,
    # integer arrays and masks new Owners, so neither needs an isinstance assert.
    later: tv.TavrelView = stack[1:]
    rows: tv.TavrelView = later[:, ::2]
    widened: tv.TavrelView = stack[None, ..., 0:1]
    turned: tv.TavrelView = rows.T.swapaxes(0, 1).transpose()
    turned += 1  # written through into the frames
    picked: tv.Tavrel = stack[[0, 2]]
    bright = np.asarray(stack.max(axis=(1, 2))) > 1
    kept: tv.Tavrel = stack[bright]
    # reshape and ravel give a View where the memory allows it and a copy where not: both compute alike.
    flat = later.reshape(-1, stack.shape[2])
    first_columns: tv.Tavrel = flat[:, 0] + widened.ravel()[:1]
    return turned, picked + kept[0], first_columns


def labelled_and_stored(frames: list[npt.NDArray[np.float32]], store: str) -> xr.DataArray:
    stack = tv.TavrelRef(frames)
    # The DType member is a NumPy dtype to NumPy, zarr and xarray alike.
    assert stack.dtype == np.float32 and stack.dtype.itemsize == 4
    background = np.zeros(stack.shape[1:], stack.dtype)
    stored = zarr.create_array(store=store, shape=stack.shape, dtype=stack.dtype)
    stored[:] = stack
    stack[...] = stored[:]
    # xarray wraps the gathered frames without copying them: writes through it land in the frames.
    labelled = xr.DataArray(stack, dims=("t", "y", "x"))
    labelled[0] = background
    return labelled.mean("t")


if __name__ == "__main__":
    frames = [np.ones((2, 3), np.float32) * (i + 1) for i in range(3)]
    out = normalised_frames(frames)
    print(out.shape, describe(tv.Tavrel([2, 3], tv.float64)), arithmetic(frames).shape, summary(frames)[2],
          without_narrowing(frames, 1.5)[1])
    print([a.shape for a in frames_over_views(frames)])
    print(labelled_and_stored(frames, tempfile.mkdtemp(suffix=".zarr")).shape)
