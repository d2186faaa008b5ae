"""Writes the type stubs of the built _pytavrel module to stubs/_pytavrel-stubs/__init__.pyi.

pybind11-stubgen writes the stubs (every signature names Python classes; a C++ type name left in them is an
error); then they are adjusted for type checkers: each reduction gets an overload without arguments, whose
result is a Python scalar of the element type and is typed ``Any`` (as NumPy's stubs type theirs), ahead of its full
signature, whose result is the Owner or such a scalar; ``astype`` with the default copy gives the Owner; the builtin ``bool`` is qualified, because the module's attribute ``bool`` (a
DType member) shadows it; DType members become enum members with their values;
element-wise ``__eq__``/``__ne__`` (and the vectors' by-value ones) and the unhashable ``__hash__`` are marked
as the deliberate overrides of ``object`` they are, as NumPy's own stubs mark them; and the getset descriptors
pybind11-stubgen passes over (the array attributes read most often) join each class's properties.
``__getitem__`` is overloaded by the kind of key, so that checked code gets a View or an Owner without
asserting its class: a slice or ``None``, or a tuple of basic indices whose first or second is one, gives a
View; an integer or mask array with an axis, or a list of integers or booleans, gives an Owner; an array of the
module an Owner or a View; an integer or an ellipsis gives a View, or a scalar
when no axis is left; any other key what the module documents. A return type that names a class twice names it once.
Run it after changing the module's Python surface: python stubs/generate.py
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import types

STUB = pathlib.Path(__file__).parent / "_pytavrel-stubs" / "__init__.pyi"


# The types of the getset descriptors (the array attributes read most often), whose docs hold only their texts.
GETSET_TYPES = {"shape": "tuple[int, ...]", "ndim": "int", "size": "int", "dtype": "DType",
                "__numpy_dtype__": "numpy.dtype[typing.Any]"}


def getset_properties(cls: type) -> list[tuple[str, list[str]]]:
    """Property stubs of cls's getset descriptors, in name order."""
    properties = []
    for name, attr in sorted(vars(cls).items()):
        if isinstance(attr, types.GetSetDescriptorType) and name in GETSET_TYPES:
            doc = ['        """', f"        {attr.__doc__}", '        """'] if attr.__doc__ else ["        ..."]
            properties.append((name, ["    @property", f"    def {name}(self) -> {GETSET_TYPES[name]}:", *doc]))
    return properties


def with_getset_properties(text: str, module: types.ModuleType) -> str:
    """The stubs with each class's getset descriptors among its properties, in name order."""
    lines, out, pending = text.splitlines(), [], []
    for i, line in enumerate(lines):
        if not line.startswith(" "):
            out += [text_line for _, block in pending for text_line in block]
            cls = re.match(r"class (\w+)", line)
            pending = getset_properties(getattr(module, cls[1])) if cls else []
        elif line == "    @property":
            name = re.match(r"    def (\w+)\(", lines[i + 1])[1]
            while pending and pending[0][0] < name:
                out += pending.pop(0)[1]
        out.append(line)
    out += [text_line for _, block in pending for text_line in block]
    return "\n".join(out) + "\n"


# The module's arrays as keys: masks and index arrays (an Owner), or a 0-axis integer (a View, or an Owner).
MODULE_ARRAYS = ("Tavrel", "TavrelRef", "TavrelView", "SOArray", "SOArrayRef", "SOArrayView")


def getitem_overloads(indent: str, scalars: str, view: str, owner: str) -> list[str]:
    """__getitem__'s overloads, most specific key first, ending in the module's own signature.

    NumPy's stubs give every ndarray __index__, but only one without axes has it at run time; the array keys
    come ahead of the integer ones, and their overload is marked as overlapping them on purpose. Inside a tuple
    an index is an int, so that a tuple holding an array is never taken for one of basic indices."""
    basic = "int | slice | types.EllipsisType | None"
    rest = f"typing.Unpack[tuple[{basic}, ...]]"
    by_key = [
        ("slice | None", view),
        (f"tuple[slice | None, {rest}]", view),
        (f"tuple[int | types.EllipsisType, slice | None, {rest}]", view),
        ("numpy.ndarray[tuple[int, typing.Unpack[tuple[int, ...]]], typing.Any] | list[int] | list[builtins.bool]", owner),
        (" | ".join(MODULE_ARRAYS), f"{owner} | {view}"),
        (f"typing.SupportsIndex | types.EllipsisType | tuple[{basic}, ...]", f"{view} | {scalars}"),
        ("typing.Any", f"{scalars} | {view} | {owner}"),
    ]
    lines = []
    for key, result in by_key:
        overlap = "  # type: ignore[overload-overlap]" if key.startswith(("numpy.ndarray", MODULE_ARRAYS[0])) else ""
        lines += [indent + "@typing.overload", f"{indent}def __getitem__(self, arg0: {key}) -> {result}:{overlap}"]
        if key != "typing.Any":
            lines.append(indent + "    ...")
    return lines


