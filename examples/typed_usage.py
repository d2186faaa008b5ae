"""A small user script that type-checks with mypy --strict against the shipped stubs."""

import numpy as np
import numpy.typing as npt

import _pytavrel as tv


def normalised_frames(frames: list[npt.NDArray[np.float32]]) -> npt.NDArray[np.float32]:
    stack = tv.TavrelRef(frames)
    peak = stack.max()
    assert isinstance(peak, float)
    scaled = stack / peak
    result: npt.NDArray[np.float32] = np.asarray(scaled)
    return result


def describe(a: tv.Tavrel) -> str:
    shape: tuple[int, ...] = a.shape
    return f"{a.dtype.name} {shape} {a.nbytes} bytes"


if __name__ == "__main__":
    out = normalised_frames([np.ones((2, 3), np.float32) * (i + 1) for i in range(3)])
    print(out.shape, describe(tv.Tavrel([2, 3], tv.float64)))
