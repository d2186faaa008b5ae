"""xarray wraps every class without copying and computes NumPy's values on it; zarr stores and reads back
gathered frames, directly, through Dask and through xarray; matplotlib draws them as it draws ndarrays."""

import dask
import dask.array as da
import matplotlib
import numpy as np
import pytest
import xarray as xr
import zarr

import _pytavrel as tv
from conftest import STRIDED_KEY, frame_stacks

DIMS = ("t", "y", "x")


@pytest.fixture(params=[label for label, *_ in frame_stacks()])
def stack(request):
    """(label, array, frames, expected): one form of the frames, made anew for each test that writes."""
    return next(form for form in frame_stacks(seed=50) if form[0] == request.param)


def frames_or_array(x, frames):
    """What the array's writes land in: its frames when it has some, else the array itself."""
    return np.asarray(x) if frames is None else np.stack(frames)


def test_data_array_wraps_without_copying(stack):
    label, x, frames, expected = stack
    a = xr.DataArray(x, dims=DIMS)
    assert a.data is x and a.dtype == np.float32
    before = frames_or_array(x, frames)
    a[1, 2, 3] = 7.0
    a.isel(t=0)[0, 1] = -7.0
    assert isinstance(a.isel(t=0, x=slice(1, 3)).data, (tv.TavrelView, tv.SOArrayView))
    written = frames_or_array(x, frames)
    assert np.count_nonzero(written != before) == 2
    assert a.values[1, 2, 3] == 7.0 and a.values[0, 0, 1] == -7.0
    if frames is not None and "strided" not in label:
        assert frames[1][2, 3] == 7.0 and frames[0][0, 1] == -7.0


MISSING_VALUE_NEEDS_AN_NDARRAY_DTYPE = pytest.mark.xfail(
    strict=True, raises=TypeError,
    reason="xarray's missing-value promotion requires isinstance(x.dtype, numpy.dtype); a DType member is not one")


@pytest.mark.parametrize("operation", [
    pytest.param(lambda a: a.mean("t"), id="mean"),
    pytest.param(lambda a: a.std("t"), id="std-t"),
    pytest.param(lambda a: a.std(), id="std"),
    pytest.param(lambda a: a.var(("y", "x"), ddof=1), id="var"),
    pytest.param(lambda a: a.where(a > 0, 0), id="where"),
    pytest.param(lambda a: a.isel(t=slice(1, 3), x=0), id="isel"),
    pytest.param(lambda a: a.rolling(t=2).mean(), id="rolling-mean"),
    pytest.param(lambda a: a.rolling(y=3, center=True).sum(), id="rolling-sum"),
    pytest.param(lambda a: a.rolling(y=3, center=True).max(), id="rolling-max", marks=pytest.mark.xfail(
        strict=True, raises=TypeError,
        reason="xarray pads a rolling max with an object-typed infinity, and the arrays have no object type")),
    pytest.param(lambda a: (a - a.mean("t")) / a.max(), id="normalised"),
    pytest.param(lambda a: a.where(a > 0), id="where-missing", marks=MISSING_VALUE_NEEDS_AN_NDARRAY_DTYPE),
    pytest.param(lambda a: a.shift(t=1), id="shift", marks=MISSING_VALUE_NEEDS_AN_NDARRAY_DTYPE),
    pytest.param(lambda a: a.transpose("x", "t", "y"), id="transpose"),
])
def test_data_array_operations_equal_numpys(operation):
    for label, x, _, expected in frame_stacks(seed=60):
        result = operation(xr.DataArray(x, dims=DIMS))
        want = operation(xr.DataArray(expected, dims=DIMS))
        assert result.dims == want.dims, label
        np.testing.assert_allclose(np.asarray(result.values), want.values, rtol=1e-6, atol=1e-6, err_msg=label)


def test_data_array_over_dask_chunks_of_the_frames():
    for label, x, _, expected in frame_stacks(seed=70):
        a = xr.DataArray(da.from_array(x, chunks=(2, 3, 4)), dims=DIMS)
        with dask.config.set(scheduler="threads"):
            np.testing.assert_allclose(a.mean("t").values, expected.mean(axis=0), rtol=1e-6, err_msg=label)
            np.testing.assert_allclose(a.std("x").values, expected.std(axis=2), rtol=1e-5, err_msg=label)


def test_zarr_stores_the_values(tmp_path, stack):
    label, x, frames, expected = stack
    z = zarr.create_array(store=tmp_path / "assigned.zarr", shape=x.shape, chunks=(2, 3, 4), dtype=x.dtype)
    z[:] = x
    np.testing.assert_array_equal(z[:], expected, strict=True)
    z[1:3, :, 1] = x[0:2, :, 0]
    np.testing.assert_array_equal(z[1:3, :, 1], expected[0:2, :, 0], strict=True)

    np.testing.assert_array_equal(zarr.array(x, chunks=(2, 3, 4))[:], expected, strict=True)

    with dask.config.set(scheduler="threads"):
        da.from_array(x, chunks=(2, 3, 4)).to_zarr(str(tmp_path / "dask.zarr"))
    np.testing.assert_array_equal(zarr.open_array(tmp_path / "dask.zarr")[:], expected, strict=True)

    xr.DataArray(x, dims=DIMS, name="frames").to_zarr(tmp_path / "xarray.zarr", consolidated=False)
    stored = xr.open_zarr(tmp_path / "xarray.zarr", consolidated=False)["frames"]
    assert stored.dims == DIMS
    np.testing.assert_array_equal(stored.values, expected, strict=True)


def test_zarr_reads_back_into_the_frames(tmp_path, stack):
    label, x, frames, expected = stack
    stored = expected[::-1] * 2
    z = zarr.create_array(store=tmp_path / "source.zarr", shape=stored.shape, chunks=(3, 2, 5), dtype=np.float32)
    z[:] = stored
    before = frames_or_array(x, frames)
    x[...] = z[:]
    np.testing.assert_array_equal(np.asarray(x), stored, strict=True)
    if frames is not None:
        want = before.copy()
        want[STRIDED_KEY if "strided" in label else ...] = stored
        np.testing.assert_array_equal(np.stack(frames), want, strict=True)


def test_matplotlib_draws_arrays_as_ndarrays(stack):
    # Each array is one dataset (through to_numpy), as the same ndarray is.
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    label, x, frames, expected = stack
    figure, axes = plt.subplots(2)
    try:
        for ours, reference in ((x[0].ravel(), expected[0].ravel()), (x[:, 0], expected[:, 0])):
            counts, edges, _ = axes[0].hist(ours, bins=7)
            np_counts, np_edges, _ = axes[1].hist(reference, bins=7)
            np.testing.assert_array_equal(counts, np_counts)
            np.testing.assert_array_equal(edges, np_edges)
        lines = axes[0].plot(x[0, 0])
        np.testing.assert_array_equal(lines[0].get_ydata(), expected[0, 0])
        image = axes[0].imshow(x[0])
        np.testing.assert_array_equal(image.get_array(), expected[0])
        assert len(axes[0].boxplot(x[:, 0].T)["boxes"]) == expected.shape[0]
        assert len(axes[0].violinplot(x[0].T)["bodies"]) == expected.shape[1]
        points = axes[0].scatter(x[0, 0], x[0, 1])
        np.testing.assert_array_equal(points.get_offsets(), np.column_stack([expected[0, 0], expected[0, 1]]))
    finally:
        plt.close(figure)
