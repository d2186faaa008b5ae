"""Times each operation against its NumPy counterpart in the same process.

Rounds alternate between the two so that machine noise hits both alike; the
table shows medians and their ratio (ours / NumPy) with the library's default
number of threads, the same ratio with the library held to one thread, the
ratio each case aims at (with the default threads), and for large cases the
effective bandwidth, beside that of a large numpy.copyto as the practical
limit. The header names the kernel variant the library chose at load
(TAVREL_FORCE_BASELINE=1 forces the baseline one) and the thread count.
After the table, Dask's threaded scheduler over a gathered stack runs with one
and two workers, the library's pool at one thread and at its default.
"""

import ctypes
import os
import pathlib
import statistics
import sys
import time

import numpy as np

import _pytavrel as tv

N = 10**7
ROUNDS = 7

# The ratio ours / NumPy each case should stay at or below.
TARGETS = {
    "asarray(TavrelRef 10x512x512 f32)": 1.0,
    "asarray(Tavrel f64 1e7)": 1.0,
    "astype f64->f32 1e7": 0.8,
    "astype i32->f64 1e7": 0.8,
    "astype f32->f16 1e7": 0.8,
    "fill(2.5) f32 1e7": 0.6,
    "a + b f32 1e7": 0.4,
    "a * 2.5 f64 1e7": 0.4,
    "ref + 1.5 vs np.stack + 1.5": 0.3,
    "ref + 1.5 vs contiguous + 1.5": 1.1,
    "ref += 1 (10 arrays)": 1.1,
    "a += 1 f64 1e7": 1.1,
    "sum() f32 1e7": 0.4,
    "sum() i32 1e7": 0.8,
    "sum() f16 1e7": 1.0,
    "mean() f64 1e7": 1.05,
    "max() f32 1e7": 0.6,
    "a + b 10 elements": 1.0,
    "a + 1.5 10 elements": 1.1,
    "x.dtype": 1.5,
    "len(x)": 1.3,
    "x.shape": 1.3,
    "x.ndim": 1.3,
    "x.size": 1.3,
    "a[i, j] scalar read": 1.2,
    "a[i] row view": 1.5,
    "a[2:-2, ::2] view": 1.3,
    "a.T view": 3.0,
    "gathered x.T view vs stacked.T": 3.0,
    "a.reshape(-1, 10) view": 3.0,
    "for row in a (1000 rows)": 2.0,
    "repr 1000 f64": 0.5,
    "ref.mean(axis=0) vs np.stack (30 frames)": 0.5,
    "ref.mean(axis=0) vs stacked.mean(axis=0)": 1.1,
    "ref.max(axis=0) vs np.stack": 0.5,
    "ref.sum(axis=(1, 2)) vs np.stack": 0.5,
    "np.mean(ref, axis=0) vs np.stack": 0.5,
    "ref + 1.5 100 frames vs 10 x 10 frames": 1.1,
    "v[...] = nd f32 1e7": 1.0,
    "a[:, ::2] = nd 4000x2500 f64": 1.0,
    "60 frames mean(axis=0) vs a NumPy loop": 0.6,
    "60 frames max(axis=0) vs a NumPy loop": 0.6,
    "60 frames mean(axis=0) vs np.stack": 0.1,
    "60 frames x - bg vs np.stack - bg": 0.2,
    "60 frames (x - bg) * c + 1 u8 vs np.stack": 0.5,
    "60 frames (x - bg) * c + 1 f32 vs np.stack": 0.3,
    "x[x > t] 60x480x640 f32": 1.2,
    "x[x > t] 60 frames": 1.2,
    "x[x > t] = v 60x480x640 f32": 1.2,
    "x[x > t] = v 60 frames": 1.2,
    "x[m] = y 60 frames": 1.2,
    "cumsum() f64 1e6": 1.2,
    "cumsum() 2x500x1000 f64": 1.2,
    "cumsum(axis=1) 20x5000x10 f64": 1.2,
    "ax.hist(x[0].ravel()) 480x640 f32": 1.2,
}


def kernel_variant():
    """The variant the loaded library runs, asked from the library itself."""
    library = pathlib.Path(tv.__file__).with_name("libtavrel.so.1")
    try:
        query = ctypes.CDLL(str(library)).tavrel_kernel_variant
    except (OSError, AttributeError):
        return "unknown"
    query.restype = ctypes.c_char_p
    return query().decode()


def timed(fn, repeat):
    start = time.perf_counter()
    for _ in range(repeat):
        fn()
    return (time.perf_counter() - start) / repeat


