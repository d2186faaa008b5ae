"""
Non-contiguous (Tavrel) Array Classes.
"""
from __future__ import annotations
import builtins
import collections.abc
import enum
import numpy
import typing
__all__: list[str] = ['DType', 'Double2', 'Double3', 'Double4', 'Float2', 'Float3', 'Float4', 'SOArray', 'SOArrayRef', 'SOArrayView', 'Tavrel', 'TavrelRef', 'TavrelView', 'builtins.bool', 'char', 'complex128', 'complex256', 'complex64', 'float32', 'float64', 'int16', 'int32', 'int64', 'int8', 'uint16', 'uint32', 'uint64', 'uint8', 'vdouble2', 'vdouble3', 'vdouble4', 'vfloat2', 'vfloat3', 'vfloat4']
class DType(enum.Enum):
    """
    Type enumerators supported by tavrel.
    """
    bool = 0
    char = 1
    complex128 = 13
    complex256 = 14
    complex64 = 12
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
    @property
    def dtype(self) -> numpy.dtype[typing.Any]:
        """
        NumPy's dtype of the element type (the dtype of its export).
        """
class Float2:
    """
    A simple 2 float vector.
    """
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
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
    @typing.overload
    def __add__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        ...
    def __array_ufunc__(self, arg0: typing.Any, arg1: str, *args, **kwargs) -> typing.Any:
        ...
    def __copy__(self) -> Tavrel:
        ...
    def __deepcopy__(self, memo: dict) -> Tavrel:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __getitem__(self, arg0: typing.Any) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __iadd__(self, arg0: TavrelView) -> TavrelView:
        ...
    @typing.overload
    def __iadd__(self, arg0: numpy.ndarray) -> TavrelView:
        ...
    @typing.overload
    def __iadd__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelView:
        ...
    @typing.overload
    def __iand__(self, arg0: TavrelView) -> TavrelView:
        ...
    @typing.overload
    def __iand__(self, arg0: numpy.ndarray) -> TavrelView:
        ...
    @typing.overload
    def __iand__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelView:
        ...
    @typing.overload
    def __imul__(self, arg0: TavrelView) -> TavrelView:
        ...
    @typing.overload
    def __imul__(self, arg0: numpy.ndarray) -> TavrelView:
        ...
    @typing.overload
    def __imul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelView:
        ...
    @typing.overload
    def __ior__(self, arg0: TavrelView) -> TavrelView:
        ...
    @typing.overload
    def __ior__(self, arg0: numpy.ndarray) -> TavrelView:
        ...
    @typing.overload
    def __ior__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelView:
        ...
    @typing.overload
    def __isub__(self, arg0: TavrelView) -> TavrelView:
        ...
    @typing.overload
    def __isub__(self, arg0: numpy.ndarray) -> TavrelView:
        ...
    @typing.overload
    def __isub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelView:
        ...
    def __iter__(self) -> collections.abc.Iterator[TavrelView]:
        ...
    @typing.overload
    def __itruediv__(self, arg0: TavrelView) -> TavrelView:
        ...
    @typing.overload
    def __itruediv__(self, arg0: numpy.ndarray) -> TavrelView:
        ...
    @typing.overload
    def __itruediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelView:
        ...
    @typing.overload
    def __le__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __len__(self) -> int:
        ...
    @typing.overload
    def __lt__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __radd__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rand__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __reduce__(self) -> tuple[typing.Any, tuple, tuple]:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rgt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rle__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rlt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rmul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __ror__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rsub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rtruediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    @typing.overload
    def __sub__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: TavrelView) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str) -> Tavrel:
        """
        Convert an Tavrel* to the specified data type.
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def squeeze(self) -> TavrelView:
        """
        Collapse and remove all axes of length 1.
        """
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def view(self) -> TavrelView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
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
    def shape(self) -> tuple:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple:
        ...
class TavrelRef:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @typing.overload
    def __add__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        ...
    def __array_ufunc__(self, arg0: typing.Any, arg1: str, *args, **kwargs) -> typing.Any:
        ...
    def __copy__(self) -> Tavrel:
        ...
    def __deepcopy__(self, memo: dict) -> Tavrel:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __getitem__(self, arg0: typing.Any) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __iadd__(self, arg0: TavrelRef) -> TavrelRef:
        ...
    @typing.overload
    def __iadd__(self, arg0: numpy.ndarray) -> TavrelRef:
        ...
    @typing.overload
    def __iadd__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelRef:
        ...
    @typing.overload
    def __iand__(self, arg0: TavrelRef) -> TavrelRef:
        ...
    @typing.overload
    def __iand__(self, arg0: numpy.ndarray) -> TavrelRef:
        ...
    @typing.overload
    def __iand__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelRef:
        ...
    @typing.overload
    def __imul__(self, arg0: TavrelRef) -> TavrelRef:
        ...
    @typing.overload
    def __imul__(self, arg0: numpy.ndarray) -> TavrelRef:
        ...
    @typing.overload
    def __imul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelRef:
        ...
    @typing.overload
    def __init__(self, data: numpy.ndarray, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __init__(self, data: list, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __ior__(self, arg0: TavrelRef) -> TavrelRef:
        ...
    @typing.overload
    def __ior__(self, arg0: numpy.ndarray) -> TavrelRef:
        ...
    @typing.overload
    def __ior__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelRef:
        ...
    @typing.overload
    def __isub__(self, arg0: TavrelRef) -> TavrelRef:
        ...
    @typing.overload
    def __isub__(self, arg0: numpy.ndarray) -> TavrelRef:
        ...
    @typing.overload
    def __isub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelRef:
        ...
    def __iter__(self) -> collections.abc.Iterator[TavrelView]:
        ...
    @typing.overload
    def __itruediv__(self, arg0: TavrelRef) -> TavrelRef:
        ...
    @typing.overload
    def __itruediv__(self, arg0: numpy.ndarray) -> TavrelRef:
        ...
    @typing.overload
    def __itruediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> TavrelRef:
        ...
    @typing.overload
    def __le__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __len__(self) -> int:
        ...
    @typing.overload
    def __lt__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __radd__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rand__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __reduce__(self) -> tuple[typing.Any, tuple, tuple]:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rgt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rle__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rlt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rmul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __ror__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rsub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rtruediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    @typing.overload
    def __sub__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: TavrelRef) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str) -> Tavrel:
        """
        Convert an Tavrel* to the specified data type.
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def squeeze(self) -> TavrelView:
        """
        Collapse and remove all axes of length 1.
        """
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def view(self) -> TavrelView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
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
    def shape(self) -> tuple:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple:
        ...
