"""Gather separately allocated frames into one array without copying them."""

import numpy as np

import _pytavrel as tv

rng = np.random.default_rng(0)
frames = [rng.random((480, 640), dtype=np.float32) for _ in range(8)]

stack = tv.TavrelRef(frames)
print("gathered:", type(stack).__name__)
print("  shape   ", stack.shape)
print("  strides ", stack.strides, "(axis 0 selects a frame; the others are byte strides)")
print("  size    ", stack.size, "elements,", stack.nbytes, "bytes")
print("  dtype   ", stack.dtype)

# Writing through the gathered array changes the frames themselves.
stack.fill(0.25)
print("frame 3 after fill:", frames[3][0, :4])

exported = np.asarray(stack)
print("exported to NumPy:", exported.shape, exported.dtype, "equal to np.stack:",
      np.array_equal(exported, np.stack(frames)))