def once_each(union: str) -> str:
    """A flat return union without repeated members."""
    return " | ".join(dict.fromkeys(union.split(" | ")))


def generate() -> str:
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, "-m", "pybind11_stubgen", "_pytavrel", "--enum-class-locations",
                        "DType:_pytavrel", "--print-invalid-expressions-as-is", "-o", out],
                       check=True, capture_output=True)
        text = (pathlib.Path(out) / "_pytavrel.pyi").read_text()
    if "::" in text:
        raise RuntimeError("a C++ type name is left in the stubs: " + text[text.index("::") - 40:][:120])
    import _pytavrel

    lines = []
    for line in with_getset_properties(text, _pytavrel).splitlines():
        reduction = re.match(r"(    )def (sum|mean|min|max|prod|std|var)\(self, (.*)\) -> (.*) \| (\w+):$", line)
        if reduction:
            indent, name, parameters, _, owner = reduction.groups()
            lines += [indent + "@typing.overload", f"{indent}def {name}(self) -> typing.Any:", indent + "    ...",
                      indent + "@typing.overload"]
            line = f"{indent}def {name}(self, {parameters}) -> {owner} | typing.Any:"
        astype = re.match(r"(    )def astype\(self, (dtype: .*), copy: bool = True\) -> (\w+) \| (\w+):$", line)
        if astype:
            indent, dtype, owner, itself = astype.groups()
            lines += [indent + "@typing.overload",
                      f"{indent}def astype(self, {dtype}, copy: typing.Literal[True] = True) -> {owner}:",
                      indent + "    ...", indent + "@typing.overload"]
            line = f"{indent}def astype(self, {dtype}, copy: bool = True) -> {owner} | {itself}:"
        member = re.match(r"    (\w+): typing\.ClassVar\[DType\]", line)
        if member:
            line = f"    {member[1]} = {_pytavrel.DType[member[1]].value}"
        elif not re.match(r"\s*bool:", line):
            line = re.sub(r"(?<![\w.])bool\b", "builtins.bool", line)
        getitem = re.match(r"(    )def __getitem__\(self, arg0: typing\.Any\) -> (.*) \| (\w+View) \| (\w+):$", line)
        if getitem:
            lines += getitem_overloads(*getitem.groups())
            continue
        flat_result = re.match(r"(\s*def \w+\(self\) -> )([\w. |]+):$", line)
        if flat_result:
            line = flat_result[1] + once_each(flat_result[2]) + ":"
        if re.match(r"\s*def __(eq|ne)__\(", line) and lines and lines[-1].strip() == "@typing.overload":
            lines[-1] += "  # type: ignore[override]"
        elif re.match(r"\s*def __(eq|ne)__\(self, ", line) and not re.match(
                r"\s*def __(eq|ne)__\(self, \w+: (object|typing\.Any)\) -> (builtins\.bool|typing\.Any):", line):
            line += "  # type: ignore[override]"
        if re.match(r"\s*__hash__: typing\.ClassVar\[None\] = None", line):
            line += "  # type: ignore[assignment]"
        lines.append(line)
    text = "\n".join(lines) + "\n"
    if "\nimport builtins\n" in text:
        return text
    return text.replace("from __future__ import annotations\n", "from __future__ import annotations\nimport builtins\n", 1)


if __name__ == "__main__":
    STUB.parent.mkdir(exist_ok=True)
    STUB.write_text(generate())
    print(f"wrote {STUB}")
