"""The library's loops come in a baseline and an AVX2 variant, chosen at load;
TAVREL_FORCE_BASELINE=1 keeps the baseline one. Both must give the same bits,
and the NumPy comparisons must pass on both: the process running the suite
uses the variant its CPU supports, and a child process repeats the element-wise
comparisons on the baseline variant."""

import ctypes
import hashlib
import json
import operator
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import _pytavrel as tv
from conftest import DTYPE_OF

HERE = pathlib.Path(__file__).resolve().parent
# The files whose checks run every kernel against NumPy: casts, fill and
# export; operators; reductions; the differential fuzzer.
NUMPY_COMPARISONS = ["test_engine.py", "test_operators.py", "test_reductions.py", "test_fuzz.py", "test_float16.py"]

VECTORISED = [np.bool_, np.uint8, np.int8, np.uint16, np.int16, np.uint32, np.int32, np.uint64, np.int64,
              np.float16, np.float32, np.float64]
FLOAT_SPECIALS = [np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 1e-310, -1e-40, 1e20, -1e20, 3e9, -3e9, 2.0**63,
                  2.0**64, -(2.0**63) - 4096, 255.5, -128.9, 65535.9, 2.0**31, -(2.0**31) - 1, 16777217.0]
# Odd lengths leave tails after any vector width.
LENGTH = 1003


def cpu_has_avx2():
    """AVX2 and the F16C half-precision conversions, which the AVX2 variant uses."""
    try:
        flags = pathlib.Path("/proc/cpuinfo").read_text()
        return " avx2" in flags and " f16c" in flags
    except OSError:
        return False


def loaded_variant():
    library = pathlib.Path(tv.__file__).with_name("libtavrel.so.1")
    query = ctypes.CDLL(str(library)).tavrel_kernel_variant
    query.restype = ctypes.c_char_p
    return query().decode()


def run_child(args, force_baseline):
    env = dict(os.environ, TAVREL_FORCE_BASELINE="1" if force_baseline else "0")
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, env=env, cwd=HERE)


def values(dtype, seed, length=LENGTH):
    rng = np.random.default_rng(seed)
    dtype = np.dtype(dtype)
    if dtype == np.bool_:
        return rng.random(length) < 0.5
    if dtype.kind in "ui":
        info = np.iinfo(dtype)
        return rng.integers(info.min, info.max, length, dtype=dtype, endpoint=True)
    data = rng.normal(0, 1e4, length)
    specials = length // 5
    data[rng.integers(0, length, specials)] = rng.choice(FLOAT_SPECIALS, specials)
    return data.astype(dtype)


def owner_of(nd):
    out = tv.Tavrel(list(nd.shape), DTYPE_OF[nd.dtype])
    out[...] = nd
    return out


