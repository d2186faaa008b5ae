"""Memory safety and lifetimes under hostile and ordinary use: reversed sources,
ndarray subclasses, lists that change while they are read, objects used before
construction, sizes beyond 64 bits, ufunc keywords, long chains of derived
objects and reference cycles. Cases that used to crash the interpreter run in a
child process, so that a regression fails the test instead of ending the run."""

import gc
import subprocess
import sys
import textwrap
import weakref

import numpy as np
import pytest

import _pytavrel as tv

REFS = [tv.TavrelRef, tv.SOArrayRef]


def run_isolated(code):
    """Runs code in a fresh interpreter (numpy as np, the module as tv) and fails on any crash or error."""
    prelude = "import gc, sys\nimport numpy as np\nimport _pytavrel as tv\n"
    done = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=600)
    assert done.returncode == 0, done.stderr[-3000:]
    return done.stdout


@pytest.mark.parametrize("ref_cls", REFS, ids=lambda c: c.__name__)
@pytest.mark.parametrize("flip,key", [
    (np.s_[::-1], np.s_[:, 1]),
    (np.s_[::-2], np.s_[:, 1, ::2]),
    (np.s_[:, ::-1], np.s_[::-1, :, 2]),
    (np.s_[::-1, ::-1], np.s_[1:, 1:, 1]),
    (np.s_[::-1], np.s_[..., 1]),
])
def test_gathered_axis_stays_indirect_over_reversed_sources(ref_cls, flip, key):
    # A reversed source moves later axes' offsets below zero; the gathered axis
    # must still be read through the table, and writes must reach the blocks.
    code = f"""
    blocks = [np.arange(20.0).reshape(4, 5) + 100 * i for i in range(3)]
    sources = [b[{flip!r}] for b in blocks]
    r, model = tv.{ref_cls.__name__}(sources), np.stack(sources)
    v = r[{key!r}]
    np.testing.assert_array_equal(np.asarray(v), model[{key!r}])
    v.fill(-1.0)
    model[{key!r}] = -1.0
    v[...] = np.asarray(v) * 2
    model[{key!r}] *= 2
    np.testing.assert_array_equal(np.asarray(r), model)
    np.testing.assert_array_equal(np.stack(sources), model)
    """
    run_isolated(code)


def test_ndarray_subclass_is_read_from_its_own_memory():
    code = """
    class RedirectedBuffer(np.ndarray):
        def __buffer__(self, flags):
            return memoryview(np.full(self.shape, -9.0))
    base = np.arange(12.0).reshape(3, 4)
    sub = base.copy().view(RedirectedBuffer)
    for ref_cls in (tv.TavrelRef, tv.SOArrayRef):
        for r in (ref_cls(sub), ref_cls([sub, sub])):
            gc.collect()
            junk = [np.full(12, 5.0) for _ in range(100)]
            np.testing.assert_array_equal(np.asarray(r)[0], base)
            r[0, 0, 0] = 42.0
            assert sub[0, 0] == 42.0
            sub[0, 0] = 0.0
    a = tv.Tavrel([3, 4], tv.float64)
    a[...] = sub
    np.testing.assert_array_equal(np.asarray(a), base)
    np.testing.assert_array_equal(np.asarray(a + sub), base * 2)
    """
    run_isolated(code)


def test_list_is_read_once_as_a_snapshot():
    # An item's hook that replaces an already inspected item must not leave the
    # Ref addressing the replaced (freed) array.
    code = """
    items = [np.full((50, 50), 1.0), None]
    class Hook(np.ndarray):
        def __buffer__(self, flags):
            items[0] = np.full((50, 50), 7.0)
            gc.collect()
            return super().__buffer__(flags)
    items[1] = np.full((50, 50), 2.0).view(Hook)
    originals = list(items)
    r = tv.SOArrayRef(items)
    del originals
    gc.collect()
    junk = [np.full(2500, -1.0) for _ in range(50)]
    got = np.asarray(r)
    assert (got[0] == 1.0).all() and (got[1] == 2.0).all(), got[:, 0, 0]
    """
    run_isolated(code)


