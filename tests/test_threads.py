"""Threads: large work runs without the interpreter's lock and is split over the library's pool. Results must be
the same bits for every number of threads, equal to NumPy's, with several Python threads at once and after fork."""

import multiprocessing
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import _pytavrel as tv

# Each frame 120,000 float32 values: a stack of six is well above the size from which work is split.
FRAMES, ROWS, COLS = 6, 300, 400


# (frame, row, column) of 300,000 elements, many of them repeated, as numpy.unravel_index gives them (columns of
# one array, read in place), the rows counted from the end.
ELEMENTS = np.unravel_index(np.random.default_rng(5).integers(0, FRAMES * ROWS * COLS, 300_000), (FRAMES, ROWS, COLS))
ELEMENTS = (ELEMENTS[0], ELEMENTS[1] - ROWS, ELEMENTS[2])


def frames(dtype=np.float32, seed=0):
    rng = np.random.default_rng(seed)
    out = [rng.normal(0, 50, (ROWS, COLS)).astype(dtype) for _ in range(FRAMES)]
    if np.dtype(dtype).kind == "f":
        out[2][7, 9] = np.nan
        out[3][0, :5] = -0.0
    return out


@pytest.fixture(autouse=True)
def restore_thread_count():
    before = tv.get_num_threads()
    yield
    tv.set_num_threads(before)


def same_bits(x, like=None):
    """The result's type and bytes, for exact comparison; a Python scalar is taken as like's type."""
    x = np.asarray(x, dtype=like[0] if like is not None and np.isscalar(x) else None)
    return x.dtype, x.shape, x.tobytes()


def computations():
    """(name, compute(stack, frames list), expected from the stacked ndarray)."""
    cases = []
    for axis in (None, 0, 1, 2, (1, 2), (0, 2)):
        for op in ("sum", "mean", "min", "max"):
            cases.append((f"{op}-{axis}", lambda s, fs, op=op, axis=axis: getattr(s, op)(axis=axis),
                          lambda n, op=op, axis=axis: getattr(n, op)(axis=axis)))
    cases += [
        ("sum-float64", lambda s, fs: s.sum(dtype=tv.float64), lambda n: n.sum(dtype=np.float64)),
        ("sum-owner", lambda s, fs: s.astype(tv.float32).sum(), lambda n: n.sum()),
        ("max-owner", lambda s, fs: s.astype(tv.float32).max(), lambda n: n.max()),
        ("add", lambda s, fs: s + s[::-1], lambda n: n + n[::-1]),
        ("scale", lambda s, fs: s * 2.5, lambda n: n * 2.5),
        ("background", lambda s, fs: (s - fs[0]) * 3 + 1, lambda n: (n - n[0]) * 3 + 1),
        ("negative", lambda s, fs: -s, lambda n: -n),
        ("compare", lambda s, fs: s > fs[1], lambda n: n > n[1]),
        ("cast", lambda s, fs: s.astype(tv.float64), lambda n: n.astype(np.float64)),
        ("cast-int", lambda s, fs: s.astype(tv.int16), lambda n: n.astype(np.int16)),
        ("gather", lambda s, fs: s[[5, 0, 3, 3]], lambda n: n[[5, 0, 3, 3]]),
        ("gather-columns", lambda s, fs: s[:, :, [399, 0, 7]], lambda n: n[:, :, [399, 0, 7]]),
        ("gather-elements", lambda s, fs: s[ELEMENTS], lambda n: n[ELEMENTS]),
        ("export-strided", lambda s, fs: s[::-1, ::2], lambda n: n[::-1, ::2]),
        ("transposed", lambda s, fs: s.transpose(1, 2, 0) * 2 - s.T.T.transpose(1, 2, 0),
         lambda n: n.transpose(1, 2, 0) * 2 - n.transpose(1, 2, 0)),
        ("transposed-max", lambda s, fs: s.T.max(axis=2), lambda n: n.T.max(axis=2)),
        ("reshaped-min", lambda s, fs: s.reshape(FRAMES, 2, -1).min(axis=2), lambda n: n.reshape(FRAMES, 2, -1).min(axis=2)),
        ("cumsum", lambda s, fs: s.cumsum(), lambda n: n.cumsum()),
        ("cumsum-frames", lambda s, fs: s.cumsum(axis=0), lambda n: n.cumsum(axis=0)),
        ("cumsum-rows", lambda s, fs: s.cumsum(axis=1), lambda n: n.cumsum(axis=1)),
        ("cumprod-columns", lambda s, fs: (s * 0.01).cumprod(axis=2), lambda n: (n * 0.01).cumprod(axis=2)),
    ]
    return cases


