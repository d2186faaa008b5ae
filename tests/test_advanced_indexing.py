"""NumPy's integer scalars, None, integer arrays and boolean masks as keys, read
and written on every class and layout, against NumPy on the same data."""

import os
import re

import numpy as np
import pytest

import _pytavrel as tv
from conftest import NUMERIC, NUMPY_OF, forms, sample

OWNER = {"tavrel": tv.Tavrel, "soarray": tv.SOArray}
VIEW = {"tavrel": tv.TavrelView, "soarray": tv.SOArrayView}

def first_truth(x):
    """Whether x's first element is positive, as an array of no axes."""
    return (x > 0)[(slice(0, 1),) * x.ndim].squeeze()


# Keys for the (4, 5) sample; each form adds its own leading axis or not, and a
# key NumPy refuses on a form must be refused there too. A callable builds the
# key from the array it indexes (masks from the data itself).
BASIC_KEYS = [
    np.int64(1), np.uint8(0), (np.int32(-1), np.int16(2)), np.array(2), (slice(None), np.array(-1)),
    None, (None, 0), (Ellipsis, None), (0, None, slice(1, 3)), (None, Ellipsis, None), (slice(None, None, -1), None),
    (None, slice(None, None, 2), None, 1),
]
ADVANCED_KEYS = [
    [0, 2], np.array([-1, 0, 1]), ([0, 1], [1, 2]), (slice(None), [2, 0, 2]), (Ellipsis, [0]),
    ([[0], [1]], [0, 2]), ([0, 1], slice(1, 3)), (slice(1, None), [1]), (0, slice(None), [0, 1]),
    (np.array([2, 0]), None), (None, [1, 0]), ([1, 0], None, slice(None)), np.array([], np.int64), [],
    np.True_, np.False_, (np.True_, [1]), np.array([1, 0], np.uint64),
    lambda x: x > 0, lambda x: (x > 0)[0], (lambda x: (slice(None), np.asarray(x > 0)[:, 0])),
    lambda x: np.zeros(x.shape[:1], bool),
    # Positions of any integer type, byte order and strides, broadcast together.
    (np.array([[0], [-1]], np.int8), np.array([4, 0, 1], ">u2")), (slice(None), np.array([3, 9, 1, 9, 0])[::2]),
    (np.broadcast_to(np.array([0, -1]), (3, 2)), np.uint8(2)),
    # Advanced entries with any other entry between them (an empty ellipsis
    # too) put their axes first; masks of this module among other advanced
    # entries select by their true elements, those of no axes by their value.
    ([1, 0], Ellipsis, [2, 4]), (slice(None), [1, 0], Ellipsis, [2, 4]), (slice(None), [0, 2], None, [1]),
    lambda x: (x[..., 0] > 0, Ellipsis, [1]), lambda x: (None, x[..., 1] > 0, None, [3]),
    lambda x: (Ellipsis, first_truth(x), [1]), lambda x: (first_truth(x), Ellipsis, slice(1, 3), [0, 2]),
]
# Masks alone among basic entries, of every shape NumPy allows, as ndarrays of
# any strides and bytes (any byte other than 0 selects); built from the
# expected ndarray's shape, so both sides use the same mask.
MASK_KEYS = [
    lambda e: np.asarray(e) > 0, lambda e: np.asarray(e > 0)[..., 0], lambda e: (Ellipsis, np.asarray(e > 0)[(0,) * (e.ndim - 1)]),
    lambda e: (slice(None), np.asarray(e > 0)[0]), lambda e: (None, np.asarray(e > 0)),
    lambda e: (np.arange(e.shape[0]) % 2 == 0, slice(1, 4)), lambda e: (slice(None, None, -1), Ellipsis, e[(0,) * (e.ndim - 1)] < 0),
    lambda e: np.zeros(e.shape, bool), lambda e: np.ones(e.shape, bool), lambda e: (np.ones(e.shape[:1], bool), None),
    lambda e: (np.arange(e.size) % 3 * np.array([2, 255, 1])[np.arange(e.size) % 3]).astype(np.uint8).reshape(e.shape).view(bool),
    lambda e: np.flip(np.flip(e) > 0), lambda e: (e.T > 0).T,
    # An axis of extent 0 in a mask matches an axis of any extent.
    lambda e: np.zeros(0, bool), lambda e: (slice(None), np.zeros(0, bool)), lambda e: np.zeros(e.shape[:-1] + (0,), bool),
    lambda e: (Ellipsis, np.zeros((0, e.shape[-1]), bool)),
]


