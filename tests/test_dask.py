"""Dask reads every class as it reads an ndarray, computes on chunks that are arrays of this module, and stores
into gathered frames; the distributed example scales the frames job out to worker processes."""

import os
import pathlib
import runpy
import subprocess
import sys

import dask
import dask.array as da
import numpy as np
import pytest

import _pytavrel as tv
from conftest import STRIDED_KEY, forms, frame_stacks, sample

EXAMPLES = pathlib.Path(__file__).parent.parent / "examples"
CLASSES = [tv.Tavrel, tv.TavrelRef, tv.TavrelView, tv.SOArray, tv.SOArrayRef, tv.SOArrayView]
CHUNKS = (3, 2, 4)


@pytest.fixture(autouse=True)
def threaded_scheduler():
    with dask.config.set(scheduler="threads"):
        yield


def test_from_array_computes_numpys_values():
    x = sample(np.int32, (5, 6), 51)
    for label, a, expected in forms(x):
        d = da.from_array(a, chunks=2)
        assert d.shape == expected.shape and d.dtype == expected.dtype, label
        np.testing.assert_array_equal(d.compute(), expected, strict=True, err_msg=label)
        np.testing.assert_array_equal((d[..., ::-1] * 2 + 1).compute(), expected[..., ::-1] * 2 + 1, err_msg=label)


def test_reductions_run_on_the_chunks():
    x = sample(np.int32, (5, 6), 52)
    for label, a, expected in forms(x):
        d = da.from_array(a, chunks=2)
        np.testing.assert_array_equal(d.sum(axis=-1).compute(), expected.sum(axis=-1), err_msg=label)
        np.testing.assert_allclose(d.mean(axis=0).compute(), expected.mean(axis=0), err_msg=label)
        assert d.max().compute() == expected.max(), label


def chunk_class(block):
    return np.full((1,) * block.ndim, type(block).__name__, dtype=object)


@pytest.mark.parametrize("label, x, frames, expected", frame_stacks(), ids=lambda v: v if isinstance(v, str) else "")
def test_from_array_copies_once_and_chunks_are_views_of_the_copy(label, x, frames, expected):
    d = da.from_array(x, chunks=CHUNKS)
    assert d.dtype == np.float32 and d.dtype == x.dtype and d.chunksize == CHUNKS
    # As for an ndarray, Dask keeps x.copy() in the graph, so later writes into x do not reach d.
    owner_class = tv.Tavrel if label.startswith("Tavrel") else tv.SOArray
    assert [type(v) for v in dict(d.__dask_graph__()).values() if isinstance(v, tuple(CLASSES))] == [owner_class]
    x.fill(-1)
    np.testing.assert_array_equal(d.compute(), expected, strict=True)
    view_class = tv.TavrelView if label.startswith("Tavrel") else tv.SOArrayView
    blocks = d.map_blocks(chunk_class, dtype=object, chunks=(1,) * d.ndim).compute()
    assert set(blocks.ravel()) == {view_class.__name__}


@pytest.mark.parametrize("operation", [
    pytest.param(lambda d: d.rechunk((1, 5, 10)), id="rechunk"),
    pytest.param(lambda d: d.map_blocks(lambda b: b * 2 + 1), id="map_blocks"),
    pytest.param(lambda d: d.map_blocks(np.abs), id="map_blocks-ufunc"),
    pytest.param(lambda d: da.where(d > 0, d, 0), id="where"),
    pytest.param(lambda d: d.reshape(d.shape[0], -1), id="reshape"),
    pytest.param(lambda d: d[d > 0], id="mask"),
])
def test_chunk_operations_equal_numpys(operation):
    for label, x, _, expected in frame_stacks(seed=10):
        result = operation(da.from_array(x, chunks=CHUNKS)).compute()
        np.testing.assert_array_equal(np.asarray(result), operation(da.from_array(expected, chunks=CHUNKS)).compute(),
                                      strict=True, err_msg=label)


@pytest.mark.parametrize("statistic", [
    lambda d: d.std(), lambda d: d.var(ddof=1), lambda d: d.std(axis=0), lambda d: d.var(axis=(1, 2)),
    lambda d: d.mean(axis=(0, 2)),
])
def test_statistics_equal_numpys(statistic):
    for label, x, _, expected in frame_stacks(seed=20):
        result = statistic(da.from_array(x, chunks=CHUNKS)).compute()
        np.testing.assert_allclose(result, statistic(expected.astype(np.float64)), rtol=1e-5, err_msg=label)