def test_every_class_refuses_use_before_construction():
    code = """
    import copy
    classes = [tv.Tavrel, tv.TavrelRef, tv.TavrelView, tv.SOArray, tv.SOArrayRef, tv.SOArrayView]
    uses = {
        "len": len, "bool": bool, "shape": lambda o: o.shape, "ndim": lambda o: o.ndim, "size": lambda o: o.size,
        "dtype": lambda o: o.dtype, "numpy dtype": np.result_type, "repr": repr, "sum": lambda o: o.sum(),
        "getitem": lambda o: o[0], "setitem": lambda o: o.__setitem__(0, 1), "fill": lambda o: o.fill(1),
        "view": lambda o: o.view(), "iter": iter, "add": lambda o: o + 1, "iadd": lambda o: o.__iadd__(1),
        "export": np.asarray, "ufunc": np.negative,
    }
    iterator_classes = [type(iter(tv.Tavrel([1]))), type(iter(tv.SOArray([1])))]
    for cls in iterator_classes:
        try:
            next(cls.__new__(cls))
        except TypeError as e:
            assert "not initialized" in str(e), e
        else:
            raise AssertionError("an unconstructed iterator was used")
    for cls in classes:
        for name, use in uses.items():
            try:
                use(cls.__new__(cls))
            except TypeError as e:
                assert "not initialized" in str(e), (cls, name, e)
            else:
                raise AssertionError(f"{cls.__name__}: {name} accepted an unconstructed object")
        if cls in (tv.Tavrel, tv.SOArray):
            good = cls([2])
            for use_as_operand in (lambda o: good + o, lambda o: good.__setitem__(0, o)):
                try:
                    use_as_operand(cls.__new__(cls))
                except TypeError as e:
                    assert "not initialized" in str(e), (cls, e)
                else:
                    raise AssertionError("an unconstructed operand was accepted")
    """
    run_isolated(code)


def test_sizes_beyond_64_bits_are_refused():
    code = """
    from numpy.lib.stride_tricks import as_strided
    def broadcast(n, dtype=np.uint8):
        return np.broadcast_to(np.zeros(1, dtype), (n,))
    def wild(shape, strides):
        return as_strided(np.zeros(2), shape=shape, strides=strides)
    cases = {
        "gathered elements beyond 64 bits": lambda cls: cls([broadcast(2**62)] * 4),
        "gathered elements beyond 63 bits": lambda cls: cls([broadcast(2**62)] * 2),
        "gathered bytes beyond 63 bits": lambda cls: cls([broadcast(2**60, np.int32)] * 8),
        "byte span of a wrapped array": lambda cls: cls(wild((3,), (2**62,))),
        "byte span of a gathered array": lambda cls: cls([wild((3, 3), (2**61, 2**61))]),
        "byte span of an operand": lambda cls: cls(np.zeros(3))[0] + wild((3,), (2**62,)),
        "byte span of a value": lambda cls: cls(np.zeros(3))[0].__setitem__(Ellipsis, wild((3,), (-2**62,))),
    }
    for cls in (tv.TavrelRef, tv.SOArrayRef):
        for name, case in cases.items():
            try:
                case(cls)
            except ValueError:
                pass
            else:
                raise AssertionError(f"{cls.__name__}: {name} was accepted")
    """
    run_isolated(code)


@pytest.mark.parametrize("ref_cls", REFS, ids=lambda c: c.__name__)
def test_sizes_that_fit_are_accepted(ref_cls):
    r = ref_cls([np.broadcast_to(np.zeros(1, np.uint8), (2**61,))] * 3)
    assert r.size == 3 * 2**61 and r.nbytes == 3 * 2**61 and r[2, 2**61 - 1] == 0
    r = ref_cls(np.lib.stride_tricks.as_strided(np.zeros(2), shape=(2,), strides=(2**62,)))
    assert r.shape == (1, 2) and r[:, 2:].shape == (1, 0) and r[:, 2:].size == 0