def build(key, x):
    return key(x) if callable(key) else key


def expect_same(label, got, want):
    if np.ndim(want) == 0:
        assert got == want, label
    else:
        np.testing.assert_array_equal(np.asarray(got), want, strict=True, err_msg=label)


@pytest.mark.parametrize("key,copies", [(k, False) for k in BASIC_KEYS] + [(k, True) for k in ADVANCED_KEYS],
                         ids=repr)
def test_getitem_like_numpy(key, copies):
    x = sample(np.int32, (4, 5), 31)
    for label, a, expected in forms(x):
        layout = label.split("-")[0]
        try:
            want = expected[build(key, expected)]
        except IndexError:
            with pytest.raises(IndexError):
                a[build(key, a)]
            continue
        got = a[build(key, a)]
        expect_same(label, got, want)
        if copies:
            # A copy, as in NumPy: an Owner that shares nothing with a.
            assert type(got) is OWNER[layout], label
            if got.size:
                got.fill(-7)
                assert not (np.asarray(a) == -7).any(), label
        elif np.ndim(want):
            assert type(got) is VIEW[layout], label


@pytest.mark.parametrize("key", MASK_KEYS, ids=range(len(MASK_KEYS)))
def test_mask_keys_like_numpy(key):
    """Reads, fills, and writes of values converted and broadcast, on every form."""
    x = sample(np.float64, (4, 5), 34)
    for label, a, expected in forms(x):
        k = key(expected)
        want = expected.copy()
        got = a[k]
        np.testing.assert_array_equal(np.asarray(got), want[k], strict=True, err_msg=label)
        assert type(got) is OWNER[label.split("-")[0]], label
        want[k] = -1.5
        a[k] = -1.5
        values = sample(np.int16, want[k].shape, 35)
        want[k] = values
        a[k] = values
        if want[k].ndim > 1:  # a value of fewer axes broadcasts; a mask over every axis takes a list only
            row = sample(np.float32, want[k].shape[1:], 36)
            want[k] = row
            a[k] = row
        np.testing.assert_array_equal(np.asarray(a), want, err_msg=label)


@pytest.mark.parametrize("key", BASIC_KEYS + ADVANCED_KEYS, ids=repr)
def test_setitem_like_numpy(key):
    x = sample(np.float64, (4, 5), 32)
    for label, a, expected in forms(x):
        want = expected.copy()
        try:
            want[build(key, want)] = 9.5
        except IndexError:
            with pytest.raises(IndexError):
                a[build(key, a)] = 9.5
            continue
        k = build(key, a)
        a[k] = 9.5
        np.testing.assert_array_equal(np.asarray(a), want, err_msg=label)
        value = sample(np.int16, np.shape(want[build(key, want)])[-1:], 33)
        want[build(key, want)] = value
        a[build(key, a)] = value
        np.testing.assert_array_equal(np.asarray(a), want, err_msg=label + " ndarray")


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_masks_on_gathered_frames(cls):
    frames = [sample(np.uint8, (6, 7), seed) for seed in range(4)]
    x = cls(frames)
    stacked = np.stack(frames)
    np.testing.assert_array_equal(np.asarray(x[x > 200]), stacked[stacked > 200], strict=True)
    x[x > 200] = 255
    x[1:, 2][x[1:, 2] < 50] = 0
    stacked[stacked > 200] = 255
    stacked[1:, 2][stacked[1:, 2] < 50] = 0
    np.testing.assert_array_equal(np.stack(frames), stacked)
    # A mask over the frames alone picks whole frames; the value broadcasts over them.
    pick = np.array([True, False, True, False])
    x[pick] = np.arange(7, dtype=np.uint8)
    stacked[pick] = np.arange(7, dtype=np.uint8)
    np.testing.assert_array_equal(np.stack(frames), stacked)
    np.testing.assert_array_equal(np.asarray(x[pick, :, [0, 6]]), stacked[pick, :, [0, 6]])
    # A mask of the other layout, and an integer index array of the module.
    other = tv.SOArrayRef if cls is tv.TavrelRef else tv.TavrelRef
    mask = other([f.copy() for f in frames]) > 100
    np.testing.assert_array_equal(np.asarray(x[mask]), stacked[stacked > 100])
    # A mask gathered from frames of its own (its own table of blocks), read and written through.
    gathered_mask, want_mask = other([f > 60 for f in frames]), stacked > 60
    np.testing.assert_array_equal(np.asarray(x[gathered_mask]), stacked[want_mask])
    x[1:, ::2][gathered_mask[1:, ::2]] = 3
    stacked[1:, ::2][want_mask[1:, ::2]] = 3
    np.testing.assert_array_equal(np.stack(frames), stacked)
    positions = tv.Tavrel([2], tv.int16)
    positions[...] = np.array([3, -4], np.int16)
    np.testing.assert_array_equal(np.asarray(x[:, positions]), stacked[:, [3, -4]])