def measure(ours, theirs):
    # Enough repetitions per round for about 20 ms.
    once = max(timed(theirs, 1), 1e-7)
    repeat = max(1, int(0.02 / once))
    ours_t, theirs_t = [], []
    for _ in range(ROUNDS):
        ours_t.append(timed(ours, repeat))
        theirs_t.append(timed(theirs, repeat))
    return statistics.median(ours_t), statistics.median(theirs_t)


def owner_from(nd):
    cls = tv.Tavrel
    a = cls(list(nd.shape), {np.float16: tv.float16, np.float32: tv.float32, np.float64: tv.float64,
                                 np.int32: tv.int32}[nd.dtype.type])
    a[...] = nd
    return a


def frame_reduction_cases():
    rng = np.random.default_rng(2)
    frames = [rng.random((480, 640), dtype=np.float32) for _ in range(30)]
    ref = tv.TavrelRef(frames)
    flat = np.stack(frames)
    fb = flat.nbytes
    yield "ref.mean(axis=0) vs np.stack (30 frames)", lambda: ref.mean(axis=0), lambda: np.stack(frames).mean(axis=0), fb
    yield "ref.mean(axis=0) vs stacked.mean(axis=0)", lambda: ref.mean(axis=0), lambda: flat.mean(axis=0), fb
    yield "ref.max(axis=0) vs np.stack", lambda: ref.max(axis=0), lambda: np.stack(frames).max(axis=0), fb
    yield "ref.sum(axis=(1, 2)) vs np.stack", lambda: ref.sum(axis=(1, 2)), lambda: np.stack(frames).sum(axis=(1, 2)), fb
    yield "np.mean(ref, axis=0) vs np.stack", lambda: np.mean(ref, axis=0), lambda: np.mean(np.stack(frames), axis=0), fb
    many = [rng.random((480, 640), dtype=np.float32) for _ in range(100)]
    ref100 = tv.TavrelRef(many)
    tens = [tv.TavrelRef(many[k : k + 10]) for k in range(0, 100, 10)]
    # The same elements both ways: one call over 100 frames against ten calls
    # over 10 of them each (the same 10 again would read them from cache).
    yield ("ref + 1.5 100 frames vs 10 x 10 frames", lambda: ref100 + 1.5,
           lambda: [ten + 1.5 for ten in tens], 2 * ref100.nbytes)


def sixty_frame_cases():
    """The frames job: 60 separately allocated 480x640 frames gathered into one stack."""
    rng = np.random.default_rng(3)
    frames = [rng.random((480, 640), dtype=np.float32) for _ in range(60)]
    ref = tv.TavrelRef(frames)
    fb = ref.nbytes

    def loop_mean():
        total = frames[0].copy()
        for f in frames[1:]:
            total += f
        return total / len(frames)

    def loop_max():
        peak = frames[0].copy()
        for f in frames[1:]:
            np.maximum(peak, f, out=peak)
        return peak

    bg = frames[0]
    yield "60 frames mean(axis=0) vs a NumPy loop", lambda: ref.mean(axis=0), loop_mean, fb
    yield "60 frames max(axis=0) vs a NumPy loop", lambda: ref.max(axis=0), loop_max, fb
    yield "60 frames mean(axis=0) vs np.stack", lambda: ref.mean(axis=0), lambda: np.stack(frames).mean(axis=0), fb
    yield "60 frames x - bg vs np.stack - bg", lambda: ref - bg, lambda: np.stack(frames) - bg, 2 * fb
    bytes8 = [(f * 255).astype(np.uint8) for f in frames]
    ref8, bg8 = tv.TavrelRef(bytes8), bytes8[0]
    yield ("60 frames (x - bg) * c + 1 u8 vs np.stack", lambda: (ref8 - bg8) * 3 + 1,
           lambda: (np.stack(bytes8) - bg8) * 3 + 1, 6 * ref8.nbytes)
    yield ("60 frames (x - bg) * c + 1 f32 vs np.stack", lambda: (ref - bg) * 3 + 1,
           lambda: (np.stack(frames) - bg) * 3 + 1, 6 * fb)