@pytest.mark.parametrize("ref_cls", REFS, ids=lambda c: c.__name__)
@pytest.mark.parametrize("step", [2**62, -2**62, 2**63 - 1, -2**63])
def test_huge_slice_steps_match_numpy(ref_cls, step):
    nd = np.arange(12.0).reshape(3, 4)
    r = ref_cls([nd, nd + 100])
    model = np.stack([nd, nd + 100])
    for key in (np.s_[::step], np.s_[:, ::step, 1], np.s_[1, 2, ::step], np.s_[:, 1:, ::step]):
        v = r[key]
        np.testing.assert_array_equal(np.asarray(v), model[key])
        v.fill(-1)
        model[key] = -1
        np.testing.assert_array_equal(np.asarray(r), model)


def test_ufunc_keywords_holding_module_arrays_are_exported():
    code = """
    x = tv.Tavrel([4], tv.float64)
    x[...] = np.arange(4.0)
    m = tv.SOArrayRef(np.array([True, False, True, False]))[0]
    y = tv.SOArrayRef(np.full(4, 10.0))[0]
    nx, nm = np.arange(4.0), np.array([True, False, True, False])
    out = np.zeros(4)
    np.testing.assert_array_equal(np.add(x, 1, where=m, out=out), np.add(nx, 1, where=nm, out=np.zeros(4)))
    assert np.add.reduce(x, where=m) == np.add.reduce(nx, where=nm)
    np.testing.assert_array_equal(np.add(x, y), nx + 10)
    np.testing.assert_array_equal(np.add(y, x), nx + 10)
    into = tv.Tavrel([4], tv.float64)
    assert np.add(np.ones(4), y, out=into, where=m) is into
    np.testing.assert_array_equal(np.asarray(into)[::2], [11.0, 11.0])
    """
    run_isolated(code)


def test_long_chains_of_derived_views_free_in_constant_stack():
    code = """
    for root in (tv.TavrelRef([np.zeros((2, 1, 3)), np.ones((2, 1, 3))]), tv.SOArray([2, 1, 3])):
        root.fill(3)
        for step in (lambda v: v[:], lambda v: v.view(), lambda v: v.squeeze(), lambda v: v[..., ::-1]):
            v = root
            for _ in range(200_000):
                v = step(v)
            assert np.asarray(v).sum() == 3 * v.size
            del v
    """
    run_isolated(code)


DERIVED = {
    "index": lambda a: a[0, 1:, ::-1],
    "index of index": lambda a: a[0][1:][::-1][...],
    "view": lambda a: a.view().view(),
    "squeeze": lambda a: a[:1].squeeze().squeeze(),
    "iteration": lambda a: next(iter(next(iter(a)))),
}


@pytest.mark.parametrize("name", DERIVED)
@pytest.mark.parametrize("make_root", [lambda: tv.TavrelRef([np.zeros((2, 3))] * 2), lambda: tv.SOArray([2, 2, 3])],
                         ids=["ref", "owner"])
def test_derived_views_keep_only_the_root(name, make_root):
    root = make_root()
    derived = DERIVED[name](root)
    assert any(r is root for r in gc.get_referents(derived))
    views = [o for o in gc.get_referents(derived) if isinstance(o, (tv.TavrelView, tv.SOArrayView))]
    assert views == []


CYCLES = {
    "gathered": lambda cls, f: cls([f, f]),
    "wrapped": lambda cls, f: cls(f),
    "view": lambda cls, f: cls([f])[0, ::2],
    "view of view": lambda cls, f: cls([f])[0][::2].view(),
    "iterator": lambda cls, f: iter(cls([f])),
}