def test_assignment_sources_and_overlap():
    nd = np.arange(10.0)
    a = tv.TavrelRef(nd)[0]
    a[[0, 1]] = a[1:3]  # the source is read before anything is written
    a[[2, 2, 2]] = np.array([5.0, 6.0, 7.0])  # repeated positions: the last write stays
    a[np.array([9, 8])] = tv.TavrelRef([np.array([-1.0]), np.array([-2.0])])[:, 0]
    zero = tv.Tavrel([1], tv.int8)
    zero.fill(0)
    a[[3]] = zero
    want = np.arange(10.0)
    want[[0, 1]] = want[1:3].copy()
    want[[2, 2, 2]] = [5, 6, 7]
    want[[9, 8]] = [-1, -2]
    want[3] = 0
    np.testing.assert_array_equal(nd, want)
    with pytest.raises(TypeError, match="Unrecognized type for assignment!"):
        a[[0]] = object()
    # Sources of the other layout, as a slice takes them.
    other = tv.SOArrayRef([np.array([7.0, 8.0])])[0]
    a[[0, 2]] = other
    a[np.arange(10) % 5 == 4] = other[::-1]
    want[[0, 2]] = [7, 8]
    want[[4, 9]] = [8, 7]
    np.testing.assert_array_equal(nd, want)
    with pytest.raises(OverflowError):
        tv.Tavrel([3], tv.uint8)[[0]] = 300


@pytest.mark.parametrize("ref_cls", [tv.TavrelRef, tv.SOArrayRef])
@pytest.mark.parametrize("case", ["single elements", "rows"])
def test_positions_in_the_target_are_read_before_it_is_written(ref_cls, case):
    """An index array that is part of the target: the first write turns a later position into one far
    outside the array, which NumPy never reads as a position."""
    if case == "single elements":
        nd = np.array([1, 0, 0])
        positions, key, values = nd, lambda p: p, np.array([10**12, 10**12, 7])
    else:
        nd = np.zeros((3, 4), np.int64)
        nd[0, :2] = [0, 1]
        positions, key, values = nd[0, :2], lambda p: (p, slice(None)), np.array([[0, 10**12, 0, 0], [5, 6, 7, 8]])
    want = nd.copy()
    want[key(positions.copy())] = values
    ref_cls(nd)[0][key(positions)] = values
    np.testing.assert_array_equal(nd, want)


