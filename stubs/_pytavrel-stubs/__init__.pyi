"""
Non-contiguous (Tavrel) Array Classes.
"""
from __future__ import annotations
import builtins
import collections.abc
import enum
import numpy
import types
import typing
__all__: list[str] = ['DType', 'Double2', 'Double3', 'Double4', 'Float2', 'Float3', 'Float4', 'OperandTypeError', 'SOArray', 'SOArrayRef', 'SOArrayView', 'Tavrel', 'TavrelRef', 'TavrelView', 'builtins.bool', 'char', 'complex128', 'complex256', 'complex64', 'float16', 'float32', 'float64', 'get_num_threads', 'int16', 'int32', 'int64', 'int8', 'set_num_threads', 'uint16', 'uint32', 'uint64', 'uint8', 'vdouble2', 'vdouble3', 'vdouble4', 'vfloat2', 'vfloat3', 'vfloat4']
class DType(enum.Enum):
    """
    Type enumerators supported by tavrel.
    """
    bool = 0
    char = 1
    """
    numpy.dtype.char of the member's NumPy dtype.
    """
    complex128 = 13
    complex256 = 14
    complex64 = 12
    float16 = 21
    float32 = 10
    float64 = 11
    int16 = 7
    int32 = 8
    int64 = 9
    int8 = 6
    uint16 = 3
    uint32 = 4
    uint64 = 5
    uint8 = 2
    vdouble2 = 18
    vdouble3 = 19
    vdouble4 = 20
    vfloat2 = 15
    vfloat3 = 16
    vfloat4 = 17
    @classmethod
    def __new__(cls, value):
        ...
    def __eq__(self, other: typing.Any) -> typing.Any:
        ...
    def __hash__(self) -> int:
        ...
    def __str__(self) -> str:
        ...
    @property
    def alignment(self) -> int:
        """
        numpy.dtype.alignment of the member's NumPy dtype.
        """
    @property
    def base(self) -> numpy.dtype[typing.Any]:
        """
        numpy.dtype.base of the member's NumPy dtype.
        """
    @property
    def byteorder(self) -> builtins.str:
        """
        numpy.dtype.byteorder of the member's NumPy dtype.
        """
    @property
    def descr(self) -> list[tuple[typing.Any, ...]]:
        """
        numpy.dtype.descr of the member's NumPy dtype.
        """
    @property
    def dtype(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the element type (the dtype of its export).
        """
    @property
    def fields(self) -> types.MappingProxyType[builtins.str, tuple[typing.Any, ...]] | None:
        """
        numpy.dtype.fields of the member's NumPy dtype.
        """
    @property
    def hasobject(self) -> builtins.bool:
        """
        numpy.dtype.hasobject of the member's NumPy dtype.
        """
    @property
    def isbuiltin(self) -> int:
        """
        numpy.dtype.isbuiltin of the member's NumPy dtype.
        """
    @property
    def isnative(self) -> builtins.bool:
        """
        numpy.dtype.isnative of the member's NumPy dtype.
        """
    @property
    def itemsize(self) -> int:
        """
        numpy.dtype.itemsize of the member's NumPy dtype.
        """
    @property
    def kind(self) -> builtins.str:
        """
        numpy.dtype.kind of the member's NumPy dtype.
        """
    @property
    def metadata(self) -> types.MappingProxyType[builtins.str, typing.Any] | None:
        """
        numpy.dtype.metadata of the member's NumPy dtype.
        """
    @property
    def names(self) -> tuple[builtins.str, ...] | None:
        """
        numpy.dtype.names of the member's NumPy dtype.
        """
    @property
    def ndim(self) -> int:
        """
        numpy.dtype.ndim of the member's NumPy dtype.
        """
    @property
    def num(self) -> int:
        """
        numpy.dtype.num of the member's NumPy dtype.
        """
    @property
    def shape(self) -> tuple[int, ...]:
        """
        numpy.dtype.shape of the member's NumPy dtype.
        """
    @property
    def str(self) -> builtins.str:
        """
        numpy.dtype.str of the member's NumPy dtype.
        """
    @property
    def subdtype(self) -> tuple[numpy.dtype[typing.Any], tuple[int, ...]] | None:
        """
        numpy.dtype.subdtype of the member's NumPy dtype.
        """
    @property
    def type(self) -> builtins.type[numpy.generic]:
        """
        numpy.dtype.type of the member's NumPy dtype.
        """
class Float2:
    """
    A simple 2 float vector.
    """
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __eq__(self, arg0: Float2) -> builtins.bool:  # type: ignore[override]
        ...
    def __init__(self, arg0: typing.SupportsFloat | typing.SupportsIndex, arg1: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def __ne__(self, arg0: Float2) -> builtins.bool:  # type: ignore[override]
        ...
    def __repr__(self) -> str:
        ...
    @property
    def x(self) -> float:
        ...
    @x.setter
    def x(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def y(self) -> float:
        ...
    @y.setter
    def y(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
class Float3:
    """
    A simple 3 float vector.
    """
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __eq__(self, arg0: Float3) -> builtins.bool:  # type: ignore[override]
        ...
    def __init__(self, arg0: typing.SupportsFloat | typing.SupportsIndex, arg1: typing.SupportsFloat | typing.SupportsIndex, arg2: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def __ne__(self, arg0: Float3) -> builtins.bool:  # type: ignore[override]
        ...
    def __repr__(self) -> str:
        ...
    @property
    def x(self) -> float:
        ...
    @x.setter
    def x(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def y(self) -> float:
        ...
    @y.setter
    def y(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def z(self) -> float:
        ...
    @z.setter
    def z(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
class Float4:
    """
    A simple 4 float vector.
    """
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __eq__(self, arg0: Float4) -> builtins.bool:  # type: ignore[override]
        ...
    def __init__(self, arg0: typing.SupportsFloat | typing.SupportsIndex, arg1: typing.SupportsFloat | typing.SupportsIndex, arg2: typing.SupportsFloat | typing.SupportsIndex, arg3: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def __ne__(self, arg0: Float4) -> builtins.bool:  # type: ignore[override]
        ...
    def __repr__(self) -> str:
        ...
    @property
    def w(self) -> float:
        ...
    @w.setter
    def w(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def x(self) -> float:
        ...
    @x.setter
    def x(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def y(self) -> float:
        ...
    @y.setter
    def y(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def z(self) -> float:
        ...
    @z.setter
    def z(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
class Double2:
    """
    A simple 2 double vector.
    """
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __eq__(self, arg0: Double2) -> builtins.bool:  # type: ignore[override]
        ...
    def __init__(self, arg0: typing.SupportsFloat | typing.SupportsIndex, arg1: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def __ne__(self, arg0: Double2) -> builtins.bool:  # type: ignore[override]
        ...
    def __repr__(self) -> str:
        ...
    @property
    def x(self) -> float:
        ...
    @x.setter
    def x(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def y(self) -> float:
        ...
    @y.setter
    def y(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
class Double3:
    """
    A simple 3 double vector.
    """
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __eq__(self, arg0: Double3) -> builtins.bool:  # type: ignore[override]
        ...
    def __init__(self, arg0: typing.SupportsFloat | typing.SupportsIndex, arg1: typing.SupportsFloat | typing.SupportsIndex, arg2: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def __ne__(self, arg0: Double3) -> builtins.bool:  # type: ignore[override]
        ...
    def __repr__(self) -> str:
        ...
    @property
    def x(self) -> float:
        ...
    @x.setter
    def x(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def y(self) -> float:
        ...
    @y.setter
    def y(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def z(self) -> float:
        ...
    @z.setter
    def z(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
class Double4:
    """
    A simple 4 double vector.
    """
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __eq__(self, arg0: Double4) -> builtins.bool:  # type: ignore[override]
        ...
    def __init__(self, arg0: typing.SupportsFloat | typing.SupportsIndex, arg1: typing.SupportsFloat | typing.SupportsIndex, arg2: typing.SupportsFloat | typing.SupportsIndex, arg3: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def __ne__(self, arg0: Double4) -> builtins.bool:  # type: ignore[override]
        ...
    def __repr__(self) -> str:
        ...
    @property
    def w(self) -> float:
        ...
    @w.setter
    def w(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def x(self) -> float:
        ...
    @x.setter
    def x(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def y(self) -> float:
        ...
    @y.setter
    def y(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def z(self) -> float:
        ...
    @z.setter
    def z(self, arg0: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
class TavrelView:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __abs__(self) -> Tavrel:
        ...
    def __add__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __and__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> numpy.ndarray:
        ...
    def __array_function__(self, func: typing.Any, types: typing.Any, args: tuple[typing.Any, ...], kwargs: dict[str, typing.Any]) -> typing.Any:
        ...
    def __array_ufunc__(self, ufunc: typing.Any, method: str, *args, **kwargs) -> typing.Any:
        ...
    def __contains__(self, arg0: typing.Any) -> builtins.bool:
        ...
    def __copy__(self) -> Tavrel:
        ...
    def __deepcopy__(self, memo: dict) -> Tavrel:
        ...
    def __divmod__(self, arg0: typing.Any) -> tuple[Tavrel, Tavrel]:
        ...
    def __dlpack__(self, *, stream: typing.Any = None, max_version: typing.Any = None, dl_device: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        """
        A DLPack capsule over the array's memory, which must lie in one block (copy=True exports a copy).
        """
    def __dlpack_device__(self) -> tuple[int, int]:
        """
        The DLPack device of the array: (1, 0), host memory.
        """
    def __eq__(self, arg0: typing.Any) -> Tavrel:  # type: ignore[override]
        ...
    def __floordiv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ge__(self, arg0: typing.Any) -> Tavrel:
        ...
    @typing.overload
    def __getitem__(self, arg0: slice | None) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[int | types.EllipsisType, slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: numpy.ndarray[tuple[int, typing.Unpack[tuple[int, ...]]], typing.Any] | list[int] | list[builtins.bool]) -> Tavrel:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: Tavrel | TavrelRef | TavrelView | SOArray | SOArrayRef | SOArrayView) -> Tavrel | TavrelView:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.SupportsIndex | types.EllipsisType | tuple[int | slice | types.EllipsisType | None, ...]) -> TavrelView | builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4:
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.Any) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | TavrelView | Tavrel:
        ...
    def __gt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __iadd__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __iand__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __ifloordiv__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __ilshift__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __imod__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __imul__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __invert__(self) -> Tavrel:
        ...
    def __ior__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __ipow__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __irshift__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __isub__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __iter__(self) -> collections.abc.Iterator[TavrelView]:
        ...
    def __itruediv__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __ixor__(self, arg0: typing.Any) -> TavrelView:
        ...
    def __le__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __len__(self) -> int:
        ...
    def __lshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __lt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __mod__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __mul__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ne__(self, arg0: typing.Any) -> Tavrel:  # type: ignore[override]
        ...
    def __neg__(self) -> Tavrel:
        ...
    def __or__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __pos__(self) -> Tavrel:
        ...
    def __pow__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __radd__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rand__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rdivmod__(self, arg0: typing.Any) -> tuple[Tavrel, Tavrel]:
        ...
    def __reduce__(self) -> tuple:
        ...
    def __reduce_ex__(self, protocol: typing.SupportsInt | typing.SupportsIndex) -> typing.Any:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rfloordiv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rge__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rgt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rle__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rlshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rlt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rmod__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rmul__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rne__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ror__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rpow__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rrshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rsub__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rtruediv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rxor__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __sub__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __truediv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __xor__(self, arg0: typing.Any) -> Tavrel:
        ...
    def all(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Whether every element over the given axes is true, as ndarray.all.
        """
    def any(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Whether any element over the given axes is true, as ndarray.any.
        """
    def argmax(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Position of the first maximum, as ndarray.argmax.
        """
    def argmin(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Position of the first minimum, as ndarray.argmin.
        """
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: typing.Literal[True] = True) -> Tavrel:
        ...
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: builtins.bool = True) -> Tavrel | TavrelView:
        """
        Convert an Tavrel* to the specified data type.
        """
    def clip(self, min: typing.Any = None, max: typing.Any = None, out: typing.Any = None, **kwargs) -> Tavrel:
        """
        The elements limited to [min, max], as ndarray.clip.
        """
    def conj(self) -> Tavrel:
        """
        The complex conjugate, as ndarray.conj.
        """
    def conjugate(self) -> Tavrel:
        """
        The complex conjugate, as ndarray.conjugate.
        """
    def copy(self, order: str = 'C') -> Tavrel:
        """
        A new Owner holding the elements, as ndarray.copy.
        """
    def cumprod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> Tavrel:
        """
        Cumulative product along an axis, as ndarray.cumprod.
        """
    def cumsum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> Tavrel:
        """
        Cumulative sum along an axis, as ndarray.cumsum.
        """
    def diagonal(self, offset: typing.Any = 0, axis1: typing.Any = 0, axis2: typing.Any = 1) -> TavrelView | Tavrel:
        """
        The read-only View of a diagonal, as ndarray.diagonal: the other axes first, then the diagonal (a new read-only Owner when the diagonal steps through the gathered axis and another at once).
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def flatten(self, order: str = 'C') -> Tavrel:
        """
        A new one-axis Owner holding the elements in row-major order, as ndarray.flatten.
        """
    def item(self, *args) -> typing.Any:
        """
        One element as a Python value, as ndarray.item.
        """
    @typing.overload
    def max(self) -> typing.Any:
        ...
    @typing.overload
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    @typing.overload
    def mean(self) -> typing.Any:
        ...
    @typing.overload
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    @typing.overload
    def min(self) -> typing.Any:
        ...
    @typing.overload
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def nonzero(self) -> tuple[Tavrel, ...]:
        """
        Positions of the non-zero elements, one int64 array per axis, as ndarray.nonzero.
        """
    @typing.overload
    def prod(self) -> typing.Any:
        ...
    @typing.overload
    def prod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Product of the elements over the given axes, as ndarray.prod.
        """
    def ravel(self, order: str = 'C') -> TavrelView | Tavrel:
        """
        The elements as one axis in row-major order: a View when they lie so in memory, else a new Owner, as ndarray.ravel.
        """
    def reshape(self, *args, order: str = 'C', copy: typing.Any = None) -> TavrelView | Tavrel:
        """
        The elements with another shape (one size may be -1), a View where the strides allow it, else a new Owner, as ndarray.reshape.
        """
    def round(self, decimals: typing.Any = 0, out: typing.Any = None) -> Tavrel:
        """
        The elements rounded to the given number of decimals, as ndarray.round.
        """
    def squeeze(self, axis: typing.Any = None) -> TavrelView:
        """
        Collapse and remove all axes of length 1. With axis, only the axes it names, each of length 1.
        """
    @typing.overload
    def std(self) -> typing.Any:
        ...
    @typing.overload
    def std(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Standard deviation over the given axes, as ndarray.std.
        """
    @typing.overload
    def sum(self) -> typing.Any:
        ...
    @typing.overload
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def swapaxes(self, axis1: typing.Any, axis2: typing.Any) -> TavrelView:
        """
        The View with two axes interchanged, as ndarray.swapaxes.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def to_numpy(self) -> numpy.ndarray:
        """
        The elements as a new ndarray (a copy).
        """
    def tolist(self) -> typing.Any:
        """
        The elements as nested lists of Python values, as ndarray.tolist.
        """
    def transpose(self, *args) -> TavrelView:
        """
        The View with the axes permuted (reversed when none are given), as ndarray.transpose.
        """
    @typing.overload
    def var(self) -> typing.Any:
        ...
    @typing.overload
    def var(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Variance over the given axes, as ndarray.var.
        """
    def view(self) -> TavrelView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def T(self) -> TavrelView:
        """
        The View with the axes reversed, as ndarray.T.
        """
    @property
    def __numpy_dtype__(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the elements (the dtype of the export).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
    @property
    def imag(self) -> TavrelView | Tavrel:
        """
        The imaginary parts of the elements, as ndarray.imag.
        """
    @imag.setter
    def imag(self, arg1: typing.Any) -> None:
        ...
    @property
    def is_contiguous(self) -> builtins.bool:
        """
        Check if the underlying data is contiguous
        """
    @property
    def itemsize(self) -> int:
        """
        The size in bytes of a single item in the array type.
        """
    @property
    def nbytes(self) -> int:
        """
        The total size in bytes of all items in the array type.
        """
    @property
    def ndim(self) -> int:
        """
        The number of dimensions in the array type.
        """
    @property
    def real(self) -> TavrelView:
        """
        The real parts of the elements, as ndarray.real.
        """
    @real.setter
    def real(self, arg1: typing.Any) -> None:
        ...
    @property
    def shape(self) -> tuple[int, ...]:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple[int, ...]:
        ...
class TavrelRef:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __abs__(self) -> Tavrel:
        ...
    def __add__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __and__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> numpy.ndarray:
        ...
    def __array_function__(self, func: typing.Any, types: typing.Any, args: tuple[typing.Any, ...], kwargs: dict[str, typing.Any]) -> typing.Any:
        ...
    def __array_ufunc__(self, ufunc: typing.Any, method: str, *args, **kwargs) -> typing.Any:
        ...
    def __contains__(self, arg0: typing.Any) -> builtins.bool:
        ...
    def __copy__(self) -> Tavrel:
        ...
    def __deepcopy__(self, memo: dict) -> Tavrel:
        ...
    def __divmod__(self, arg0: typing.Any) -> tuple[Tavrel, Tavrel]:
        ...
    def __dlpack__(self, *, stream: typing.Any = None, max_version: typing.Any = None, dl_device: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        """
        A DLPack capsule over the array's memory, which must lie in one block (copy=True exports a copy).
        """
    def __dlpack_device__(self) -> tuple[int, int]:
        """
        The DLPack device of the array: (1, 0), host memory.
        """
    def __eq__(self, arg0: typing.Any) -> Tavrel:  # type: ignore[override]
        ...
    def __floordiv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ge__(self, arg0: typing.Any) -> Tavrel:
        ...
    @typing.overload
    def __getitem__(self, arg0: slice | None) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[int | types.EllipsisType, slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: numpy.ndarray[tuple[int, typing.Unpack[tuple[int, ...]]], typing.Any] | list[int] | list[builtins.bool]) -> Tavrel:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: Tavrel | TavrelRef | TavrelView | SOArray | SOArrayRef | SOArrayView) -> Tavrel | TavrelView:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.SupportsIndex | types.EllipsisType | tuple[int | slice | types.EllipsisType | None, ...]) -> TavrelView | builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4:
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.Any) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | TavrelView | Tavrel:
        ...
    def __gt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __iadd__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __iand__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __ifloordiv__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __ilshift__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __imod__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __imul__(self, arg0: typing.Any) -> TavrelRef:
        ...
    @typing.overload
    def __init__(self, data: numpy.ndarray, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __init__(self, data: list, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __init__(self, data: collections.abc.Iterable, read_only: builtins.bool = False) -> None:
        ...
    def __invert__(self) -> Tavrel:
        ...
    def __ior__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __ipow__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __irshift__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __isub__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __iter__(self) -> collections.abc.Iterator[TavrelView]:
        ...
    def __itruediv__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __ixor__(self, arg0: typing.Any) -> TavrelRef:
        ...
    def __le__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __len__(self) -> int:
        ...
    def __lshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __lt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __mod__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __mul__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ne__(self, arg0: typing.Any) -> Tavrel:  # type: ignore[override]
        ...
    def __neg__(self) -> Tavrel:
        ...
    def __or__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __pos__(self) -> Tavrel:
        ...
    def __pow__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __radd__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rand__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rdivmod__(self, arg0: typing.Any) -> tuple[Tavrel, Tavrel]:
        ...
    def __reduce__(self) -> tuple:
        ...
    def __reduce_ex__(self, protocol: typing.SupportsInt | typing.SupportsIndex) -> typing.Any:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rfloordiv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rge__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rgt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rle__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rlshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rlt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rmod__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rmul__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rne__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ror__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rpow__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rrshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rsub__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rtruediv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rxor__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __sub__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __truediv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __xor__(self, arg0: typing.Any) -> Tavrel:
        ...
    def all(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Whether every element over the given axes is true, as ndarray.all.
        """
    def any(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Whether any element over the given axes is true, as ndarray.any.
        """
    def argmax(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Position of the first maximum, as ndarray.argmax.
        """
    def argmin(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Position of the first minimum, as ndarray.argmin.
        """
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: typing.Literal[True] = True) -> Tavrel:
        ...
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: builtins.bool = True) -> Tavrel | TavrelRef:
        """
        Convert an Tavrel* to the specified data type.
        """
    def clip(self, min: typing.Any = None, max: typing.Any = None, out: typing.Any = None, **kwargs) -> Tavrel:
        """
        The elements limited to [min, max], as ndarray.clip.
        """
    def conj(self) -> Tavrel:
        """
        The complex conjugate, as ndarray.conj.
        """
    def conjugate(self) -> Tavrel:
        """
        The complex conjugate, as ndarray.conjugate.
        """
    def copy(self, order: str = 'C') -> Tavrel:
        """
        A new Owner holding the elements, as ndarray.copy.
        """
    def cumprod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> Tavrel:
        """
        Cumulative product along an axis, as ndarray.cumprod.
        """
    def cumsum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> Tavrel:
        """
        Cumulative sum along an axis, as ndarray.cumsum.
        """
    def diagonal(self, offset: typing.Any = 0, axis1: typing.Any = 0, axis2: typing.Any = 1) -> TavrelView | Tavrel:
        """
        The read-only View of a diagonal, as ndarray.diagonal: the other axes first, then the diagonal (a new read-only Owner when the diagonal steps through the gathered axis and another at once).
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def flatten(self, order: str = 'C') -> Tavrel:
        """
        A new one-axis Owner holding the elements in row-major order, as ndarray.flatten.
        """
    def item(self, *args) -> typing.Any:
        """
        One element as a Python value, as ndarray.item.
        """
    @typing.overload
    def max(self) -> typing.Any:
        ...
    @typing.overload
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    @typing.overload
    def mean(self) -> typing.Any:
        ...
    @typing.overload
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    @typing.overload
    def min(self) -> typing.Any:
        ...
    @typing.overload
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def nonzero(self) -> tuple[Tavrel, ...]:
        """
        Positions of the non-zero elements, one int64 array per axis, as ndarray.nonzero.
        """
    @typing.overload
    def prod(self) -> typing.Any:
        ...
    @typing.overload
    def prod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Product of the elements over the given axes, as ndarray.prod.
        """
    def ravel(self, order: str = 'C') -> TavrelView | Tavrel:
        """
        The elements as one axis in row-major order: a View when they lie so in memory, else a new Owner, as ndarray.ravel.
        """
    def reshape(self, *args, order: str = 'C', copy: typing.Any = None) -> TavrelView | Tavrel:
        """
        The elements with another shape (one size may be -1), a View where the strides allow it, else a new Owner, as ndarray.reshape.
        """
    def round(self, decimals: typing.Any = 0, out: typing.Any = None) -> Tavrel:
        """
        The elements rounded to the given number of decimals, as ndarray.round.
        """
    def squeeze(self, axis: typing.Any = None) -> TavrelView:
        """
        Collapse and remove all axes of length 1. With axis, only the axes it names, each of length 1.
        """
    @typing.overload
    def std(self) -> typing.Any:
        ...
    @typing.overload
    def std(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Standard deviation over the given axes, as ndarray.std.
        """
    @typing.overload
    def sum(self) -> typing.Any:
        ...
    @typing.overload
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def swapaxes(self, axis1: typing.Any, axis2: typing.Any) -> TavrelView:
        """
        The View with two axes interchanged, as ndarray.swapaxes.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def to_numpy(self) -> numpy.ndarray:
        """
        The elements as a new ndarray (a copy).
        """
    def tolist(self) -> typing.Any:
        """
        The elements as nested lists of Python values, as ndarray.tolist.
        """
    def transpose(self, *args) -> TavrelView:
        """
        The View with the axes permuted (reversed when none are given), as ndarray.transpose.
        """
    @typing.overload
    def var(self) -> typing.Any:
        ...
    @typing.overload
    def var(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Variance over the given axes, as ndarray.var.
        """
    def view(self) -> TavrelView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def T(self) -> TavrelView:
        """
        The View with the axes reversed, as ndarray.T.
        """
    @property
    def __numpy_dtype__(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the elements (the dtype of the export).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
    @property
    def imag(self) -> TavrelView | Tavrel:
        """
        The imaginary parts of the elements, as ndarray.imag.
        """
    @imag.setter
    def imag(self, arg1: typing.Any) -> None:
        ...
    @property
    def is_contiguous(self) -> builtins.bool:
        """
        Check if the underlying data is contiguous
        """
    @property
    def itemsize(self) -> int:
        """
        The size in bytes of a single item in the array type.
        """
    @property
    def nbytes(self) -> int:
        """
        The total size in bytes of all items in the array type.
        """
    @property
    def ndim(self) -> int:
        """
        The number of dimensions in the array type.
        """
    @property
    def real(self) -> TavrelView | TavrelRef:
        """
        The real parts of the elements, as ndarray.real.
        """
    @real.setter
    def real(self, arg1: typing.Any) -> None:
        ...
    @property
    def shape(self) -> tuple[int, ...]:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple[int, ...]:
        ...
class Tavrel:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __abs__(self) -> Tavrel:
        ...
    def __add__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __and__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> numpy.ndarray:
        ...
    def __array_function__(self, func: typing.Any, types: typing.Any, args: tuple[typing.Any, ...], kwargs: dict[str, typing.Any]) -> typing.Any:
        ...
    def __array_ufunc__(self, ufunc: typing.Any, method: str, *args, **kwargs) -> typing.Any:
        ...
    def __contains__(self, arg0: typing.Any) -> builtins.bool:
        ...
    def __copy__(self) -> Tavrel:
        ...
    def __deepcopy__(self, memo: dict) -> Tavrel:
        ...
    def __divmod__(self, arg0: typing.Any) -> tuple[Tavrel, Tavrel]:
        ...
    def __dlpack__(self, *, stream: typing.Any = None, max_version: typing.Any = None, dl_device: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        """
        A DLPack capsule over the array's memory, which must lie in one block (copy=True exports a copy).
        """
    def __dlpack_device__(self) -> tuple[int, int]:
        """
        The DLPack device of the array: (1, 0), host memory.
        """
    def __eq__(self, arg0: typing.Any) -> Tavrel:  # type: ignore[override]
        ...
    def __floordiv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ge__(self, arg0: typing.Any) -> Tavrel:
        ...
    @typing.overload
    def __getitem__(self, arg0: slice | None) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[int | types.EllipsisType, slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> TavrelView:
        ...
    @typing.overload
    def __getitem__(self, arg0: numpy.ndarray[tuple[int, typing.Unpack[tuple[int, ...]]], typing.Any] | list[int] | list[builtins.bool]) -> Tavrel:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: Tavrel | TavrelRef | TavrelView | SOArray | SOArrayRef | SOArrayView) -> Tavrel | TavrelView:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.SupportsIndex | types.EllipsisType | tuple[int | slice | types.EllipsisType | None, ...]) -> TavrelView | builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4:
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.Any) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | TavrelView | Tavrel:
        ...
    def __getstate__(self) -> tuple:
        ...
    def __gt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __iadd__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __iand__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ifloordiv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ilshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __imod__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __imul__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __init__(self, shape: collections.abc.Sequence[typing.SupportsInt], dtype: DType | numpy.dtype[typing.Any] | type | str = DType.float32) -> None:
        ...
    def __invert__(self) -> Tavrel:
        ...
    def __ior__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ipow__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __irshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __isub__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __iter__(self) -> collections.abc.Iterator[TavrelView]:
        ...
    def __itruediv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ixor__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __le__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __len__(self) -> int:
        ...
    def __lshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __lt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __mod__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __mul__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ne__(self, arg0: typing.Any) -> Tavrel:  # type: ignore[override]
        ...
    def __neg__(self) -> Tavrel:
        ...
    def __or__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __pos__(self) -> Tavrel:
        ...
    def __pow__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __radd__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rand__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rdivmod__(self, arg0: typing.Any) -> tuple[Tavrel, Tavrel]:
        ...
    def __reduce__(self) -> tuple:
        ...
    def __reduce_ex__(self, protocol: typing.SupportsInt | typing.SupportsIndex) -> typing.Any:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rfloordiv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rge__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rgt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rle__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rlshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rlt__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rmod__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rmul__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rne__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __ror__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rpow__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rrshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rshift__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rsub__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rtruediv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __rxor__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __setstate__(self, arg0: tuple) -> None:
        ...
    def __sub__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __truediv__(self, arg0: typing.Any) -> Tavrel:
        ...
    def __xor__(self, arg0: typing.Any) -> Tavrel:
        ...
    def all(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Whether every element over the given axes is true, as ndarray.all.
        """
    def any(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Whether any element over the given axes is true, as ndarray.any.
        """
    def argmax(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Position of the first maximum, as ndarray.argmax.
        """
    def argmin(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | Tavrel:
        """
        Position of the first minimum, as ndarray.argmin.
        """
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: builtins.bool = True) -> Tavrel:
        """
        Convert an Tavrel* to the specified data type.
        """
    def clip(self, min: typing.Any = None, max: typing.Any = None, out: typing.Any = None, **kwargs) -> Tavrel:
        """
        The elements limited to [min, max], as ndarray.clip.
        """
    def conj(self) -> Tavrel:
        """
        The complex conjugate, as ndarray.conj.
        """
    def conjugate(self) -> Tavrel:
        """
        The complex conjugate, as ndarray.conjugate.
        """
    def copy(self, order: str = 'C') -> Tavrel:
        """
        A new Owner holding the elements, as ndarray.copy.
        """
    def cumprod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> Tavrel:
        """
        Cumulative product along an axis, as ndarray.cumprod.
        """
    def cumsum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> Tavrel:
        """
        Cumulative sum along an axis, as ndarray.cumsum.
        """
    def diagonal(self, offset: typing.Any = 0, axis1: typing.Any = 0, axis2: typing.Any = 1) -> TavrelView | Tavrel:
        """
        The read-only View of a diagonal, as ndarray.diagonal: the other axes first, then the diagonal (a new read-only Owner when the diagonal steps through the gathered axis and another at once).
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def flatten(self, order: str = 'C') -> Tavrel:
        """
        A new one-axis Owner holding the elements in row-major order, as ndarray.flatten.
        """
    def item(self, *args) -> typing.Any:
        """
        One element as a Python value, as ndarray.item.
        """
    @typing.overload
    def max(self) -> typing.Any:
        ...
    @typing.overload
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    @typing.overload
    def mean(self) -> typing.Any:
        ...
    @typing.overload
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    @typing.overload
    def min(self) -> typing.Any:
        ...
    @typing.overload
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def nonzero(self) -> tuple[Tavrel, ...]:
        """
        Positions of the non-zero elements, one int64 array per axis, as ndarray.nonzero.
        """
    @typing.overload
    def prod(self) -> typing.Any:
        ...
    @typing.overload
    def prod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Product of the elements over the given axes, as ndarray.prod.
        """
    def ravel(self, order: str = 'C') -> TavrelView | Tavrel:
        """
        The elements as one axis in row-major order: a View when they lie so in memory, else a new Owner, as ndarray.ravel.
        """
    def reshape(self, *args, order: str = 'C', copy: typing.Any = None) -> TavrelView | Tavrel:
        """
        The elements with another shape (one size may be -1), a View where the strides allow it, else a new Owner, as ndarray.reshape.
        """
    def round(self, decimals: typing.Any = 0, out: typing.Any = None) -> Tavrel:
        """
        The elements rounded to the given number of decimals, as ndarray.round.
        """
    def squeeze(self, axis: typing.Any = None) -> TavrelView:
        """
        Collapse and remove all axes of length 1. With axis, only the axes it names, each of length 1.
        """
    @typing.overload
    def std(self) -> typing.Any:
        ...
    @typing.overload
    def std(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Standard deviation over the given axes, as ndarray.std.
        """
    @typing.overload
    def sum(self) -> typing.Any:
        ...
    @typing.overload
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def swapaxes(self, axis1: typing.Any, axis2: typing.Any) -> TavrelView:
        """
        The View with two axes interchanged, as ndarray.swapaxes.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def to_numpy(self) -> numpy.ndarray:
        """
        The elements as a new ndarray (a copy).
        """
    def tolist(self) -> typing.Any:
        """
        The elements as nested lists of Python values, as ndarray.tolist.
        """
    def transpose(self, *args) -> TavrelView:
        """
        The View with the axes permuted (reversed when none are given), as ndarray.transpose.
        """
    @typing.overload
    def var(self) -> typing.Any:
        ...
    @typing.overload
    def var(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> Tavrel | typing.Any:
        """
        Variance over the given axes, as ndarray.var.
        """
    def view(self) -> TavrelView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def T(self) -> TavrelView:
        """
        The View with the axes reversed, as ndarray.T.
        """
    @property
    def __numpy_dtype__(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the elements (the dtype of the export).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
    @property
    def imag(self) -> TavrelView | Tavrel:
        """
        The imaginary parts of the elements, as ndarray.imag.
        """
    @imag.setter
    def imag(self, arg1: typing.Any) -> None:
        ...
    @property
    def is_contiguous(self) -> builtins.bool:
        """
        Check if the underlying data is contiguous
        """
    @property
    def itemsize(self) -> int:
        """
        The size in bytes of a single item in the array type.
        """
    @property
    def nbytes(self) -> int:
        """
        The total size in bytes of all items in the array type.
        """
    @property
    def ndim(self) -> int:
        """
        The number of dimensions in the array type.
        """
    @property
    def real(self) -> TavrelView | Tavrel:
        """
        The real parts of the elements, as ndarray.real.
        """
    @real.setter
    def real(self, arg1: typing.Any) -> None:
        ...
    @property
    def shape(self) -> tuple[int, ...]:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple[int, ...]:
        ...
class SOArrayView:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __abs__(self) -> SOArray:
        ...
    def __add__(self, arg0: typing.Any) -> SOArray:
        ...
    def __and__(self, arg0: typing.Any) -> SOArray:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> numpy.ndarray:
        ...
    def __array_function__(self, func: typing.Any, types: typing.Any, args: tuple[typing.Any, ...], kwargs: dict[str, typing.Any]) -> typing.Any:
        ...
    def __array_ufunc__(self, ufunc: typing.Any, method: str, *args, **kwargs) -> typing.Any:
        ...
    def __contains__(self, arg0: typing.Any) -> builtins.bool:
        ...
    def __copy__(self) -> SOArray:
        ...
    def __deepcopy__(self, memo: dict) -> SOArray:
        ...
    def __divmod__(self, arg0: typing.Any) -> tuple[SOArray, SOArray]:
        ...
    def __dlpack__(self, *, stream: typing.Any = None, max_version: typing.Any = None, dl_device: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        """
        A DLPack capsule over the array's memory, which must lie in one block (copy=True exports a copy).
        """
    def __dlpack_device__(self) -> tuple[int, int]:
        """
        The DLPack device of the array: (1, 0), host memory.
        """
    def __eq__(self, arg0: typing.Any) -> SOArray:  # type: ignore[override]
        ...
    def __floordiv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ge__(self, arg0: typing.Any) -> SOArray:
        ...
    @typing.overload
    def __getitem__(self, arg0: slice | None) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[int | types.EllipsisType, slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: numpy.ndarray[tuple[int, typing.Unpack[tuple[int, ...]]], typing.Any] | list[int] | list[builtins.bool]) -> SOArray:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: Tavrel | TavrelRef | TavrelView | SOArray | SOArrayRef | SOArrayView) -> SOArray | SOArrayView:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.SupportsIndex | types.EllipsisType | tuple[int | slice | types.EllipsisType | None, ...]) -> SOArrayView | builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4:
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.Any) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArrayView | SOArray:
        ...
    def __gt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __iadd__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __iand__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __ifloordiv__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __ilshift__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __imod__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __imul__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __invert__(self) -> SOArray:
        ...
    def __ior__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __ipow__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __irshift__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __isub__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __iter__(self) -> collections.abc.Iterator[SOArrayView]:
        ...
    def __itruediv__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __ixor__(self, arg0: typing.Any) -> SOArrayView:
        ...
    def __le__(self, arg0: typing.Any) -> SOArray:
        ...
    def __len__(self) -> int:
        ...
    def __lshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __lt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __mod__(self, arg0: typing.Any) -> SOArray:
        ...
    def __mul__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ne__(self, arg0: typing.Any) -> SOArray:  # type: ignore[override]
        ...
    def __neg__(self) -> SOArray:
        ...
    def __or__(self, arg0: typing.Any) -> SOArray:
        ...
    def __pos__(self) -> SOArray:
        ...
    def __pow__(self, arg0: typing.Any) -> SOArray:
        ...
    def __radd__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rand__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rdivmod__(self, arg0: typing.Any) -> tuple[SOArray, SOArray]:
        ...
    def __reduce__(self) -> tuple:
        ...
    def __reduce_ex__(self, protocol: typing.SupportsInt | typing.SupportsIndex) -> typing.Any:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rfloordiv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rge__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rgt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rle__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rlshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rlt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rmod__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rmul__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rne__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ror__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rpow__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rrshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rsub__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rtruediv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rxor__(self, arg0: typing.Any) -> SOArray:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __sub__(self, arg0: typing.Any) -> SOArray:
        ...
    def __truediv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __xor__(self, arg0: typing.Any) -> SOArray:
        ...
    def all(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Whether every element over the given axes is true, as ndarray.all.
        """
    def any(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Whether any element over the given axes is true, as ndarray.any.
        """
    def argmax(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Position of the first maximum, as ndarray.argmax.
        """
    def argmin(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Position of the first minimum, as ndarray.argmin.
        """
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: typing.Literal[True] = True) -> SOArray:
        ...
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: builtins.bool = True) -> SOArray | SOArrayView:
        """
        Convert an Tavrel* to the specified data type.
        """
    def clip(self, min: typing.Any = None, max: typing.Any = None, out: typing.Any = None, **kwargs) -> SOArray:
        """
        The elements limited to [min, max], as ndarray.clip.
        """
    def conj(self) -> SOArray:
        """
        The complex conjugate, as ndarray.conj.
        """
    def conjugate(self) -> SOArray:
        """
        The complex conjugate, as ndarray.conjugate.
        """
    def copy(self, order: str = 'C') -> SOArray:
        """
        A new Owner holding the elements, as ndarray.copy.
        """
    def cumprod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> SOArray:
        """
        Cumulative product along an axis, as ndarray.cumprod.
        """
    def cumsum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> SOArray:
        """
        Cumulative sum along an axis, as ndarray.cumsum.
        """
    def diagonal(self, offset: typing.Any = 0, axis1: typing.Any = 0, axis2: typing.Any = 1) -> SOArrayView | SOArray:
        """
        The read-only View of a diagonal, as ndarray.diagonal: the other axes first, then the diagonal (a new read-only Owner when the diagonal steps through the gathered axis and another at once).
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def flatten(self, order: str = 'C') -> SOArray:
        """
        A new one-axis Owner holding the elements in row-major order, as ndarray.flatten.
        """
    def item(self, *args) -> typing.Any:
        """
        One element as a Python value, as ndarray.item.
        """
    @typing.overload
    def max(self) -> typing.Any:
        ...
    @typing.overload
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    @typing.overload
    def mean(self) -> typing.Any:
        ...
    @typing.overload
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    @typing.overload
    def min(self) -> typing.Any:
        ...
    @typing.overload
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def nonzero(self) -> tuple[SOArray, ...]:
        """
        Positions of the non-zero elements, one int64 array per axis, as ndarray.nonzero.
        """
    @typing.overload
    def prod(self) -> typing.Any:
        ...
    @typing.overload
    def prod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Product of the elements over the given axes, as ndarray.prod.
        """
    def ravel(self, order: str = 'C') -> SOArrayView | SOArray:
        """
        The elements as one axis in row-major order: a View when they lie so in memory, else a new Owner, as ndarray.ravel.
        """
    def reshape(self, *args, order: str = 'C', copy: typing.Any = None) -> SOArrayView | SOArray:
        """
        The elements with another shape (one size may be -1), a View where the strides allow it, else a new Owner, as ndarray.reshape.
        """
    def round(self, decimals: typing.Any = 0, out: typing.Any = None) -> SOArray:
        """
        The elements rounded to the given number of decimals, as ndarray.round.
        """
    def squeeze(self, axis: typing.Any = None) -> SOArrayView:
        """
        Collapse and remove all axes of length 1. With axis, only the axes it names, each of length 1.
        """
    @typing.overload
    def std(self) -> typing.Any:
        ...
    @typing.overload
    def std(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Standard deviation over the given axes, as ndarray.std.
        """
    @typing.overload
    def sum(self) -> typing.Any:
        ...
    @typing.overload
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def swapaxes(self, axis1: typing.Any, axis2: typing.Any) -> SOArrayView:
        """
        The View with two axes interchanged, as ndarray.swapaxes.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def to_numpy(self) -> numpy.ndarray:
        """
        The elements as a new ndarray (a copy).
        """
    def tolist(self) -> typing.Any:
        """
        The elements as nested lists of Python values, as ndarray.tolist.
        """
    def transpose(self, *args) -> SOArrayView:
        """
        The View with the axes permuted (reversed when none are given), as ndarray.transpose.
        """
    @typing.overload
    def var(self) -> typing.Any:
        ...
    @typing.overload
    def var(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Variance over the given axes, as ndarray.var.
        """
    def view(self) -> SOArrayView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def T(self) -> SOArrayView:
        """
        The View with the axes reversed, as ndarray.T.
        """
    @property
    def __numpy_dtype__(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the elements (the dtype of the export).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
    @property
    def imag(self) -> SOArrayView | SOArray:
        """
        The imaginary parts of the elements, as ndarray.imag.
        """
    @imag.setter
    def imag(self, arg1: typing.Any) -> None:
        ...
    @property
    def is_contiguous(self) -> builtins.bool:
        """
        Check if the underlying data is contiguous
        """
    @property
    def itemsize(self) -> int:
        """
        The size in bytes of a single item in the array type.
        """
    @property
    def nbytes(self) -> int:
        """
        The total size in bytes of all items in the array type.
        """
    @property
    def ndim(self) -> int:
        """
        The number of dimensions in the array type.
        """
    @property
    def real(self) -> SOArrayView:
        """
        The real parts of the elements, as ndarray.real.
        """
    @real.setter
    def real(self, arg1: typing.Any) -> None:
        ...
    @property
    def shape(self) -> tuple[int, ...]:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple[int, ...]:
        ...
class SOArrayRef:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __abs__(self) -> SOArray:
        ...
    def __add__(self, arg0: typing.Any) -> SOArray:
        ...
    def __and__(self, arg0: typing.Any) -> SOArray:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> numpy.ndarray:
        ...
    def __array_function__(self, func: typing.Any, types: typing.Any, args: tuple[typing.Any, ...], kwargs: dict[str, typing.Any]) -> typing.Any:
        ...
    def __array_ufunc__(self, ufunc: typing.Any, method: str, *args, **kwargs) -> typing.Any:
        ...
    def __contains__(self, arg0: typing.Any) -> builtins.bool:
        ...
    def __copy__(self) -> SOArray:
        ...
    def __deepcopy__(self, memo: dict) -> SOArray:
        ...
    def __divmod__(self, arg0: typing.Any) -> tuple[SOArray, SOArray]:
        ...
    def __dlpack__(self, *, stream: typing.Any = None, max_version: typing.Any = None, dl_device: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        """
        A DLPack capsule over the array's memory, which must lie in one block (copy=True exports a copy).
        """
    def __dlpack_device__(self) -> tuple[int, int]:
        """
        The DLPack device of the array: (1, 0), host memory.
        """
    def __eq__(self, arg0: typing.Any) -> SOArray:  # type: ignore[override]
        ...
    def __floordiv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ge__(self, arg0: typing.Any) -> SOArray:
        ...
    @typing.overload
    def __getitem__(self, arg0: slice | None) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[int | types.EllipsisType, slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: numpy.ndarray[tuple[int, typing.Unpack[tuple[int, ...]]], typing.Any] | list[int] | list[builtins.bool]) -> SOArray:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: Tavrel | TavrelRef | TavrelView | SOArray | SOArrayRef | SOArrayView) -> SOArray | SOArrayView:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.SupportsIndex | types.EllipsisType | tuple[int | slice | types.EllipsisType | None, ...]) -> SOArrayView | builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4:
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.Any) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArrayView | SOArray:
        ...
    def __gt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __iadd__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __iand__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __ifloordiv__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __ilshift__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __imod__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __imul__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    @typing.overload
    def __init__(self, data: numpy.ndarray, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __init__(self, data: list, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __init__(self, data: collections.abc.Iterable, read_only: builtins.bool = False) -> None:
        ...
    def __invert__(self) -> SOArray:
        ...
    def __ior__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __ipow__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __irshift__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __isub__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __iter__(self) -> collections.abc.Iterator[SOArrayView]:
        ...
    def __itruediv__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __ixor__(self, arg0: typing.Any) -> SOArrayRef:
        ...
    def __le__(self, arg0: typing.Any) -> SOArray:
        ...
    def __len__(self) -> int:
        ...
    def __lshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __lt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __mod__(self, arg0: typing.Any) -> SOArray:
        ...
    def __mul__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ne__(self, arg0: typing.Any) -> SOArray:  # type: ignore[override]
        ...
    def __neg__(self) -> SOArray:
        ...
    def __or__(self, arg0: typing.Any) -> SOArray:
        ...
    def __pos__(self) -> SOArray:
        ...
    def __pow__(self, arg0: typing.Any) -> SOArray:
        ...
    def __radd__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rand__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rdivmod__(self, arg0: typing.Any) -> tuple[SOArray, SOArray]:
        ...
    def __reduce__(self) -> tuple:
        ...
    def __reduce_ex__(self, protocol: typing.SupportsInt | typing.SupportsIndex) -> typing.Any:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rfloordiv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rge__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rgt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rle__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rlshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rlt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rmod__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rmul__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rne__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ror__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rpow__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rrshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rsub__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rtruediv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rxor__(self, arg0: typing.Any) -> SOArray:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __sub__(self, arg0: typing.Any) -> SOArray:
        ...
    def __truediv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __xor__(self, arg0: typing.Any) -> SOArray:
        ...
    def all(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Whether every element over the given axes is true, as ndarray.all.
        """
    def any(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Whether any element over the given axes is true, as ndarray.any.
        """
    def argmax(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Position of the first maximum, as ndarray.argmax.
        """
    def argmin(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Position of the first minimum, as ndarray.argmin.
        """
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: typing.Literal[True] = True) -> SOArray:
        ...
    @typing.overload
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: builtins.bool = True) -> SOArray | SOArrayRef:
        """
        Convert an Tavrel* to the specified data type.
        """
    def clip(self, min: typing.Any = None, max: typing.Any = None, out: typing.Any = None, **kwargs) -> SOArray:
        """
        The elements limited to [min, max], as ndarray.clip.
        """
    def conj(self) -> SOArray:
        """
        The complex conjugate, as ndarray.conj.
        """
    def conjugate(self) -> SOArray:
        """
        The complex conjugate, as ndarray.conjugate.
        """
    def copy(self, order: str = 'C') -> SOArray:
        """
        A new Owner holding the elements, as ndarray.copy.
        """
    def cumprod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> SOArray:
        """
        Cumulative product along an axis, as ndarray.cumprod.
        """
    def cumsum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> SOArray:
        """
        Cumulative sum along an axis, as ndarray.cumsum.
        """
    def diagonal(self, offset: typing.Any = 0, axis1: typing.Any = 0, axis2: typing.Any = 1) -> SOArrayView | SOArray:
        """
        The read-only View of a diagonal, as ndarray.diagonal: the other axes first, then the diagonal (a new read-only Owner when the diagonal steps through the gathered axis and another at once).
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def flatten(self, order: str = 'C') -> SOArray:
        """
        A new one-axis Owner holding the elements in row-major order, as ndarray.flatten.
        """
    def item(self, *args) -> typing.Any:
        """
        One element as a Python value, as ndarray.item.
        """
    @typing.overload
    def max(self) -> typing.Any:
        ...
    @typing.overload
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    @typing.overload
    def mean(self) -> typing.Any:
        ...
    @typing.overload
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    @typing.overload
    def min(self) -> typing.Any:
        ...
    @typing.overload
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def nonzero(self) -> tuple[SOArray, ...]:
        """
        Positions of the non-zero elements, one int64 array per axis, as ndarray.nonzero.
        """
    @typing.overload
    def prod(self) -> typing.Any:
        ...
    @typing.overload
    def prod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Product of the elements over the given axes, as ndarray.prod.
        """
    def ravel(self, order: str = 'C') -> SOArrayView | SOArray:
        """
        The elements as one axis in row-major order: a View when they lie so in memory, else a new Owner, as ndarray.ravel.
        """
    def reshape(self, *args, order: str = 'C', copy: typing.Any = None) -> SOArrayView | SOArray:
        """
        The elements with another shape (one size may be -1), a View where the strides allow it, else a new Owner, as ndarray.reshape.
        """
    def round(self, decimals: typing.Any = 0, out: typing.Any = None) -> SOArray:
        """
        The elements rounded to the given number of decimals, as ndarray.round.
        """
    def squeeze(self, axis: typing.Any = None) -> SOArrayView:
        """
        Collapse and remove all axes of length 1. With axis, only the axes it names, each of length 1.
        """
    @typing.overload
    def std(self) -> typing.Any:
        ...
    @typing.overload
    def std(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Standard deviation over the given axes, as ndarray.std.
        """
    @typing.overload
    def sum(self) -> typing.Any:
        ...
    @typing.overload
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def swapaxes(self, axis1: typing.Any, axis2: typing.Any) -> SOArrayView:
        """
        The View with two axes interchanged, as ndarray.swapaxes.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def to_numpy(self) -> numpy.ndarray:
        """
        The elements as a new ndarray (a copy).
        """
    def tolist(self) -> typing.Any:
        """
        The elements as nested lists of Python values, as ndarray.tolist.
        """
    def transpose(self, *args) -> SOArrayView:
        """
        The View with the axes permuted (reversed when none are given), as ndarray.transpose.
        """
    @typing.overload
    def var(self) -> typing.Any:
        ...
    @typing.overload
    def var(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Variance over the given axes, as ndarray.var.
        """
    def view(self) -> SOArrayView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def T(self) -> SOArrayView:
        """
        The View with the axes reversed, as ndarray.T.
        """
    @property
    def __numpy_dtype__(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the elements (the dtype of the export).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
    @property
    def imag(self) -> SOArrayView | SOArray:
        """
        The imaginary parts of the elements, as ndarray.imag.
        """
    @imag.setter
    def imag(self, arg1: typing.Any) -> None:
        ...
    @property
    def is_contiguous(self) -> builtins.bool:
        """
        Check if the underlying data is contiguous
        """
    @property
    def itemsize(self) -> int:
        """
        The size in bytes of a single item in the array type.
        """
    @property
    def nbytes(self) -> int:
        """
        The total size in bytes of all items in the array type.
        """
    @property
    def ndim(self) -> int:
        """
        The number of dimensions in the array type.
        """
    @property
    def real(self) -> SOArrayView | SOArrayRef:
        """
        The real parts of the elements, as ndarray.real.
        """
    @real.setter
    def real(self, arg1: typing.Any) -> None:
        ...
    @property
    def shape(self) -> tuple[int, ...]:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple[int, ...]:
        ...
class SOArray:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @staticmethod
    def __init_subclass__(*args, **kwargs):
        ...
    def __abs__(self) -> SOArray:
        ...
    def __add__(self, arg0: typing.Any) -> SOArray:
        ...
    def __and__(self, arg0: typing.Any) -> SOArray:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> numpy.ndarray:
        ...
    def __array_function__(self, func: typing.Any, types: typing.Any, args: tuple[typing.Any, ...], kwargs: dict[str, typing.Any]) -> typing.Any:
        ...
    def __array_ufunc__(self, ufunc: typing.Any, method: str, *args, **kwargs) -> typing.Any:
        ...
    def __contains__(self, arg0: typing.Any) -> builtins.bool:
        ...
    def __copy__(self) -> SOArray:
        ...
    def __deepcopy__(self, memo: dict) -> SOArray:
        ...
    def __divmod__(self, arg0: typing.Any) -> tuple[SOArray, SOArray]:
        ...
    def __dlpack__(self, *, stream: typing.Any = None, max_version: typing.Any = None, dl_device: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        """
        A DLPack capsule over the array's memory, which must lie in one block (copy=True exports a copy).
        """
    def __dlpack_device__(self) -> tuple[int, int]:
        """
        The DLPack device of the array: (1, 0), host memory.
        """
    def __eq__(self, arg0: typing.Any) -> SOArray:  # type: ignore[override]
        ...
    def __floordiv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ge__(self, arg0: typing.Any) -> SOArray:
        ...
    @typing.overload
    def __getitem__(self, arg0: slice | None) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: tuple[int | types.EllipsisType, slice | None, typing.Unpack[tuple[int | slice | types.EllipsisType | None, ...]]]) -> SOArrayView:
        ...
    @typing.overload
    def __getitem__(self, arg0: numpy.ndarray[tuple[int, typing.Unpack[tuple[int, ...]]], typing.Any] | list[int] | list[builtins.bool]) -> SOArray:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: Tavrel | TavrelRef | TavrelView | SOArray | SOArrayRef | SOArrayView) -> SOArray | SOArrayView:  # type: ignore[overload-overlap]
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.SupportsIndex | types.EllipsisType | tuple[int | slice | types.EllipsisType | None, ...]) -> SOArrayView | builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4:
        ...
    @typing.overload
    def __getitem__(self, arg0: typing.Any) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArrayView | SOArray:
        ...
    def __getstate__(self) -> tuple:
        ...
    def __gt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __iadd__(self, arg0: typing.Any) -> SOArray:
        ...
    def __iand__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ifloordiv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ilshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __imod__(self, arg0: typing.Any) -> SOArray:
        ...
    def __imul__(self, arg0: typing.Any) -> SOArray:
        ...
    def __init__(self, shape: collections.abc.Sequence[typing.SupportsInt], dtype: DType | numpy.dtype[typing.Any] | type | str = DType.float32) -> None:
        ...
    def __invert__(self) -> SOArray:
        ...
    def __ior__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ipow__(self, arg0: typing.Any) -> SOArray:
        ...
    def __irshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __isub__(self, arg0: typing.Any) -> SOArray:
        ...
    def __iter__(self) -> collections.abc.Iterator[SOArrayView]:
        ...
    def __itruediv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ixor__(self, arg0: typing.Any) -> SOArray:
        ...
    def __le__(self, arg0: typing.Any) -> SOArray:
        ...
    def __len__(self) -> int:
        ...
    def __lshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __lt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __mod__(self, arg0: typing.Any) -> SOArray:
        ...
    def __mul__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ne__(self, arg0: typing.Any) -> SOArray:  # type: ignore[override]
        ...
    def __neg__(self) -> SOArray:
        ...
    def __or__(self, arg0: typing.Any) -> SOArray:
        ...
    def __pos__(self) -> SOArray:
        ...
    def __pow__(self, arg0: typing.Any) -> SOArray:
        ...
    def __radd__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rand__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rdivmod__(self, arg0: typing.Any) -> tuple[SOArray, SOArray]:
        ...
    def __reduce__(self) -> tuple:
        ...
    def __reduce_ex__(self, protocol: typing.SupportsInt | typing.SupportsIndex) -> typing.Any:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rfloordiv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rge__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rgt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rle__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rlshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rlt__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rmod__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rmul__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rne__(self, arg0: typing.Any) -> SOArray:
        ...
    def __ror__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rpow__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rrshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rshift__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rsub__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rtruediv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __rxor__(self, arg0: typing.Any) -> SOArray:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __setstate__(self, arg0: tuple) -> None:
        ...
    def __sub__(self, arg0: typing.Any) -> SOArray:
        ...
    def __truediv__(self, arg0: typing.Any) -> SOArray:
        ...
    def __xor__(self, arg0: typing.Any) -> SOArray:
        ...
    def all(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Whether every element over the given axes is true, as ndarray.all.
        """
    def any(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Whether any element over the given axes is true, as ndarray.any.
        """
    def argmax(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Position of the first maximum, as ndarray.argmax.
        """
    def argmin(self, axis: typing.Any = None, out: typing.Any = None, *, keepdims: builtins.bool = False) -> builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4 | SOArray:
        """
        Position of the first minimum, as ndarray.argmin.
        """
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str, copy: builtins.bool = True) -> SOArray:
        """
        Convert an Tavrel* to the specified data type.
        """
    def clip(self, min: typing.Any = None, max: typing.Any = None, out: typing.Any = None, **kwargs) -> SOArray:
        """
        The elements limited to [min, max], as ndarray.clip.
        """
    def conj(self) -> SOArray:
        """
        The complex conjugate, as ndarray.conj.
        """
    def conjugate(self) -> SOArray:
        """
        The complex conjugate, as ndarray.conjugate.
        """
    def copy(self, order: str = 'C') -> SOArray:
        """
        A new Owner holding the elements, as ndarray.copy.
        """
    def cumprod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> SOArray:
        """
        Cumulative product along an axis, as ndarray.cumprod.
        """
    def cumsum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None) -> SOArray:
        """
        Cumulative sum along an axis, as ndarray.cumsum.
        """
    def diagonal(self, offset: typing.Any = 0, axis1: typing.Any = 0, axis2: typing.Any = 1) -> SOArrayView | SOArray:
        """
        The read-only View of a diagonal, as ndarray.diagonal: the other axes first, then the diagonal (a new read-only Owner when the diagonal steps through the gathered axis and another at once).
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def flatten(self, order: str = 'C') -> SOArray:
        """
        A new one-axis Owner holding the elements in row-major order, as ndarray.flatten.
        """
    def item(self, *args) -> typing.Any:
        """
        One element as a Python value, as ndarray.item.
        """
    @typing.overload
    def max(self) -> typing.Any:
        ...
    @typing.overload
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    @typing.overload
    def mean(self) -> typing.Any:
        ...
    @typing.overload
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    @typing.overload
    def min(self) -> typing.Any:
        ...
    @typing.overload
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def nonzero(self) -> tuple[SOArray, ...]:
        """
        Positions of the non-zero elements, one int64 array per axis, as ndarray.nonzero.
        """
    @typing.overload
    def prod(self) -> typing.Any:
        ...
    @typing.overload
    def prod(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Product of the elements over the given axes, as ndarray.prod.
        """
    def ravel(self, order: str = 'C') -> SOArrayView | SOArray:
        """
        The elements as one axis in row-major order: a View when they lie so in memory, else a new Owner, as ndarray.ravel.
        """
    def reshape(self, *args, order: str = 'C', copy: typing.Any = None) -> SOArrayView | SOArray:
        """
        The elements with another shape (one size may be -1), a View where the strides allow it, else a new Owner, as ndarray.reshape.
        """
    def round(self, decimals: typing.Any = 0, out: typing.Any = None) -> SOArray:
        """
        The elements rounded to the given number of decimals, as ndarray.round.
        """
    def squeeze(self, axis: typing.Any = None) -> SOArrayView:
        """
        Collapse and remove all axes of length 1. With axis, only the axes it names, each of length 1.
        """
    @typing.overload
    def std(self) -> typing.Any:
        ...
    @typing.overload
    def std(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Standard deviation over the given axes, as ndarray.std.
        """
    @typing.overload
    def sum(self) -> typing.Any:
        ...
    @typing.overload
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def swapaxes(self, axis1: typing.Any, axis2: typing.Any) -> SOArrayView:
        """
        The View with two axes interchanged, as ndarray.swapaxes.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def to_numpy(self) -> numpy.ndarray:
        """
        The elements as a new ndarray (a copy).
        """
    def tolist(self) -> typing.Any:
        """
        The elements as nested lists of Python values, as ndarray.tolist.
        """
    def transpose(self, *args) -> SOArrayView:
        """
        The View with the axes permuted (reversed when none are given), as ndarray.transpose.
        """
    @typing.overload
    def var(self) -> typing.Any:
        ...
    @typing.overload
    def var(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, ddof: typing.Any = 0, keepdims: typing.Any = False, **kwargs) -> SOArray | typing.Any:
        """
        Variance over the given axes, as ndarray.var.
        """
    def view(self) -> SOArrayView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def T(self) -> SOArrayView:
        """
        The View with the axes reversed, as ndarray.T.
        """
    @property
    def __numpy_dtype__(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the elements (the dtype of the export).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
    @property
    def imag(self) -> SOArrayView | SOArray:
        """
        The imaginary parts of the elements, as ndarray.imag.
        """
    @imag.setter
    def imag(self, arg1: typing.Any) -> None:
        ...
    @property
    def is_contiguous(self) -> builtins.bool:
        """
        Check if the underlying data is contiguous
        """
    @property
    def itemsize(self) -> int:
        """
        The size in bytes of a single item in the array type.
        """
    @property
    def nbytes(self) -> int:
        """
        The total size in bytes of all items in the array type.
        """
    @property
    def ndim(self) -> int:
        """
        The number of dimensions in the array type.
        """
    @property
    def real(self) -> SOArrayView | SOArray:
        """
        The real parts of the elements, as ndarray.real.
        """
    @real.setter
    def real(self, arg1: typing.Any) -> None:
        ...
    @property
    def shape(self) -> tuple[int, ...]:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple[int, ...]:
        ...
class OperandTypeError(TypeError, ValueError):
    pass
def _from_buffers(*args) -> typing.Any:
    """
    Rebuilds an array pickled as buffers (pickle protocol 5): a View or Ref over the buffers when they were handed out of band, an independent Owner when the pickle held their bytes.
    """
def get_num_threads() -> int:
    """
    The number of threads large operations use, the calling thread included.
    """
def set_num_threads(n: typing.SupportsIndex) -> None:
    """
    Sets the number of threads large operations use; 1 runs them on the calling thread. The default is TAVREL_NUM_THREADS from the environment, or else the number of CPUs the process may run on.
    """
bool: DType
char: DType
complex128: DType
complex256: DType
complex64: DType
float16: DType
float32: DType
float64: DType
int16: DType
int32: DType
int64: DType
int8: DType
uint16: DType
uint32: DType
uint64: DType
uint8: DType
vdouble2: DType
vdouble3: DType
vdouble4: DType
vfloat2: DType
vfloat3: DType
vfloat4: DType