def integer_computations():
    return [
        ("sum", lambda s: s.sum(), lambda n: n.sum()),
        ("sum-axis0", lambda s: s.sum(axis=0), lambda n: n.sum(axis=0)),
        ("sum-frames", lambda s: s.sum(axis=(1, 2)), lambda n: n.sum(axis=(1, 2))),
        ("max", lambda s: s.max(), lambda n: n.max()),
        ("min-axis2", lambda s: s.min(axis=2), lambda n: n.min(axis=2)),
        ("mean-axis0", lambda s: s.mean(axis=0), lambda n: n.mean(axis=0)),
        ("background", lambda s: (s - s[0]) * 3 + 1, lambda n: (n - n[0]) * 3 + 1),
    ]


@pytest.mark.parametrize("ref_cls", [tv.TavrelRef, tv.SOArrayRef])
def test_results_are_the_same_bits_for_every_thread_count(ref_cls):
    fs = frames()
    stacked = np.stack(fs)
    rng = np.random.default_rng(1)
    ints = [rng.integers(0, 256, (ROWS, COLS), dtype=np.uint8) for _ in range(FRAMES)]
    stacked_ints = np.stack(ints)
    with np.errstate(invalid="ignore"):
        expected = {name: same_bits(numpy_form(stacked)) for name, _, numpy_form in computations()}
        expected.update({"int-" + name: same_bits(numpy_form(stacked_ints))
                         for name, _, numpy_form in integer_computations()})
    for threads in (1, 2, 3):
        tv.set_num_threads(threads)
        stack, int_stack = ref_cls(fs), ref_cls(ints)
        got = {name: same_bits(compute(stack, fs), expected[name]) for name, compute, _ in computations()}
        got.update({"int-" + name: same_bits(compute(int_stack), expected["int-" + name])
                    for name, compute, _ in integer_computations()})
        for name in expected:
            assert got[name] == expected[name], (threads, name)


def repeated(frame):
    """frame as every frame of a writable stack, its first axis of stride 0."""
    return np.lib.stride_tricks.as_strided(frame, (FRAMES,) + frame.shape, (0,) + frame.strides, writeable=True)


@pytest.mark.parametrize("threads", [2, 3])
@pytest.mark.parametrize("target", [
    lambda frame: tv.TavrelRef([frame] * FRAMES),
    lambda frame: tv.TavrelRef([np.zeros_like(frame) for _ in range(70)] + [frame] * FRAMES),
    lambda frame: tv.TavrelRef(repeated(frame))[0],
], ids=["one-frame-gathered-repeatedly", "after-70-other-frames", "stride-0-first-axis"])
def test_element_writes_into_frames_sharing_memory_keep_the_last_value(threads, target):
    """Positions in different ranges of the first axis that name one element in memory: the last value stays, as
    NumPy's writes in order leave it, however many threads share the work."""
    tv.set_num_threads(threads)
    frame = np.zeros((ROWS, COLS))
    expected = np.zeros((ROWS, COLS))
    values = np.arange(ELEMENTS[0].size, dtype=np.float64)
    # The last FRAMES frames, counted from the end.
    key = (ELEMENTS[0] - FRAMES,) + ELEMENTS[1:]
    target(frame)[key] = values
    repeated(expected)[key] = values
    np.testing.assert_array_equal(frame, expected)


@pytest.mark.parametrize("threads", [1, 2, 3])
def test_fill_assignment_and_inplace_match_numpy(threads):
    tv.set_num_threads(threads)
    fs = frames()
    expected = np.stack(fs)
    stack = tv.TavrelRef(fs)
    stack += 1.5
    expected += 1.5
    stack[1:4, ::2] = stack[0, ::2]
    expected[1:4, ::2] = expected[0, ::2]
    stack[[0, 5]] = -2
    expected[[0, 5]] = -2
    # Repeated elements keep the last of their values, however the writes are shared among threads.
    values = np.arange(ELEMENTS[0].size, dtype=np.float32)
    stack[ELEMENTS] = values
    expected[ELEMENTS] = values
    np.testing.assert_array_equal(np.stack(fs), expected)
    stack.fill(0.25)
    assert all((f == np.float32(0.25)).all() for f in fs)
    owner = tv.Tavrel([3_000_000], tv.float64)
    owner.fill(-1.5)
    assert (np.asarray(owner) == -1.5).all()


class InterruptedIndex:
    def __index__(self):
        raise KeyboardInterrupt


def test_thread_count_setting():
    assert tv.get_num_threads() >= 1
    tv.set_num_threads(np.int64(3))
    assert tv.get_num_threads() == 3
    for wrong in (0, -2, 1025, 2**31, 2**64, -2**70):
        with pytest.raises(ValueError, match=f"from 1 to 1024, got {wrong}$"):
            tv.set_num_threads(wrong)
    for wrong in (2.0, "2", None):
        with pytest.raises(TypeError, match="cannot be interpreted as an integer"):
            tv.set_num_threads(wrong)
    with pytest.raises(KeyboardInterrupt):
        tv.set_num_threads(InterruptedIndex())
    assert tv.get_num_threads() == 3
    code = "import _pytavrel as tv; print(tv.get_num_threads())"
    env = dict(os.environ, TAVREL_NUM_THREADS="3")
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "3"


