import enum
import subprocess
import sys

import pytest

import _pytavrel as tv
from conftest import DTYPE_NAMES

ARRAY_CLASSES = [tv.TavrelView, tv.TavrelRef, tv.Tavrel, tv.SOArrayView, tv.SOArrayRef, tv.SOArray]


def test_module_attributes_in_order():
    assert tv.__doc__ == "Non-contiguous (Tavrel) Array Classes."
    names = [n for n in vars(tv) if not n.startswith("__") and n != "_pybind11_conduit_v1_"]
    assert names == ["DType", *DTYPE_NAMES, "Float2", "Float3", "Float4", "Double2", "Double3", "Double4",
                     "TavrelView", "TavrelRef", "Tavrel", "SOArrayView", "SOArrayRef", "SOArray", "_from_buffers",
                     "OperandTypeError",
                     "get_num_threads", "set_num_threads"]


def test_dtype_is_a_plain_enum():
    assert issubclass(tv.DType, enum.Enum) and not issubclass(tv.DType, int)
    assert tv.DType.__doc__ == "Type enumerators supported by tavrel."
    assert [m.name for m in tv.DType] == DTYPE_NAMES
    assert [m.value for m in tv.DType] == list(range(22))
    assert tv.DType(10) is tv.DType.float32 is tv.float32
    assert tv.DType.float32 != 10
    assert tv.DType.__module__ == "_pytavrel"


def test_import_is_cached_and_does_not_import_numpy():
    code = ("import sys, _pytavrel as a; del sys.modules['_pytavrel']; import _pytavrel as b; "
            "assert a is b; print('numpy' in sys.modules)")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "False"


@pytest.mark.parametrize("cls", ARRAY_CLASSES)
def test_array_classes_have_no_docstring_and_no_instance_dict(cls):
    assert cls.__doc__ is None
    assert not any(issubclass(cls, other) for other in ARRAY_CLASSES if other is not cls)
    sub = type("Sub", (cls,), {})
    assert issubclass(sub, cls)
    a = tv.Tavrel([1])
    with pytest.raises(AttributeError):
        a.extra = 1


@pytest.mark.parametrize("cls", [tv.TavrelView, tv.SOArrayView])
def test_views_cannot_be_constructed(cls):
    with pytest.raises(TypeError, match="No constructor defined"):
        cls()


@pytest.mark.parametrize("cls,n,doc", [(tv.Float2, 2, "A simple 2 float vector."),
                                       (tv.Float3, 3, "A simple 3 float vector."),
                                       (tv.Float4, 4, "A simple 4 float vector."),
                                       (tv.Double2, 2, "A simple 2 double vector."),
                                       (tv.Double3, 3, "A simple 3 double vector."),
                                       (tv.Double4, 4, "A simple 4 double vector.")])
def test_vector_classes(cls, n, doc):
    assert cls.__doc__ == doc
    v = cls(*range(1, n + 1))
    assert [getattr(v, c) for c in "xyzw"[:n]] == [float(i) for i in range(1, n + 1)]
    v.x = 7
    assert v.x == 7.0 and isinstance(v.x, float)
    with pytest.raises(TypeError):
        cls(*range(n - 1))
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        cls(*["1"] * n)


def test_vector_keywords_and_single_precision():
    with pytest.raises(TypeError):
        tv.Float2(x=1, y=2)
    assert tv.Float2(1e300, 0).x == float("inf")
    assert tv.Float2(0.1, 0).x != 0.1 and tv.Double2(0.1, 0).x == 0.1


VECTORS = [(tv.Float2, 2), (tv.Float3, 3), (tv.Float4, 4), (tv.Double2, 2), (tv.Double3, 3), (tv.Double4, 4)]


@pytest.mark.parametrize("cls,n", VECTORS, ids=lambda c: getattr(c, "__name__", str(c)))
def test_vectors_compare_by_value(cls, n):
    values = [1.5, -2.0, 0.25, 8.0][:n]
    a, b = cls(*values), cls(*values)
    assert a == b and not (a != b) and a is not b
    b.y = 3
    assert a != b and not (a == b)
    assert cls(*[float("nan")] * n) != cls(*[float("nan")] * n)
    assert cls(*[0.0] * n) == cls(*[-0.0] * n)
    other = tv.Float2 if cls is not tv.Float2 else tv.Double2
    assert a != other(1.5, -2.0) and a != tuple(values) and a != 1.5
    with pytest.raises(TypeError):
        hash(a)


@pytest.mark.parametrize("cls,n", VECTORS, ids=lambda c: getattr(c, "__name__", str(c)))
def test_vector_repr_shows_components(cls, n):
    import numpy as np

    values = [1 / 3, -2.0, float("inf"), 1e20][:n]
    # Each component with the shortest digits that identify it at its own precision, as NumPy shows its scalars.
    component = np.float32 if cls.__name__.startswith("Float") else np.float64
    fields = ", ".join(f"{c}={component(v)!s}" for c, v in zip("xyzw", values))
    assert repr(cls(*values)) == f"{cls.__name__}({fields})"
    assert repr(tv.Double2(0.1, float("nan"))) == "Double2(x=0.1, y=nan)"


def test_module_errors_name_an_array_by_its_class():
    x = tv.Tavrel((40, 40), tv.float64)
    calls = [(lambda: tv.set_num_threads(x), TypeError), (lambda: tv.get_num_threads(x), TypeError),
             (lambda: tv.DType(x), ValueError)]
    for call, error in calls:
        with pytest.raises(error, match="Tavrel") as raised:
            call()
        assert len(str(raised.value)) < 300
    with pytest.raises(ValueError, match="^99 is not a valid DType$"):
        tv.DType(99)


@pytest.mark.parametrize("make", [
    lambda: tv.Tavrel((2, 3), tv.float64), lambda: tv.SOArray((2, 3), tv.int16),
    lambda: tv.TavrelRef([__import__("numpy").zeros((2, 3))]), lambda: tv.SOArrayRef(__import__("numpy").zeros((2, 3))),
    lambda: tv.Float2(1, 2)])
def test_a_constructed_object_refuses_to_be_constructed_again(make):
    import numpy as np

    a = make()
    before = repr(a)
    states = [None, 12, tv.Tavrel((4,), tv.int8).__reduce__()[2]]
    calls = [lambda: a.__init__((5,), tv.int8), lambda: a.__init__([np.ones(4)]), lambda: a.__init__(3.0, 4.0),
             *[lambda state=state: a.__setstate__(state) for state in states if hasattr(a, "__setstate__")]]
    for call in calls:
        with pytest.raises(TypeError, match="already constructed"):
            call()
    assert repr(a) == before
    # Unpickling and construction by __new__ then __init__ still build a new object.
    if isinstance(a, tv.Tavrel):
        fresh = tv.Tavrel.__new__(tv.Tavrel)
        fresh.__setstate__(a.__reduce__()[2])
        assert fresh.shape == (2, 3)