def test_mask_writes_read_their_source_and_mask_first():
    nd = np.arange(10.0)
    a = tv.TavrelRef(nd)[0]
    want = nd.copy()
    a[nd % 2 == 0] = a[1:6]  # a[6] takes the old a[3], not the a[4] written before it
    want[want % 2 == 0] = want[1:6].copy()
    np.testing.assert_array_equal(nd, want)
    flags = np.array([True, False, False, True, False, False, False])
    b = tv.TavrelRef(flags)[0]
    want = flags.copy()
    b[flags[::-1]] = True  # the mask is b itself, reversed
    want[flags[::-1].copy()] = True
    np.testing.assert_array_equal(flags, want)
    # Elements sharing one place, written in order (work large enough to split): the last value stays.
    one, mine = np.zeros(1), np.zeros(1)
    pick = np.arange(300_000) % 3 > 0
    values = np.arange(float(pick.sum()))
    np.lib.stride_tricks.as_strided(one, (300_000,), (0,), writeable=True)[pick] = values
    tv.TavrelRef(np.lib.stride_tricks.as_strided(mine, (300_000,), (0,), writeable=True))[0][pick] = values
    assert mine[0] == one[0] == values[-1]


@pytest.mark.parametrize("dtype", NUMERIC, ids=str)
def test_masks_move_elements_of_every_size(dtype):
    """Runs long enough for the skipped groups of a sparse mask and their tails, on each element size."""
    frames = [sample(NUMPY_OF[dtype], (3, 53), seed) for seed in range(2)]
    x = tv.TavrelRef(frames)
    want = np.stack(frames)
    mask = np.zeros(want.shape, bool)
    mask[:, :, 3::17] = True
    mask[1, 2] = True
    np.testing.assert_array_equal(np.asarray(x[mask]), want[mask], strict=True)
    x[mask] = want[mask][::-1]
    want[mask] = want[mask][::-1].copy()
    x[~mask] = want[0, 0, 0]
    want[~mask] = want[0, 0, 0]
    np.testing.assert_array_equal(np.stack(frames), want)


@pytest.mark.parametrize("dtype", NUMERIC, ids=str)
def test_positions_naming_single_elements(dtype):
    """Positions for every axis (negative, repeated, broadcast) read and write single elements of every size."""
    rng = np.random.default_rng(41)
    for label, a, expected in forms(sample(NUMPY_OF[dtype], (4, 5), 42)):
        key = tuple(rng.integers(-n, n, (3, 1) if k == 0 else (1, 4)) for k, n in enumerate(expected.shape))
        want = expected.copy()
        np.testing.assert_array_equal(np.asarray(a[key]), want[key], strict=True, err_msg=label)
        values = sample(NUMPY_OF[dtype], (3, 4), 43)
        a[key] = values
        want[key] = values
        np.testing.assert_array_equal(np.asarray(a), want, err_msg=label)
        a[key] = values[0]
        want[key] = values[0]
        np.testing.assert_array_equal(np.asarray(a), want, err_msg=label)


def unaligned(a):
    """a's values in an int64 array that starts one byte into its buffer."""
    raw = np.zeros(a.nbytes + 1, np.uint8)
    out = raw[1:].view(np.int64).reshape(a.shape)
    out[...] = a
    return out


@pytest.mark.parametrize("layout", [
    lambda p: p, lambda p: p[::-1], lambda p: p[::3], lambda p: np.stack([p, p], axis=1)[:, 0],
    lambda p: p.reshape(-1, 2).T, lambda p: p.reshape(-1, 2)[::-1, ::-1], lambda p: p.astype(np.int32), unaligned,
], ids=["dense", "reversed", "strided", "column", "transposed", "reversed-2d", "int32", "unaligned"])
def test_index_arrays_of_every_layout(layout):
    """Index arrays are read in place where one step leads through them, copied otherwise: both give NumPy's elements."""
    rng = np.random.default_rng(44)
    stacked = sample(np.float32, (6, 300, 400), 45)
    where = tuple(layout(rng.integers(-n, n, 60_000)) for n in stacked.shape)
    x = tv.TavrelRef(list(stacked.copy()))
    np.testing.assert_array_equal(np.asarray(x[where]), stacked[where], strict=True)
    values = sample(np.float32, where[0].shape, 46)
    x[where] = values
    stacked[where] = values
    np.testing.assert_array_equal(np.asarray(x), stacked)


