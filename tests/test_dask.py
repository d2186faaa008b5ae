"""Dask reads every class as it reads an ndarray, and stores into gathered frames."""

import pathlib
import runpy

import numpy as np
import pytest

import _pytavrel as tv
from conftest import forms, sample

da = pytest.importorskip("dask.array")
dask = pytest.importorskip("dask")


def reductions_take_numpys_keywords():
    try:
        tv.Tavrel([2], tv.float64).sum(axis=0, keepdims=True)
    except TypeError:
        return False
    return True


# Dask reduces each chunk (an array of this module) through its own methods,
# with axis, dtype, out and keepdims.
needs_keyword_reductions = pytest.mark.skipif(not reductions_take_numpys_keywords(),
                                              reason="reductions without NumPy's keywords")


def test_from_array_computes_numpys_values():
    x = sample(np.int32, (5, 6), 51)
    with dask.config.set(scheduler="threads"):
        for label, a, expected in forms(x):
            d = da.from_array(a, chunks=2)
            assert d.shape == expected.shape and d.dtype == expected.dtype, label
            np.testing.assert_array_equal(d.compute(), expected, strict=True, err_msg=label)
            np.testing.assert_array_equal((d[..., ::-1] * 2 + 1).compute(), expected[..., ::-1] * 2 + 1, err_msg=label)


@needs_keyword_reductions
def test_reductions_run_on_the_chunks():
    x = sample(np.int32, (5, 6), 52)
    with dask.config.set(scheduler="threads"):
        for label, a, expected in forms(x):
            d = da.from_array(a, chunks=2)
            np.testing.assert_array_equal(d.sum(axis=-1).compute(), expected.sum(axis=-1), err_msg=label)
            np.testing.assert_allclose(d.mean(axis=0).compute(), expected.mean(axis=0), err_msg=label)
            assert d.max().compute() == expected.max(), label


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_store_writes_into_the_gathered_frames(cls):
    frames = [np.zeros((6, 4), np.float32) for _ in range(3)]
    source = da.from_array(np.arange(72, dtype=np.float64).reshape(3, 6, 4), chunks=(2, 3, 4))
    with dask.config.set(scheduler="threads"):
        da.store(source, cls(frames))
    np.testing.assert_array_equal(np.stack(frames), np.arange(72, dtype=np.float32).reshape(3, 6, 4))


@needs_keyword_reductions
def test_example_runs(capsys):
    runpy.run_path(str(pathlib.Path(__file__).parent.parent / "examples" / "dask_frames.py"), run_name="__main__")
    out = capsys.readouterr().out
    assert "mean frame as NumPy: True" in out and "frames now hold the normalised stack: True" in out
