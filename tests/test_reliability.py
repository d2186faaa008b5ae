"""Lifetimes, leaks and hostile arguments: the process must never crash, leak,
write through a read-only array or read memory whose owner is gone."""

import gc
import os
import sys

import numpy as np
import pytest

import _pytavrel as tv


def churn():
    """Allocate and free enough to reuse memory that was freed."""
    junk = [np.full(257, -3.0) for _ in range(300)]
    del junk
    gc.collect()


def orphan(make):
    """An object from make() whose every other reference has been dropped."""
    obj = make()
    gc.collect()
    churn()
    return obj


def base_ref():
    return tv.TavrelRef([np.arange(6.0).reshape(2, 3), np.arange(6.0).reshape(2, 3) + 10])


def inplace_ref():
    r = tv.SOArrayRef(np.arange(6.0))
    r += 1
    return r


def inplace_view():
    v = tv.Tavrel([4], tv.float64)
    v.fill(1)
    w = v.view()[1:]
    w += 1
    return w


LIFETIME_CASES = {
    "ref from ndarray": lambda: tv.TavrelRef(np.arange(6.0)),
    "ref from list": base_ref,
    "view by indexing": lambda: base_ref()[1, :, ::-1],
    "view of an owner": lambda: tv.Tavrel([5], tv.float64).view(),
    "squeeze": lambda: tv.SOArrayRef(np.arange(6.0).reshape(1, 6)).squeeze(),
    "iteration item": lambda: next(iter(base_ref())),
    "iterator": lambda: iter(base_ref()),
    "in-place result of a ref": inplace_ref,
    "in-place result of a view": inplace_view,
}


@pytest.mark.parametrize("name", LIFETIME_CASES)
def test_objects_keep_what_they_address_alive(name):
    obj = orphan(LIFETIME_CASES[name])
    if name == "iterator":
        obj = next(obj)
        gc.collect()
        churn()
    before = np.asarray(obj).copy()
    churn()
    np.testing.assert_array_equal(np.asarray(obj), before)
    obj.fill(7)
    churn()
    assert (np.asarray(obj) == 7).all()


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


CYCLE_CASES = {
    "Tavrel": lambda nd: tv.Tavrel([3, 4], tv.float32) + 1,
    "SOArray": lambda nd: (tv.SOArray([3, 4], tv.int32) < 2).sum(),
    "TavrelRef": lambda nd: tv.TavrelRef([nd, nd]).mean(),
    "SOArrayRef": lambda nd: repr(tv.SOArrayRef(nd)),
    "TavrelView": lambda nd: [row.max() for row in tv.TavrelRef(nd)[0]],
    "SOArrayView": lambda nd: np.asarray(tv.SOArrayRef(nd)[0, ::-1].astype(tv.float64)),
}


# AddressSanitizer holds freed memory in quarantine, so resident size says
# nothing about leaks under it.
@pytest.mark.skipif(bool(os.environ.get("TAVREL_SANITIZE")), reason="resident size is meaningless under ASan")
@pytest.mark.parametrize("name", CYCLE_CASES)
def test_create_operate_drop_cycles_do_not_leak(name):
    nd = np.arange(12, dtype=np.float32).reshape(3, 4)
    cycle = CYCLE_CASES[name]
    for _ in range(2000):
        cycle(nd)
    gc.collect()
    start = resident_bytes()
    for _ in range(100_000):
        cycle(nd)
    gc.collect()
    assert resident_bytes() - start < 1 << 20


def test_reused_large_buffers_are_never_shared():
    """Freed large Owner buffers are handed to the next large allocation; one
    that a View still addresses must not be, whatever the sizes."""
    nd = np.arange(400_000, dtype=np.float64)
    ref = tv.TavrelRef(nd)
    kept = []
    for k in range(8):
        kept.append((ref * k)[0, ::2])  # the product itself is dropped; its View keeps it
        scratch = (ref + 1).astype(tv.float32) + k
        del scratch
        kept.append((ref[:, : 300_000 + k] - k)[0])
    for k in range(8):
        np.testing.assert_array_equal(np.asarray(kept[2 * k]), nd[::2] * k)
        np.testing.assert_array_equal(np.asarray(kept[2 * k + 1]), nd[: 300_000 + k] - k)