@pytest.mark.parametrize("threads", [1, 2])
def test_large_masks_like_numpy(threads):
    """Masks over enough elements to split the work, selecting none, few, half or all of them."""
    frames = [sample(np.float32, (257, 509), seed) for seed in range(4)]
    stacked = np.stack(frames)
    before = tv.get_num_threads()
    tv.set_num_threads(threads)
    try:
        for t in (1e9, 120, 0, -1e9):
            for label, x in (("ref", tv.TavrelRef([f.copy() for f in frames])), ("owner", tv.Tavrel(list(stacked.shape), tv.float32))):
                want = stacked.copy()
                x[...] = want
                np.testing.assert_array_equal(np.asarray(x[x > t]), want[want > t], strict=True, err_msg=label)
                np.testing.assert_array_equal(np.asarray(x[:, x[0] > t]), want[:, want[0] > t], err_msg=label)
                values = sample(np.float64, (int((want > t).sum()),), 36)
                x[want > t] = values
                want[want > t] = values
                x[:, ::-1][:, x[0] < t] = 7.0
                want[:, ::-1][:, want[0] < t] = 7.0
                np.testing.assert_array_equal(np.asarray(x), want, err_msg=label)
    finally:
        tv.set_num_threads(before)


class RefusedIndex(np.ndarray):
    """An integer ndarray whose __index__ raises, as NumPy passes on."""

    def __index__(self):
        raise ValueError("refused")


@pytest.mark.parametrize("key,error,message", [
    ([0, 4], IndexError, "^index 4 is out of bounds for axis 0 with size 4$"),
    ((slice(None), [-6]), IndexError, "^index -6 is out of bounds for axis 1 with size 5$"),
    (([0, 1], [0, 1, 2]), IndexError, r"^shape mismatch: indexing arrays could not be broadcast together with shapes \(2,\) \(3,\) $"),
    (np.ones((4, 4), bool), IndexError, "^boolean index did not match indexed array along axis 1; size of axis is 5 but size of corresponding boolean axis is 4$"),
    (np.array([0.0]), IndexError, "^arrays used as indices must be of integer \\(or boolean\\) type$"),
    ([1.5], IndexError, "must be of integer"), ((0, ["a"]), IndexError, "must be of integer"),
    ((0, 0, [0]), IndexError, "^Too many indices for array!$"), (np.ones((4, 5, 1), bool), IndexError, "^Too many indices"),
    ((Ellipsis, 0, 0, [0]), IndexError, "^Too many indices for array!$"),
    ((None,) * 9, ValueError, "at most 10 axes"), (np.int64(4), IndexError, "^Index out of bounds!$"),
    ((0, 1.0), IndexError, "^Unsupported index type!$"), (1.0, TypeError, "^Invalid indexing argument!$"),
    ("a", TypeError, "^Invalid indexing argument!$"), ({0: 1}, TypeError, "^Invalid indexing argument!$"),
    (np.array(1).view(RefusedIndex), ValueError, "^refused$"), ((0, np.array(1).view(RefusedIndex)), ValueError, "^refused$"),
])
def test_key_errors(key, error, message):
    a = tv.TavrelRef([np.zeros((4, 5)), np.ones((4, 5))])[1]
    before = np.asarray(a)
    with pytest.raises(error, match=message):
        a[key]
    with pytest.raises(error, match=message):
        a[key] = 1.0
    np.testing.assert_array_equal(np.asarray(a), before)