def digests():
    """A digest of the bytes of every result in a table of operations: each
    binary operation between arrays (contiguous, reversed, misaligned), with a
    scalar, each conversion, reduction and fill, over the vectorised element
    types."""
    results = {}

    def record(label, compute):
        try:
            out = np.asarray(compute())
            # Which of two NaNs an addition keeps (and so a NaN's sign bit)
            # depends on the order of operands the compiler chose, which differs
            # with the optimisation level; every other bit must agree.
            if out.dtype.kind in "fc":
                out = np.where(np.isnan(out), np.asarray(np.nan, out.dtype), out)
            results[label] = f"{out.dtype.str}:{hashlib.sha256(out.tobytes()).hexdigest()}"
        except (TypeError, ValueError, OverflowError) as error:
            # Refused operations must be refused alike.
            results[label] = f"{type(error).__name__}: {error}"

    operators = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv, "==": operator.eq,
                 "!=": operator.ne, "<": operator.lt, "<=": operator.le, ">": operator.gt, ">=": operator.ge}
    for i, dtype in enumerate(VECTORISED):
        left, right = owner_of(values(dtype, i)), owner_of(values(dtype, i + 100))
        forms = {"contiguous": (left, right), "reversed": (left[::-1], right[:]),
                 "misaligned": (tv.TavrelRef(values(dtype, i)[1:]), tv.TavrelRef(values(dtype, i + 100)[:-1])),
                 "strided": (left[1::3], right[2::3])}
        scalar = np.asarray(values(dtype, i + 200)[7]).item()
        for form, (a, b) in forms.items():
            for symbol, op in operators.items():
                record(f"{dtype.__name__} {form} a {symbol} b", lambda: op(a, b))
                record(f"{dtype.__name__} {form} a {symbol} s", lambda: op(a, scalar))
        for target in VECTORISED:
            record(f"{dtype.__name__} astype {target.__name__}", lambda: left.astype(DTYPE_OF[np.dtype(target)]))
            record(f"{dtype.__name__} reversed astype {target.__name__}",
                   lambda: left[::-1].astype(DTYPE_OF[np.dtype(target)]))
        if dtype not in (np.bool_, np.float16, np.float32, np.float64):
            for symbol, op in {"&=": operator.iand, "|=": operator.ior}.items():
                def bitwise():
                    target = owner_of(values(dtype, i))
                    op(target, right)
                    return target
                record(f"{dtype.__name__} a {symbol} b", bitwise)

        # Reductions: a long run reaches deep into the pairwise tree; the same
        # values without NaN let the extremes meet signed zeros and infinities;
        # 2-D arrays (17 x 59 from the odd length, and 10 of its rows gathered)
        # are reduced over each axis.
        long_values = values(dtype, i + 300, 100_003)
        no_nan = np.where(np.isnan(long_values), 0, long_values).astype(dtype) if np.dtype(dtype).kind == "f" else None
        rows = values(dtype, i + 400).reshape(17, 59)
        samples = {"long": owner_of(long_values), "long strided": owner_of(long_values)[1::3],
                   "reversed": left[::-1], "matrix": owner_of(rows), "gathered": tv.TavrelRef(list(rows[:10]))}
        if no_nan is not None:
            samples["no nan"] = owner_of(no_nan)
        for form, a in samples.items():
            for method in ("sum", "mean", "min", "max"):
                axes = [None, 0, 1] if form in ("matrix", "gathered") else [None]
                for axis in axes:
                    record(f"{dtype.__name__} {form} {method} axis={axis}",
                           lambda: getattr(a, method)() if axis is None else getattr(a, method)(axis=axis))

        def filled(key):
            target = owner_of(values(dtype, i))
            target[key].fill(scalar)
            return target
        record(f"{dtype.__name__} fill", lambda: filled(slice(None)))
        record(f"{dtype.__name__} strided fill", lambda: filled(slice(1, None, 2)))
    return results


def test_force_baseline_switch_selects_the_variant():
    code = "import test_kernel_variants as t; print(t.loaded_variant())"
    forced = run_child(["-c", code], force_baseline=True)
    assert forced.stdout.strip() == "baseline", forced.stderr
    default = run_child(["-c", code], force_baseline=False)
    assert default.stdout.strip() == ("avx2" if cpu_has_avx2() else "baseline"), default.stderr


def test_variants_give_identical_bits():
    child = run_child([__file__], force_baseline=True)
    assert child.returncode == 0, child.stderr
    baseline = json.loads(child.stdout)
    ours = digests()
    assert ours.keys() == baseline.keys()
    differing = [label for label in ours if ours[label] != baseline[label]]
    assert not differing, differing[:20]


@pytest.mark.skipif(loaded_variant() == "baseline", reason="this process already runs the baseline variant")
def test_numpy_comparisons_pass_on_the_baseline_variant():
    child = run_child(["-m", "pytest", "-q", "-x", "-p", "no:cacheprovider", *NUMPY_COMPARISONS], force_baseline=True)
    assert child.returncode == 0, child.stdout[-5000:] + child.stderr[-2000:]


if __name__ == "__main__":
    print(json.dumps(digests()))
