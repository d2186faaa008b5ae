"""Frames held as separate NumPy arrays, gathered without copying and computed
chunk by chunk through Dask's threaded scheduler: Dask copies the gathered
array once, as it does an ndarray, reads the copy by slices (Views), and
stores a result back into the frames themselves."""

import dask
import dask.array as da
import numpy as np

import _pytavrel as tv

rng = np.random.default_rng(0)
frames = [rng.random((240, 320), dtype=np.float32) * (i + 1) for i in range(6)]
stack = tv.TavrelRef(frames)  # shape (6, 240, 320); no copy

# Dask takes the gathered array as it takes an ndarray: shape, dtype and slices.
d = da.from_array(stack, chunks=(2, 120, 160))  # type: ignore[no-untyped-call]  # Dask leaves it untyped
print("dask array:", d.shape, d.dtype, "in", d.npartitions, "chunks")

with dask.config.set(scheduler="threads"):
    mean_frame = d.mean(axis=0).compute()
    peak = d.max().compute()
    stacked = np.stack(frames)
    print("mean frame as NumPy:", np.allclose(mean_frame, stacked.mean(axis=0), rtol=1e-5))

    # Each chunk of the result depends on the same chunk of the frames only, so
    # it can be written back in place, chunk by chunk, into the gathered frames.
    normalised = (d - mean_frame) / peak
    da.store(normalised, stack)

expected = (stacked - stacked.mean(axis=0)) / stacked.max()

print("frames now hold the normalised stack:", np.allclose(np.stack(frames), expected, rtol=1e-5, atol=1e-6))
print("frame 2, first values:", frames[2][0, :4])