class Tavrel:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @typing.overload
    def __add__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        ...
    def __array_ufunc__(self, arg0: typing.Any, arg1: str, *args, **kwargs) -> typing.Any:
        ...
    def __copy__(self) -> Tavrel:
        ...
    def __deepcopy__(self, memo: dict) -> Tavrel:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __getitem__(self, arg0: typing.Any) -> typing.Any:
        ...
    def __getstate__(self) -> tuple:
        ...
    @typing.overload
    def __gt__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __iadd__(self, arg0: Tavrel) -> Tavrel:
        ...
    @typing.overload
    def __iadd__(self, arg0: numpy.ndarray) -> Tavrel:
        ...
    @typing.overload
    def __iadd__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> Tavrel:
        ...
    @typing.overload
    def __iand__(self, arg0: Tavrel) -> Tavrel:
        ...
    @typing.overload
    def __iand__(self, arg0: numpy.ndarray) -> Tavrel:
        ...
    @typing.overload
    def __iand__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> Tavrel:
        ...
    @typing.overload
    def __imul__(self, arg0: Tavrel) -> Tavrel:
        ...
    @typing.overload
    def __imul__(self, arg0: numpy.ndarray) -> Tavrel:
        ...
    @typing.overload
    def __imul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> Tavrel:
        ...
    def __init__(self, shape: collections.abc.Sequence[typing.SupportsInt], dtype: DType | numpy.dtype[typing.Any] | type | str = DType.float32) -> None:
        ...
    @typing.overload
    def __ior__(self, arg0: Tavrel) -> Tavrel:
        ...
    @typing.overload
    def __ior__(self, arg0: numpy.ndarray) -> Tavrel:
        ...
    @typing.overload
    def __ior__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> Tavrel:
        ...
    @typing.overload
    def __isub__(self, arg0: Tavrel) -> Tavrel:
        ...
    @typing.overload
    def __isub__(self, arg0: numpy.ndarray) -> Tavrel:
        ...
    @typing.overload
    def __isub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> Tavrel:
        ...
    def __iter__(self) -> collections.abc.Iterator[TavrelView]:
        ...
    @typing.overload
    def __itruediv__(self, arg0: Tavrel) -> Tavrel:
        ...
    @typing.overload
    def __itruediv__(self, arg0: numpy.ndarray) -> Tavrel:
        ...
    @typing.overload
    def __itruediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> Tavrel:
        ...
    @typing.overload
    def __le__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __len__(self) -> int:
        ...
    @typing.overload
    def __lt__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __radd__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rand__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __reduce__(self) -> tuple[typing.Any, tuple, tuple]:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rgt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rle__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rlt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rmul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __ror__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rsub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rtruediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __setstate__(self, arg0: tuple) -> None:
        ...
    @typing.overload
    def __sub__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: Tavrel) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str) -> Tavrel:
        """
        Convert an Tavrel* to the specified data type.
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def squeeze(self) -> TavrelView:
        """
        Collapse and remove all axes of length 1.
        """
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def view(self) -> TavrelView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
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
    def shape(self) -> tuple:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple:
        ...
class SOArrayView:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @typing.overload
    def __add__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        ...
    def __array_ufunc__(self, arg0: typing.Any, arg1: str, *args, **kwargs) -> typing.Any:
        ...
    def __copy__(self) -> SOArray:
        ...
    def __deepcopy__(self, memo: dict) -> SOArray:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __getitem__(self, arg0: typing.Any) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __iadd__(self, arg0: SOArrayView) -> SOArrayView:
        ...
    @typing.overload
    def __iadd__(self, arg0: numpy.ndarray) -> SOArrayView:
        ...
    @typing.overload
    def __iadd__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayView:
        ...
    @typing.overload
    def __iand__(self, arg0: SOArrayView) -> SOArrayView:
        ...
    @typing.overload
    def __iand__(self, arg0: numpy.ndarray) -> SOArrayView:
        ...
    @typing.overload
    def __iand__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayView:
        ...
    @typing.overload
    def __imul__(self, arg0: SOArrayView) -> SOArrayView:
        ...
    @typing.overload
    def __imul__(self, arg0: numpy.ndarray) -> SOArrayView:
        ...
    @typing.overload
    def __imul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayView:
        ...
    @typing.overload
    def __ior__(self, arg0: SOArrayView) -> SOArrayView:
        ...
    @typing.overload
    def __ior__(self, arg0: numpy.ndarray) -> SOArrayView:
        ...
    @typing.overload
    def __ior__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayView:
        ...
    @typing.overload
    def __isub__(self, arg0: SOArrayView) -> SOArrayView:
        ...
    @typing.overload
    def __isub__(self, arg0: numpy.ndarray) -> SOArrayView:
        ...
    @typing.overload
    def __isub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayView:
        ...
    def __iter__(self) -> collections.abc.Iterator[SOArrayView]:
        ...
    @typing.overload
    def __itruediv__(self, arg0: SOArrayView) -> SOArrayView:
        ...
    @typing.overload
    def __itruediv__(self, arg0: numpy.ndarray) -> SOArrayView:
        ...
    @typing.overload
    def __itruediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayView:
        ...
    @typing.overload
    def __le__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __len__(self) -> int:
        ...
    @typing.overload
    def __lt__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __radd__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rand__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __reduce__(self) -> tuple[typing.Any, tuple, tuple]:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rgt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rle__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rlt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rmul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __ror__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rsub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rtruediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    @typing.overload
    def __sub__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: SOArrayView) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str) -> SOArray:
        """
        Convert an Tavrel* to the specified data type.
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def squeeze(self) -> SOArrayView:
        """
        Collapse and remove all axes of length 1.
        """
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def view(self) -> SOArrayView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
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
    def shape(self) -> tuple:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple:
        ...