@pytest.mark.parametrize("threads", [1, 2])
def test_large_gathers_and_scatters_name_the_first_position_out_of_bounds_as_numpy(threads):
    # Large gathers of single elements check positions as they copy, in parts
    # that run at once; the error still names the one NumPy names.
    nd = np.zeros((300, 400))
    rows = np.zeros(400_000, np.int64)
    cols = np.zeros(400_000, np.int64)
    rows[300_000], cols[1_000], cols[350_000] = 10**9, -401, 400
    before = tv.get_num_threads()
    tv.set_num_threads(threads)
    try:
        for source, key in [(nd, (rows, cols)), (nd, (rows, 0)), (nd, (0, cols)), (nd.ravel(), (cols * 1000,))]:
            with pytest.raises(IndexError) as expected:
                source[key]
            target = tv.TavrelRef([source])[0]
            with pytest.raises(IndexError, match=f"^{re.escape(str(expected.value))}$"):
                target[key]
            # Writes check every position first, in parts that run at once, and write nothing.
            with pytest.raises(IndexError, match=f"^{re.escape(str(expected.value))}$"):
                target[key] = 1.0
            assert not source.any()
    finally:
        tv.set_num_threads(before)


def test_writes_refused_on_read_only_and_mismatched_values():
    frozen = np.zeros(4)
    frozen.flags.writeable = False
    with pytest.raises(ValueError, match="assignment destination is read-only"):
        tv.TavrelRef(frozen)[0][[1]] = 1
    a = tv.Tavrel([4], tv.float64)
    with pytest.raises(ValueError, match=r"shape mismatch: value array of shape \(3,\) could not be broadcast to "
                                         r"indexing result of shape \(2,\)"):
        a[[0, 1]] = np.zeros(3)
    pick = np.array([True, False, True, False])
    with pytest.raises(ValueError, match="assignment destination is read-only"):
        tv.TavrelRef(frozen)[0][pick] = 1
    with pytest.raises(ValueError, match="^NumPy boolean array indexing assignment cannot assign 3 input values to "
                                         "the 2 output values where the mask is true$"):
        a[pick] = np.zeros(3)
    with pytest.raises(TypeError, match="requires a 0 or 1-dimensional input, input has 2 dimensions$"):
        a[pick] = np.zeros((1, 2))
    grid = tv.Tavrel([4, 3], tv.float64)
    with pytest.raises(ValueError, match=r"^shape mismatch: value array of shape \(3,4\) could not be broadcast to "
                                         r"indexing result of shape \(2,3\)$"):
        grid[pick] = np.zeros((3, 4))
    # As in NumPy, a value may carry leading axes of extent 1.
    grid[pick] = np.arange(6.0).reshape(1, 2, 3)
    a[[0, 1]] = np.ones((1, 2))
    np.testing.assert_array_equal(np.asarray(grid)[pick], np.arange(6.0).reshape(2, 3))
    np.testing.assert_array_equal(np.asarray(a)[:2], [1, 1])


def test_new_axes_keep_the_indirect_axis_working():
    blocks = [np.arange(12.0).reshape(3, 4) + 100 * i for i in range(3)]
    stacked = np.stack(blocks)
    for cls in (tv.TavrelRef, tv.SOArrayRef):
        r = cls([b.copy() for b in blocks])
        keys = [(None, slice(None), 1), (slice(None), None, 2, None), (slice(None, None, -1), 1, None),
                (None, 2, None, slice(1, None), None)]
        for key in keys:
            v = r[key]
            np.testing.assert_array_equal(np.asarray(v), stacked[key], err_msg=repr(key))
            np.testing.assert_array_equal(np.asarray(v[..., 0]), stacked[key][..., 0], err_msg=repr(key))
        r[None, :, 1, None] = -1.0
        np.testing.assert_array_equal(np.stack([np.asarray(r)[i] for i in range(3)])[:, 1], -np.ones((3, 4)))
        # Up to ten axes, counting the new ones.
        assert r[(None,) * 7].shape == (1,) * 7 + (3, 3, 4)


@pytest.mark.skipif(bool(os.environ.get("TAVREL_SANITIZE")), reason="ASan aborts on a failed huge allocation")
def test_index_arrays_too_large_to_copy_raise_memory_error():
    x = tv.TavrelRef([np.arange(4.0)] * 11)
    huge = np.broadcast_to(0, (2**40,))
    with pytest.raises(MemoryError):
        x[huge]
    with pytest.raises(MemoryError):
        x[huge] = 1.0
