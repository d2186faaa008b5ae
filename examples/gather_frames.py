"""The main job end to end: frames held as separate NumPy arrays are gathered
into one array without copying, normalised with operators, reduced, sliced and
handed back to NumPy; the same work through numpy.stack is timed beside it."""

import time

import numpy as np

import _pytavrel as tv

rng = np.random.default_rng(0)
frames = [rng.random((480, 640), dtype=np.float32) * (i + 1) for i in range(8)]

stack = tv.TavrelRef(frames)
print("gathered:", type(stack).__name__)
print("  shape   ", stack.shape)
print("  strides ", stack.strides, "(axis 0 selects a frame; the others are byte strides)")
print("  size    ", stack.size, "elements,", stack.nbytes, "bytes")
print("  dtype   ", stack.dtype)


def ours():
    gathered = tv.TavrelRef(frames)
    normalised = (gathered - gathered.mean()) / gathered.max()  # a new owning array
    region = normalised[:, 100:200, 300:400]  # a view, no copy
    return region.mean(), np.asarray(region)


def with_numpy():
    stacked = np.stack(frames)  # copies every frame
    normalised = (stacked - stacked.mean()) / stacked.max()
    region = normalised[:, 100:200, 300:400]
    return region.mean(), np.array(region)


(mean, region), (np_mean, np_region) = ours(), with_numpy()
print(f"region mean: {mean:.6f} (NumPy {np_mean:.6f}); region exported as {region.shape} {region.dtype}")
print("same region as NumPy:", np.allclose(region, np_region, rtol=1e-5, atol=1e-6))

# Writing through the gathered array changes the frames themselves.
stack[3, 0, :4] = 0.25
print("frame 3 after assignment:", frames[3][0, :5])


def best_of(fn, repeat=7):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


t_ours, t_numpy = best_of(ours), best_of(with_numpy)
print(f"gather + normalise + reduce + slice + export: {t_ours * 1e3:.1f} ms here, "
      f"{t_numpy * 1e3:.1f} ms through numpy.stack (ratio {t_ours / t_numpy:.2f})")

# The mean frame and the maximum projection of a clip, reduced where the frames
# lie, beside the NumPy way of stacking the frames first.
clip = [rng.random((480, 640), dtype=np.float32) for _ in range(30)]
gathered_clip = tv.TavrelRef(clip)

mean_frame, max_projection = gathered_clip.mean(axis=0), gathered_clip.max(axis=0)
stacked_clip = np.stack(clip)
print(f"mean frame {mean_frame.shape} and maximum projection {max_projection.shape} of {len(clip)} frames")
print("  mean frame equals np.stack(frames).mean(axis=0):",
      np.array_equal(np.asarray(mean_frame), stacked_clip.mean(axis=0)))
print("  maximum projection equals np.stack(frames).max(axis=0):",
      np.array_equal(np.asarray(max_projection), stacked_clip.max(axis=0)))
for what, ours_fn, numpy_fn in (
        ("mean frame", lambda: gathered_clip.mean(axis=0), lambda: np.stack(clip).mean(axis=0)),
        ("maximum projection", lambda: gathered_clip.max(axis=0), lambda: np.stack(clip).max(axis=0))):
    t_ours, t_numpy = best_of(ours_fn), best_of(numpy_fn)
    print(f"  {what}: {t_ours * 1e3:.2f} ms here, {t_numpy * 1e3:.2f} ms through numpy.stack "
          f"(ratio {t_ours / t_numpy:.2f})")

# One frame of the clip handed to any DLPack consumer without copying: the
# consumer reads the frame's own memory.
frame_five = np.from_dlpack(gathered_clip[5])
print("  np.from_dlpack(clip[5]) shares the frame's memory:", np.shares_memory(frame_five, clip[5]))