def mask_cases():
    """Boolean masks read and written, on a dense array and on 60 gathered frames, against NumPy on the same
    elements; a tenth of them selected. Writing v (above t) keeps the selection the same from call to call."""
    rng = np.random.default_rng(5)
    frames = [rng.random((480, 640), dtype=np.float32) for _ in range(60)]
    stacked = np.stack(frames)
    dense = owner_from(stacked)
    ref = tv.TavrelRef(frames)
    t, v = np.float32(0.9), 0.95
    fb = ref.nbytes
    yield "x[x > t] 60x480x640 f32", lambda: dense[dense > t], lambda: stacked[stacked > t], fb
    yield "x[x > t] 60 frames", lambda: ref[ref > t], lambda: stacked[stacked > t], fb

    def write(x):
        x[x > t] = v

    yield "x[x > t] = v 60x480x640 f32", lambda: write(dense), lambda: write(stacked), fb
    yield "x[x > t] = v 60 frames", lambda: write(ref), lambda: write(stacked), fb
    mask = stacked > t
    values = rng.random(int(mask.sum()), dtype=np.float32) + 1

    def place(x):
        x[mask] = values

    yield "x[m] = y 60 frames", lambda: place(ref), lambda: place(stacked), fb
    # Integer index arrays: a tenth of the elements of 60 frames, by flat position and by (frame, row, column).
    flat_dense = owner_from(stacked.ravel())
    flat = stacked.ravel()
    picks = rng.integers(0, flat.size, flat.size // 10)
    where = np.unravel_index(picks, stacked.shape)
    yield "a[idx] 1.8e6 of 1.8e7 f32", lambda: flat_dense[picks], lambda: flat[picks], 12 * picks.size
    yield "x[f, r, c] 60 frames", lambda: ref[where], lambda: stacked[where], 28 * picks.size

    def scatter(x):
        x[where] = v

    yield "x[f, r, c] = v 60 frames", lambda: scatter(ref), lambda: scatter(stacked), 28 * picks.size


def scan_cases():
    rng = np.random.default_rng(3)
    line, cube, tall = rng.random(10**6), rng.random((2, 500, 1000)), rng.random((20, 5000, 10))
    a_line, a_cube, a_tall = owner_from(line), owner_from(cube), owner_from(tall)
    yield "cumsum() f64 1e6", lambda: a_line.cumsum(), lambda: line.cumsum(), 2 * line.nbytes
    yield "cumsum() 2x500x1000 f64", lambda: a_cube.cumsum(), lambda: cube.cumsum(), 2 * cube.nbytes
    yield "cumsum(axis=1) 20x5000x10 f64", lambda: a_tall.cumsum(axis=1), lambda: tall.cumsum(axis=1), 2 * tall.nbytes


def hand_off_cases():
    # matplotlib takes an array through to_numpy() as one dataset, as it takes an ndarray.
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    frames = [np.random.default_rng(4).random((480, 640), dtype=np.float32) for _ in range(4)]
    ref = tv.TavrelRef(frames)
    _, axes = plt.subplots()

    def hist(values):
        axes.hist(values, bins=64)
        axes.cla()

    yield "ax.hist(x[0].ravel()) 480x640 f32", lambda: hist(ref[0].ravel()), lambda: hist(frames[0].ravel()), 0


def cases():
    rng = np.random.default_rng(0)
    frames = [rng.random((512, 512), dtype=np.float32) for _ in range(10)]
    ref = tv.TavrelRef(frames)
    flat = np.stack(frames)
    x64 = rng.random(N)
    x32 = rng.random(N, dtype=np.float32)
    y32 = rng.random(N, dtype=np.float32)
    i32 = rng.integers(-1000, 1000, N, dtype=np.int32)
    x16 = (x32 - 0.5).astype(np.float16)
    a64, a32, b32, ai32, a16 = owner_from(x64), owner_from(x32), owner_from(y32), owner_from(i32), owner_from(x16)
    big = rng.random((2000, 5000))
    big2 = rng.random((2000, 5000))
    abig, abig2 = owner_from(big), owner_from(big2)
    small_x, small_y = rng.random(10), rng.random(10)
    asmall, bsmall = owner_from(small_x), owner_from(small_y)
    mat = rng.random((1000, 8))
    amat = owner_from(mat)
    row1000 = rng.random(1000)
    arow = owner_from(row1000)
    target32 = tv.Tavrel([N], tv.float32)
    nd32 = np.empty(N, np.float32)
    wide = tv.Tavrel([4000, 2500], tv.float64)
    wide_nd = np.empty((4000, 2500))
    half = rng.random((4000, 1250))
    refcopy = [f.copy() for f in frames]
    ref_inplace = tv.TavrelRef(refcopy)
    flat_inplace = flat.copy()
    fb = flat.nbytes

    yield "asarray(TavrelRef 10x512x512 f32)", lambda: np.asarray(ref), lambda: np.stack(frames), 2 * fb
    yield "asarray(Tavrel f64 1e7)", lambda: np.asarray(a64), lambda: x64.copy(), 2 * x64.nbytes
    yield "astype f64->f32 1e7", lambda: a64.astype(tv.float32), lambda: x64.astype(np.float32), 12 * N
    yield "astype i32->f64 1e7", lambda: ai32.astype(tv.float64), lambda: i32.astype(np.float64), 12 * N
    yield "astype f32->f16 1e7", lambda: a32.astype(tv.float16), lambda: x32.astype(np.float16), 6 * N
    yield "fill(2.5) f32 1e7", lambda: a32.fill(2.5), lambda: x32.fill(2.5), 4 * N
    yield "a + b f32 1e7", lambda: a32 + b32, lambda: x32 + y32, 12 * N
    yield "a * 2.5 f64 1e7", lambda: a64 * 2.5, lambda: x64 * 2.5, 16 * N
    yield "ref + 1.5 vs np.stack + 1.5", lambda: ref + 1.5, lambda: np.stack(frames) + 1.5, 2 * fb
    yield "ref + 1.5 vs contiguous + 1.5", lambda: ref + 1.5, lambda: flat + 1.5, 2 * fb
    yield "a + b i32+f64 1e7", lambda: ai32 + a64, lambda: i32 + x64, 20 * N
    yield "a[:, ::2] + b[:, ::2] f64", lambda: abig[:, ::2] + abig2[:, ::2], lambda: big[:, ::2] + big2[:, ::2], 12 * big.size
    yield "a < b f32 1e7", lambda: a32 < b32, lambda: x32 < y32, 9 * N

    def ours_iadd():
        target = ref_inplace
        target += 1

    def np_iadd():
        nonlocal flat_inplace
        flat_inplace += 1

    yield "ref += 1 (10 arrays)", ours_iadd, np_iadd, 2 * fb

    owner_inplace, nd_inplace = owner_from(x64), x64.copy()

    def ours_owner_iadd():
        target = owner_inplace
        target += 1

    def np_owner_iadd():
        target = nd_inplace
        target += 1

    yield "a += 1 f64 1e7", ours_owner_iadd, np_owner_iadd, 16 * N
    yield "sum() f32 1e7", a32.sum, x32.sum, 4 * N
    yield "sum() i32 1e7", ai32.sum, i32.sum, 4 * N
    yield "sum() f16 1e7", a16.sum, x16.sum, 2 * N
    yield "mean() f64 1e7", a64.mean, x64.mean, 8 * N
    yield "max() f32 1e7", a32.max, x32.max, 4 * N
    yield "a + b 10 elements", lambda: asmall + bsmall, lambda: small_x + small_y, None
    yield "a + 1.5 10 elements", lambda: asmall + 1.5, lambda: small_x + 1.5, None
    yield "x.dtype", lambda: ref.dtype, lambda: flat.dtype, None
    yield "len(x)", lambda: len(ref), lambda: len(flat), None
    yield "x.shape", lambda: ref.shape, lambda: flat.shape, None
    yield "x.ndim", lambda: ref.ndim, lambda: flat.ndim, None
    yield "x.size", lambda: ref.size, lambda: flat.size, None
    yield "a[i, j] scalar read", lambda: amat[500, 3], lambda: mat[500, 3], None
    yield "a[i] row view", lambda: amat[500], lambda: mat[500], None
    yield "a[2:-2, ::2] view", lambda: amat[2:-2, ::2], lambda: mat[2:-2, ::2], None
    yield "a.T view", lambda: amat.T, lambda: mat.T, None
    yield "gathered x.T view vs stacked.T", lambda: ref.T, lambda: flat.T, None
    yield "a.reshape(-1, 10) view", lambda: amat.reshape(-1, 10), lambda: mat.reshape(-1, 10), None

    def ours_iter():
        for _ in amat:
            pass

    def np_iter():
        for _ in mat:
            pass

    yield "for row in a (1000 rows)", ours_iter, np_iter, None
    yield "repr 1000 f64", lambda: repr(arow), lambda: repr(row1000), None

    def ours_assign():
        target32[...] = y32

    def np_assign():
        nd32[...] = y32

    yield "v[...] = nd f32 1e7", ours_assign, np_assign, 8 * N

    def ours_slice_assign():
        wide[:, ::2] = half

    def np_slice_assign():
        wide_nd[:, ::2] = half

    yield "a[:, ::2] = nd 4000x2500 f64", ours_slice_assign, np_slice_assign, 16 * half.size
    yield from frame_reduction_cases()
    yield from sixty_frame_cases()
    yield from mask_cases()
    yield from scan_cases()
    yield from hand_off_cases()


def duration(seconds):
    return f"{seconds * 1e3:9.3f}ms" if seconds >= 1e-4 else f"{seconds * 1e6:9.3f}us"


def dask_rows(default_threads):
    """Dask's threaded scheduler over a gathered stack of 60 frames: the time with two workers over that with
    one, with the library's pool held to one thread and at its default, and the default pool against one thread
    with two workers; then the same graph over np.stack of the frames, for the share of the time that is Dask's
    own (the scheduler, the tree that combines the chunks' sums) and splits over workers for neither."""
    try:
        import dask
        import dask.array as da
    except ImportError:
        print("dask: not installed")
        return
    rng = np.random.default_rng(4)
    frames = [rng.random((480, 640), dtype=np.float32) for _ in range(60)]
    sources = {"ours": tv.TavrelRef(frames), "numpy": np.stack(frames)}
    expressions = {name: ((da.from_array(source, chunks=(6, 480, 640)) - frames[0]) * 3 + 1).mean(axis=0)
                   for name, source in sources.items()}

    def run(source, workers, threads):
        tv.set_num_threads(threads)
        return lambda: dask.compute(expressions[source], scheduler="threads", num_workers=workers)

    configurations = [("ours", 1, 1), ("ours", 2, 1), ("ours", 1, default_threads), ("ours", 2, default_threads),
                      ("numpy", 1, 1), ("numpy", 2, 1)]
    times = {}
    for _ in range(ROUNDS):
        for key in configurations:
            times.setdefault(key, []).append(timed(run(*key), 3))
    t = {key: statistics.median(v) for key, v in times.items()}
    print(f"\ndask threaded scheduler, 60 frames, ((x - bg) * 3 + 1).mean(axis=0), ratio of times:")
    print(f"  pool at 1 thread: 2 workers / 1 worker   {t['ours', 2, 1] / t['ours', 1, 1]:5.2f}  (target <= 0.62)")
    print(f"  pool at {default_threads} threads: 2 workers / 1 worker  "
          f"{t['ours', 2, default_threads] / t['ours', 1, default_threads]:5.2f}")
    print(f"  2 workers: pool at {default_threads} / pool at 1          {t['ours', 2, default_threads] / t['ours', 2, 1]:5.2f}")
    print(f"  over np.stack: 2 workers / 1 worker      {t['numpy', 2, 1] / t['numpy', 1, 1]:5.2f}")
    print(f"  2 workers, pool at 1: ours / np.stack    {t['ours', 2, 1] / t['numpy', 2, 1]:5.2f}")
    tv.set_num_threads(default_threads)


def main():
    selected = sys.argv[1:]
    default_threads = tv.get_num_threads()
    src = np.random.default_rng(1).random(4 * N)
    dst = np.empty_like(src)
    copy_t = min(timed(lambda: np.copyto(dst, src), 3) for _ in range(5))
    print(f"kernel variant: {kernel_variant()}; threads: {default_threads} of {len(os.sched_getaffinity(0))} CPUs")
    print(f"practical limit: numpy.copyto of {src.nbytes / 1e6:.0f} MB: {2 * src.nbytes / copy_t / 1e9:.1f} GB/s\n")
    print(f"{'case':42s} {'ours':>11s} {'numpy':>11s} {'ratio':>7s} {'1 thr':>7s} {'target':>7s} {'GB/s':>7s}")
    for name, ours, theirs, nbytes in cases():
        if selected and not any(s in name for s in selected):
            continue
        tv.set_num_threads(default_threads)
        o, t = measure(ours, theirs)
        tv.set_num_threads(1)
        o1, t1 = measure(ours, theirs)
        tv.set_num_threads(default_threads)
        bandwidth = f"{nbytes / o / 1e9:7.1f}" if nbytes else ""
        target = f"{TARGETS[name]:7.2f}" if name in TARGETS else " " * 7
        print(f"{name:42s} {duration(o)} {duration(t)} {o / t:7.2f} {o1 / t1:7.2f} {target} {bandwidth}", flush=True)
    if not selected or "dask" in selected:
        dask_rows(default_threads)


if __name__ == "__main__":
    main()