@pytest.mark.skipif(bool(os.environ.get("TAVREL_SANITIZE")), reason="resident size is meaningless under ASan")
def test_freed_large_buffers_are_kept_within_a_bound():
    # 40 MB each: above any size malloc serves from its heap, so that a freed
    # buffer the cache does not keep goes back to the system.
    mb = 1 << 20
    arrays = [tv.Tavrel([5 * mb], tv.float64) for _ in range(8)]
    for a in arrays:
        a.fill(1.0)
    before = resident_bytes()
    del arrays, a
    gc.collect()
    # At most 256 MiB of freed buffers stay resident (six of them): the others are released.
    assert before - resident_bytes() >= 8 * 40 * mb - 256 * mb - 8 * mb


@pytest.mark.skipif(bool(os.environ.get("TAVREL_SANITIZE")), reason="resident size is meaningless under ASan")
def test_small_freed_buffers_do_not_push_out_a_large_one():
    mb = 1 << 20
    large = tv.Tavrel([16 * mb], tv.float64)  # 128 MiB
    large.fill(1.0)
    del large
    smalls = [tv.Tavrel([mb], tv.float64) for _ in range(10)]  # 8 MiB each, ten freed together
    for a in smalls:
        a.fill(1.0)
    del smalls, a
    gc.collect()
    before = resident_bytes()
    # A new large result reuses the cached large buffer: no new resident memory.
    again = tv.Tavrel([16 * mb], tv.float64)
    again.fill(2.0)
    assert resident_bytes() - before < 8 * mb