def test_percentile_equals_numpys():
    # Dask looks a chunk's percentile up by its class: the module registers its classes with NumPy's
    # implementation, which reaches the chunks through NumPy's function protocol.
    q = [0, 10, 50, 90, 100]
    for label, x, _, expected in frame_stacks(seed=30):
        row, expected_row = x[1, 2], expected[1, 2]
        np.testing.assert_array_equal(da.percentile(da.from_array(row, chunks=-1), q).compute(),
                                      np.percentile(expected_row, q), err_msg=label)
        # Over several chunks Dask merges the chunks' percentiles, as it does for ndarray chunks.
        np.testing.assert_array_equal(da.percentile(da.from_array(row, chunks=3), q).compute(),
                                      da.percentile(da.from_array(expected_row, chunks=3), q).compute(), err_msg=label)


def test_percentile_of_all_frames_equals_numpys():
    _, x, _, expected = frame_stacks(seed=31)[0]
    d = da.from_array(x, chunks=CHUNKS)
    np.testing.assert_array_equal(da.percentile(d.ravel(), [50]).compute(),
                                  da.percentile(da.from_array(expected, chunks=CHUNKS).ravel(), [50]).compute())


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_store_writes_into_the_gathered_frames(cls):
    frames = [np.zeros((6, 4), np.float32) for _ in range(3)]
    source = da.from_array(np.arange(72, dtype=np.float64).reshape(3, 6, 4), chunks=(2, 3, 4))
    da.store(source, cls(frames))
    np.testing.assert_array_equal(np.stack(frames), np.arange(72, dtype=np.float32).reshape(3, 6, 4))


@pytest.mark.parametrize("cls", [tv.TavrelRef, tv.SOArrayRef])
def test_store_under_distributed_writes_into_the_gathered_frames(cls):
    # The target travels to the in-process workers pickled over its frames' memory, as an ndarray target does.
    from distributed import Client
    frames = [np.zeros((6, 4), np.float32) for _ in range(3)]
    source = da.from_array(np.arange(72, dtype=np.float64).reshape(3, 6, 4), chunks=(2, 3, 4))
    with Client(processes=False, dashboard_address=None) as client:
        da.store(source, cls(frames), scheduler=client)
    np.testing.assert_array_equal(np.stack(frames), np.arange(72, dtype=np.float32).reshape(3, 6, 4))


@pytest.mark.parametrize("label, x, frames, expected", frame_stacks(seed=40),
                         ids=lambda v: v if isinstance(v, str) else "")
def test_store_normalises_the_frames_in_place(label, x, frames, expected):
    before = None if frames is None else np.stack(frames)
    d = da.from_array(x, chunks=CHUNKS)
    da.store((d - d.mean(axis=0)) / d.max(), x)
    normalised = (expected - expected.mean(axis=0)) / expected.max()
    np.testing.assert_allclose(np.asarray(x), normalised, rtol=1e-5, atol=1e-6)
    if frames is not None:
        # The values land in the frames, and only where the (strided) array addresses them.
        want = before.copy()
        want[STRIDED_KEY if "strided" in label else ...] = normalised
        np.testing.assert_allclose(np.stack(frames), want, rtol=1e-5, atol=1e-6)


def test_example_runs(capsys):
    runpy.run_path(str(EXAMPLES / "dask_frames.py"), run_name="__main__")
    out = capsys.readouterr().out
    assert "mean frame as NumPy: True" in out and "frames now hold the normalised stack: True" in out


def test_distributed_example_runs_on_two_worker_processes():
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, str(EXAMPLES / "dask_distributed.py")], capture_output=True, text=True,
                          timeout=300, env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert "workers: 2 processes" in lines
    for result in ("mean frame", "maximum projection", "normalised frames"):
        assert f"{result} as NumPy: True" in lines, done.stdout


@pytest.mark.parametrize("dask_first", [True, False])
def test_classes_are_registered_with_dask_whichever_is_imported_first(dask_first):
    imports = ["import dask.array as da", "import _pytavrel as tv"]
    code = "\n".join(imports if dask_first else imports[::-1]) + """
import numpy as np
frames = [np.arange(12.0).reshape(3, 4) * (i + 1) for i in range(3)]
d = da.from_array(tv.TavrelRef(frames), chunks=(1, 3, 2)).ravel().rechunk(-1)
print(da.percentile(d, [10, 50]).compute().tolist(), np.percentile(np.stack(frames), [10, 50]).tolist())
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300)
    assert out.returncode == 0, out.stderr[-2000:]
    ours, numpys = out.stdout.strip().split("] [")
    assert ours + "]" == "[" + numpys