@pytest.mark.parametrize("ref_cls", REFS, ids=lambda c: c.__name__)
@pytest.mark.parametrize("name", CYCLES)
def test_cycles_through_ndarray_subclasses_are_collected(ref_cls, name):
    class Frame(np.ndarray):
        pass

    frame = np.zeros((8, 8)).view(Frame)
    frame.stack = CYCLES[name](ref_cls, frame)
    alive = weakref.ref(frame)
    del frame
    gc.collect()
    assert alive() is None


@pytest.mark.parametrize("ref_cls", REFS, ids=lambda c: c.__name__)
@pytest.mark.parametrize("count", [11, 64, 1000])
def test_any_number_of_arrays_gathers(ref_cls, count):
    frames = [np.arange(12, dtype=np.float32).reshape(3, 4) + i for i in range(count)]
    r = ref_cls(frames)
    model = np.stack(frames)
    assert r.shape == model.shape and len(r) == count
    np.testing.assert_array_equal(np.asarray(r), model)
    np.testing.assert_array_equal(np.asarray(r + 1.5), model + 1.5)
    assert r.sum() == pytest.approx(model.sum(dtype=np.float64), rel=1e-6)
    for key in (np.s_[count - 1], np.s_[::-7, 1], np.s_[5:, ..., ::2]):
        np.testing.assert_array_equal(np.asarray(r[key]), model[key])
    rows = list(r)
    np.testing.assert_array_equal(np.asarray(rows[-1]), frames[-1])
    r[::3, 0] = -1
    assert all((f[0] == -1).all() == (i % 3 == 0) for i, f in enumerate(frames))
    del r, rows
    gc.collect()
    np.testing.assert_array_equal(np.asarray(ref_cls(frames)[count // 2]), frames[count // 2])


def test_arrays_keep_working_when_another_interpreter_imports_the_module():
    """Each interpreter has classes of its own; arrays made in the main one keep working while another interpreter
    uses the module and after it is gone."""
    out = run_isolated("""
        import _interpreters
        a = tv.Tavrel([3, 2], tv.float64)
        a.fill(1)
        sums = [float((a + a).sum())]
        other = _interpreters.create(_interpreters.new_config("legacy"))
        _interpreters.exec(other, "import _pytavrel as tv\\n"
                                  "b = tv.Tavrel([2], tv.float64)\\n"
                                  "b.fill(2)\\n"
                                  "assert float((b + b).sum()) == 8.0 and [float(r) for r in b[1:]] == [2.0]\\n"
                                  "assert b.dtype is tv.float64 and b.dtype == 'f8' and len(b) == 2 and b.shape == (2,)\\n")
        results = [type(a[0]).__name__, float((a + 1).sum()), [float(r.sum()) for r in a], float((-a).sum())]
        _interpreters.destroy(other)
        results += [type(a[0]).__name__, float((a + 1).sum()), [float(r.sum()) for r in a], float((a + a).sum())]
        assert a.dtype is tv.float64 and len(a) == 3 and a.shape == (3, 2)
        print(sums + results)
    """)
    assert out.strip() == str([12.0, "TavrelView", 12.0, [2.0] * 3, -6.0, "TavrelView", 12.0, [2.0] * 3, 12.0])


def test_class_swaps_between_module_classes_are_refused():
    """`x.__class__ = C` would make C's methods read x's record as another C++ type."""
    nd = np.arange(6.0).reshape(2, 3)
    objects = [tv.Float2(1, 2), tv.Float3(1, 2, 3), tv.Float4(1, 2, 3, 4), tv.Double2(1, 2), tv.Double3(1, 2, 3),
               tv.Double4(1, 2, 3, 4)]
    for owner_cls, ref_cls in ((tv.Tavrel, tv.TavrelRef), (tv.SOArray, tv.SOArrayRef)):
        ref = ref_cls(nd)
        objects += [owner_cls([2, 3], tv.float64), ref, ref[0:], iter(ref)]
    classes = [type(o) for o in objects]
    module_classes = {v for v in vars(tv).values()
                      if isinstance(v, type) and v is not tv.DType and not issubclass(v, BaseException)}
    assert module_classes <= set(classes), "every class of the module takes part"
    set_class = object.__dict__["__class__"].__set__  # Python's own setter, reachable from any code
    for obj in objects:
        for cls in classes:
            if cls is not type(obj):
                with pytest.raises(TypeError, match="__class__ assignment"):
                    obj.__class__ = cls
                with pytest.raises(TypeError, match="__class__ assignment"):
                    set_class(obj, cls)
                with pytest.raises(TypeError, match="__class__ assignment"):
                    set_class(obj, type("Sub", (cls,), {"__slots__": ()}))
    np.testing.assert_array_equal(np.asarray(objects[7]), nd[None])


def test_class_swaps_that_once_overran_the_heap_are_refused():
    out = run_isolated("""
        t = tv.Tavrel((3,), np.float64)
        try:
            t.__class__ = tv.Double4
            t.x = np.array([2**26], np.int64).view(np.float64)[0]
            t.__class__ = tv.Tavrel
            t.fill(1.0)
        except TypeError as e:
            print(e)
        d = tv.Double4(1, 2, 3, 4)
        try:
            d.__class__ = tv.Tavrel
            print(d.ndim)
        except TypeError as e:
            print(e)
        print(t.shape, d)
    """)
    assert out.splitlines() == [
        "__class__ assignment: '_pytavrel.Double4' deallocator differs from '_pytavrel.Tavrel'",
        "__class__ assignment: '_pytavrel.Tavrel' deallocator differs from '_pytavrel.Double4'",
        "(3,) Double4(x=1.0, y=2.0, z=3.0, w=4.0)"]


@pytest.mark.parametrize("base", [tv.Tavrel, tv.TavrelRef, tv.SOArray, tv.SOArrayRef])
def test_class_swaps_within_one_class_keep_working(base):
    first = type("First", (base,), {})
    second = type("Second", (base,), {})
    obj = first(np.arange(3.0)) if base in (tv.TavrelRef, tv.SOArrayRef) else first([3], tv.float64)
    obj.fill(2.0)
    obj.__class__ = second
    assert type(obj) is second and obj.__class__ is second and isinstance(obj, base)
    assert obj.sum() == 6.0
    # Python subclasses are collected by the cycle collector, so Python itself refuses
    # swaps between them and the classes that are not (Owners).
    if base in (tv.TavrelRef, tv.SOArrayRef):
        slotted = type("Slotted", (base,), {"__slots__": ()})
        plain = base(np.arange(3.0))
        plain.fill(1.0)
        plain.__class__ = slotted
        plain.__class__ = base
        assert type(plain) is base and plain.sum() == 3.0


@pytest.mark.parametrize("ref_cls", REFS, ids=lambda c: c.__name__)
def test_made_objects_take_weak_references_and_are_freed(ref_cls):
    """Views, iterator steps, iterators and operator results clear their weak references when freed."""
    frames = [np.arange(12.0).reshape(3, 4) + i for i in range(3)]
    r = ref_cls(frames)
    expected = np.stack(frames)[:, ::2]
    rows = iter(r)
    made = {"row": r[1], "slice": r[:, ::2], "step": next(rows), "iterator": rows, "sum": r + 1, "view": r.view()}
    freed = []
    watchers = [weakref.ref(obj, lambda _, name=name: freed.append(name)) for name, obj in made.items()]
    assert all(w() is not None for w in watchers)
    kept = made.pop("slice")
    del rows
    made.clear()
    assert sorted(freed) == sorted(["row", "step", "iterator", "sum", "view"])
    del r, frames
    gc.collect()
    np.testing.assert_array_equal(np.asarray(kept), expected)
    del kept
    assert "slice" in freed