class SOArrayRef:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @typing.overload
    def __add__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        ...
    def __array_ufunc__(self, arg0: typing.Any, arg1: str, *args, **kwargs) -> typing.Any:
        ...
    def __copy__(self) -> SOArray:
        ...
    def __deepcopy__(self, memo: dict) -> SOArray:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __getitem__(self, arg0: typing.Any) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __iadd__(self, arg0: SOArrayRef) -> SOArrayRef:
        ...
    @typing.overload
    def __iadd__(self, arg0: numpy.ndarray) -> SOArrayRef:
        ...
    @typing.overload
    def __iadd__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayRef:
        ...
    @typing.overload
    def __iand__(self, arg0: SOArrayRef) -> SOArrayRef:
        ...
    @typing.overload
    def __iand__(self, arg0: numpy.ndarray) -> SOArrayRef:
        ...
    @typing.overload
    def __iand__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayRef:
        ...
    @typing.overload
    def __imul__(self, arg0: SOArrayRef) -> SOArrayRef:
        ...
    @typing.overload
    def __imul__(self, arg0: numpy.ndarray) -> SOArrayRef:
        ...
    @typing.overload
    def __imul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayRef:
        ...
    @typing.overload
    def __init__(self, data: numpy.ndarray, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __init__(self, data: list, read_only: builtins.bool = False) -> None:
        ...
    @typing.overload
    def __ior__(self, arg0: SOArrayRef) -> SOArrayRef:
        ...
    @typing.overload
    def __ior__(self, arg0: numpy.ndarray) -> SOArrayRef:
        ...
    @typing.overload
    def __ior__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayRef:
        ...
    @typing.overload
    def __isub__(self, arg0: SOArrayRef) -> SOArrayRef:
        ...
    @typing.overload
    def __isub__(self, arg0: numpy.ndarray) -> SOArrayRef:
        ...
    @typing.overload
    def __isub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayRef:
        ...
    def __iter__(self) -> collections.abc.Iterator[SOArrayView]:
        ...
    @typing.overload
    def __itruediv__(self, arg0: SOArrayRef) -> SOArrayRef:
        ...
    @typing.overload
    def __itruediv__(self, arg0: numpy.ndarray) -> SOArrayRef:
        ...
    @typing.overload
    def __itruediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArrayRef:
        ...
    @typing.overload
    def __le__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __len__(self) -> int:
        ...
    @typing.overload
    def __lt__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __radd__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rand__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __reduce__(self) -> tuple[typing.Any, tuple, tuple]:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rgt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rle__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rlt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rmul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __ror__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rsub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rtruediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    @typing.overload
    def __sub__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: SOArrayRef) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str) -> SOArray:
        """
        Convert an Tavrel* to the specified data type.
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def squeeze(self) -> SOArrayView:
        """
        Collapse and remove all axes of length 1.
        """
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def view(self) -> SOArrayView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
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
    def shape(self) -> tuple:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple:
        ...
class SOArray:
    __array_priority__: typing.ClassVar[float] = 100.0
    __hash__: typing.ClassVar[None] = None  # type: ignore[assignment]
    @typing.overload
    def __add__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __add__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __and__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __array__(self, dtype: typing.Any = None, copy: typing.Any = None) -> typing.Any:
        ...
    def __array_ufunc__(self, arg0: typing.Any, arg1: str, *args, **kwargs) -> typing.Any:
        ...
    def __copy__(self) -> SOArray:
        ...
    def __deepcopy__(self, memo: dict) -> SOArray:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __eq__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __ge__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __getitem__(self, arg0: typing.Any) -> typing.Any:
        ...
    def __getstate__(self) -> tuple:
        ...
    @typing.overload
    def __gt__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __gt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __iadd__(self, arg0: SOArray) -> SOArray:
        ...
    @typing.overload
    def __iadd__(self, arg0: numpy.ndarray) -> SOArray:
        ...
    @typing.overload
    def __iadd__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArray:
        ...
    @typing.overload
    def __iand__(self, arg0: SOArray) -> SOArray:
        ...
    @typing.overload
    def __iand__(self, arg0: numpy.ndarray) -> SOArray:
        ...
    @typing.overload
    def __iand__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArray:
        ...
    @typing.overload
    def __imul__(self, arg0: SOArray) -> SOArray:
        ...
    @typing.overload
    def __imul__(self, arg0: numpy.ndarray) -> SOArray:
        ...
    @typing.overload
    def __imul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArray:
        ...
    def __init__(self, shape: collections.abc.Sequence[typing.SupportsInt], dtype: DType | numpy.dtype[typing.Any] | type | str = DType.float32) -> None:
        ...
    @typing.overload
    def __ior__(self, arg0: SOArray) -> SOArray:
        ...
    @typing.overload
    def __ior__(self, arg0: numpy.ndarray) -> SOArray:
        ...
    @typing.overload
    def __ior__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArray:
        ...
    @typing.overload
    def __isub__(self, arg0: SOArray) -> SOArray:
        ...
    @typing.overload
    def __isub__(self, arg0: numpy.ndarray) -> SOArray:
        ...
    @typing.overload
    def __isub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArray:
        ...
    def __iter__(self) -> collections.abc.Iterator[SOArrayView]:
        ...
    @typing.overload
    def __itruediv__(self, arg0: SOArray) -> SOArray:
        ...
    @typing.overload
    def __itruediv__(self, arg0: numpy.ndarray) -> SOArray:
        ...
    @typing.overload
    def __itruediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> SOArray:
        ...
    @typing.overload
    def __le__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __le__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __len__(self) -> int:
        ...
    @typing.overload
    def __lt__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __lt__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __mul__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload  # type: ignore[override]
    def __ne__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __or__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def __radd__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rand__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __reduce__(self) -> tuple[typing.Any, tuple, tuple]:
        ...
    def __repr__(self) -> str:
        ...
    def __req__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rge__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rgt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rle__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rlt__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rmul__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rne__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __ror__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rsub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __rtruediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    def __setitem__(self, arg0: typing.Any, arg1: typing.Any) -> None:
        ...
    def __setstate__(self, arg0: tuple) -> None:
        ...
    @typing.overload
    def __sub__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __sub__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: SOArray) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: numpy.ndarray) -> typing.Any:
        ...
    @typing.overload
    def __truediv__(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> typing.Any:
        ...
    def astype(self, dtype: DType | numpy.dtype[typing.Any] | type | str) -> SOArray:
        """
        Convert an Tavrel* to the specified data type.
        """
    def fill(self, arg0: builtins.bool | str | int | float | complex | Float2 | Float3 | Float4 | Double2 | Double3 | Double4) -> None:
        """
        Broadcast a scalar value into an array.
        """
    def max(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Maximum of the elements over the given axes, as ndarray.max.
        """
    def mean(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Mean of the elements over the given axes, as ndarray.mean.
        """
    def min(self, axis: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Minimum of the elements over the given axes, as ndarray.min.
        """
    def squeeze(self) -> SOArrayView:
        """
        Collapse and remove all axes of length 1.
        """
    def sum(self, axis: typing.Any = None, dtype: typing.Any = None, out: typing.Any = None, keepdims: typing.Any = False, **kwargs) -> typing.Any:
        """
        Sum of the elements over the given axes, as ndarray.sum.
        """
    def to_device(self, dtype: DType | None = None) -> None:
        """
        Transfer a host array to device. If already on device, return the same array.
        """
    def to_host(self, dtype: DType | None = None) -> None:
        """
        Transfer a device array to host. If already on the host, return the same array.
        """
    def view(self) -> SOArrayView:
        """
        Convert the array to a *View type for use in view-only APIs (like kernels).
        """
    @property
    def dtype(self) -> DType:
        """
        The data type of the underlying elements.
        """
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
    def shape(self) -> tuple:
        ...
    @property
    def size(self) -> int:
        """
        The number of items in the array type.
        """
    @property
    def strides(self) -> tuple:
        ...
bool: DType
char: DType
complex128: DType
complex256: DType
complex64: DType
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