def test_four_python_threads_over_shared_and_separate_arrays():
    tv.set_num_threads(3)  # one call at a time uses the pool; the others run on their own threads
    shared_frames = frames()
    shared = tv.TavrelRef(shared_frames)
    shared_expected = np.stack(shared_frames)
    start = threading.Barrier(4)
    failures = []

    def work(seed):
        try:
            own_frames = frames(seed=seed)
            own = tv.SOArrayRef(own_frames)
            own_expected = np.stack(own_frames)
            start.wait()
            for round_ in range(3):
                np.testing.assert_array_equal(np.asarray(shared.mean(axis=0)), shared_expected.mean(axis=0))
                np.testing.assert_array_equal(np.asarray(shared.max(axis=(1, 2))), shared_expected.max(axis=(1, 2)))
                np.testing.assert_array_equal(shared.sum(), shared_expected.sum())
                np.testing.assert_array_equal(np.asarray(shared * 2.5 - shared[0]),
                                              shared_expected * 2.5 - shared_expected[0])
                np.testing.assert_array_equal(np.asarray(shared[[4, 1]]), shared_expected[[4, 1]])
                # Writes into the thread's own frames, read back through NumPy.
                own += float(seed)
                own_expected += float(seed)
                np.testing.assert_array_equal(np.stack(own_frames), own_expected)
                own.fill(float(round_ + seed))
                assert all((f == round_ + seed).all() for f in own_frames)
                assert own.sum() == np.float32(FRAMES * ROWS * COLS * (round_ + seed))
                own_expected[...] = round_ + seed
        except BaseException as error:  # reported by the main thread
            failures.append(error)

    threads = [threading.Thread(target=work, args=(seed,)) for seed in range(1, 5)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures, failures[0]


def test_keys_rewritten_by_another_thread_never_reach_outside_the_array():
    # Large gathers and scatters run without the interpreter's lock, so another
    # thread may rewrite an index array or a mask while they read it: each call
    # must give a result, or an error, and never touch memory outside the array.
    a = tv.Tavrel([400_000], tv.float64)
    a.fill(1.0)
    positions = np.zeros(400_000, np.int64)
    mask = np.zeros(400_000, bool)
    values = np.arange(200_000, dtype=np.float64)
    stop = threading.Event()

    def rewrite():
        while not stop.is_set():
            positions[:] = 10**12
            mask[:] = True
            positions[:] = 0
            mask[:] = False
            mask[::2] = True

    writer = threading.Thread(target=rewrite)
    writer.start()
    try:
        for _ in range(150):
            for call in (lambda: a[positions], lambda: a.__setitem__(positions, 2.0),
                         lambda: a.__setitem__(mask, values)):
                try:
                    call()
                except (IndexError, ValueError):
                    pass
    finally:
        stop.set()
        writer.join()


def child_results(queue):
    fs = frames()
    stack = tv.TavrelRef(fs)
    stacked = np.stack(fs)
    queue.put([np.array_equal(np.asarray(stack.mean(axis=0)), stacked.mean(axis=0), equal_nan=True),
               bool(np.asarray(stack.sum(axis=(1, 2))).tobytes() == stacked.sum(axis=(1, 2)).tobytes()),
               np.array_equal(np.asarray(stack * 3), stacked * 3, equal_nan=True)])


# Python warns of any fork after a thread has started, the pool's too.
@pytest.mark.filterwarnings("ignore:This process .* is multi-threaded:DeprecationWarning")
def test_a_forked_child_computes_correctly():
    tv.set_num_threads(2)
    fs = frames()
    np.testing.assert_array_equal(np.asarray(tv.TavrelRef(fs) * 3), np.stack(fs) * 3)  # the pool exists now
    context = multiprocessing.get_context("fork")
    queue = context.Queue()
    child = context.Process(target=child_results, args=(queue,))
    child.start()
    results = queue.get(timeout=120)
    child.join(timeout=120)
    assert child.exitcode == 0
    assert results == [True, True, True]


@pytest.mark.parametrize("work", ["x + 1", "x.sum(axis=0)", "x.cumsum(axis=1)", "x[x > 0.5]",
                                  "tv.set_num_threads(2); tv.set_num_threads(3)"])
@pytest.mark.parametrize("threads", [1, 2])
def test_exit_while_a_daemon_thread_is_inside_a_large_call(work, threads):
    # The interpreter ends such a thread when it asks for the lock back during
    # finalization; the process must exit normally, as with NumPy.
    code = f"""
import threading, time
import _pytavrel as tv
tv.set_num_threads({threads})
x = tv.Tavrel((4, 1024, 1024), tv.float64)
x.fill(0.75)
{work}  # once first: NumPy's import and one-time set-ups are not what is tested here
def loop():
    while True:
        {work}
for _ in range(3):
    threading.Thread(target=loop, daemon=True).start()
time.sleep(0.2)
print("done")
"""
    for _ in range(3):
        out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
        assert (out.returncode, out.stdout, out.stderr) == (0, "done\n", ""), out.stderr[-2000:]