@pytest.mark.skipif(bool(os.environ.get("TAVREL_SANITIZE")), reason="resident size is meaningless under ASan")
@pytest.mark.parametrize(
    "large_mib, small_count",
    [(320, 0), (64, 20)],  # beyond 256 MiB together; pushed by a burst of more buffers than the cache counts
)
def test_two_newest_large_buffers_stay_cached(large_mib, small_count):
    mb = 1 << 20
    large = [tv.Tavrel([large_mib * mb // 8], tv.float64) for _ in range(2)]
    for a in large:
        a.fill(1.0)
    del large, a
    smalls = [tv.Tavrel([2 * mb // 8], tv.float64) for _ in range(small_count)]
    for a in smalls:
        a.fill(1.0)
    del smalls
    gc.collect()
    before = resident_bytes()
    again = [tv.Tavrel([large_mib * mb // 8], tv.float64) for _ in range(2)]
    for a in again:
        a.fill(2.0)
    assert resident_bytes() - before < 8 * mb


def test_wrapping_returns_the_reference_count():
    nd = np.zeros(4)
    before = sys.getrefcount(nd)
    r = tv.TavrelRef(nd)
    g = tv.SOArrayRef([nd, nd])
    v = r[0]
    s = tv.Tavrel([4], tv.float64)
    s += nd
    _ = s + nd
    s[...] = nd
    del r, g, v, s, _
    gc.collect()
    assert sys.getrefcount(nd) == before


def read_only(shape=(4,), dtype=np.float64):
    nd = np.zeros(shape, dtype)
    nd.flags.writeable = False
    return nd


HOSTILE = [
    ("shape of wrong type", lambda: tv.Tavrel("abc")),
    ("huge size", lambda: tv.Tavrel([2**62, 2**62])),
    ("negative size", lambda: tv.Tavrel([-1])),
    ("size beyond 64 bits", lambda: tv.Tavrel([2**70])),
    ("eleven axes", lambda: tv.Tavrel([1] * 11)),
    ("dtype of wrong type", lambda: tv.Tavrel([2], object())),
    ("dtype NumPy has and we lack", lambda: tv.Tavrel([2], "float128")),
    ("index array of floats", lambda: tv.TavrelRef(np.zeros(3))[0, np.zeros(2)]),
    ("index array out of bounds", lambda: tv.TavrelRef(np.zeros(3))[0, [3]]),
    ("mask of another shape", lambda: tv.TavrelRef(np.zeros(3))[0, np.ones(4, bool)]),
    ("ndarray with 33 axes", lambda: tv.TavrelRef(np.zeros([1] * 32))),
    ("byte-swapped ndarray", lambda: tv.TavrelRef(np.zeros(3, ">i4"))),
    ("structured ndarray", lambda: tv.TavrelRef(np.zeros(3, "i4,f8"))),
    ("object ndarray", lambda: tv.TavrelRef(np.array([object()]))),
    ("string ndarray", lambda: tv.TavrelRef(np.array(["a"]))),
    ("list with a non-ndarray", lambda: tv.TavrelRef([np.zeros(2), b"ab"])),
    ("list with a memoryview", lambda: tv.TavrelRef([memoryview(b"abcd")])),
    ("mismatched list", lambda: tv.SOArrayRef([np.zeros(2), np.zeros(3)])),
    ("index beyond 64 bits", lambda: tv.TavrelRef(np.zeros(3))[2**64]),
    ("huge negative index", lambda: tv.TavrelRef(np.zeros(3))[0, -2**62]),
    ("slice with object bounds", lambda: tv.TavrelRef(np.zeros(3))[0, "a":]),
    ("too many indices", lambda: tv.TavrelRef(np.zeros(3))[0, 0, 0]),
    ("operand of an unknown type", lambda: tv.Tavrel([3]) + object()),
    ("ragged list operand", lambda: tv.Tavrel([3]) + [[1, 2], [3]]),
    ("list operand NumPy makes an object array of", lambda: tv.Tavrel([3]) == [None, 2**70, "a"]),
    ("operand that does not broadcast", lambda: tv.Tavrel([3]) + np.zeros(4, np.float32)),
    ("integer operand beyond 64 bits", lambda: tv.Tavrel([3], tv.int64) + 2**64),
    ("integer operand beyond float64", lambda: tv.Tavrel([3]) + 2**1100),
    ("byte-swapped ndarray operand", lambda: tv.Tavrel([3]) + np.zeros(3, ">c16")),
    ("vector cast", lambda: tv.Tavrel([3], tv.vfloat3).astype(tv.int8)),
    ("vector export", lambda: np.sqrt(tv.Tavrel([3], tv.vfloat3))),
    ("ufunc out into a read-only array", lambda: np.add(np.ones(3), 1, out=tv.TavrelRef(np.zeros(3), read_only=True))),
]


@pytest.mark.parametrize("name", [name for name, _ in HOSTILE])
def test_hostile_arguments_raise_clear_errors(name):
    call = dict(HOSTILE)[name]
    with pytest.raises((TypeError, ValueError, OverflowError, IndexError, RuntimeError, MemoryError)) as info:
        call()
    assert str(info.value)


WRITES = {
    "fill": lambda a: a.fill(1),
    "setitem scalar": lambda a: a.__setitem__(0, 1),
    "setitem ndarray": lambda a: a.__setitem__(slice(None), np.ones(4)),
    "setitem array": lambda a: a.__setitem__(slice(None), tv.Tavrel([4], tv.float64)),
    "iadd": lambda a: a.__iadd__(1),
    "imul ndarray": lambda a: a.__imul__(np.ones(4)),
    "iand": lambda a: a.__iand__(1),
    "itruediv self": lambda a: a.__itruediv__(a),
}


def frozen_ref():
    nd = read_only()
    return tv.TavrelRef(nd)[0], nd


def frozen_gathered():
    nd = read_only()
    return tv.SOArrayRef([nd])[0], nd


def flagged_ref():
    nd = np.zeros(4)
    return tv.TavrelRef(nd, read_only=True)[0], nd


@pytest.mark.parametrize("name", WRITES)
@pytest.mark.parametrize("make", [frozen_ref, frozen_gathered, flagged_ref], ids=lambda f: f.__name__)
def test_no_write_through_read_only_arrays(name, make):
    a, nd = make()
    original = nd.copy()
    with pytest.raises((ValueError, TypeError)):
        WRITES[name](a)
    np.testing.assert_array_equal(nd, original)
