"""The frames job scaled out to a dask.distributed cluster of two worker processes: each task gathers the frames
it is given (here made from their index, as a loader would read them) without copying them, and only the
results travel back, pickled as arrays of the module. The client checks them against NumPy."""

import os

import numpy as np
from dask.distributed import Client, LocalCluster

import _pytavrel as tv

FRAMES = 24
FRAME_SHAPE = (120, 160)
BATCH = 6


def load_frame(index: int) -> np.ndarray:
    return np.random.default_rng(index).random(FRAME_SHAPE, dtype=np.float32) * (1 + index % 4)


def batch_statistics(start: int) -> tuple[tv.Tavrel, tv.Tavrel]:
    """The float64 sum and the maximum projection of one batch of frames, read where they lie."""
    stack = tv.TavrelRef([load_frame(i) for i in range(start, start + BATCH)])
    return stack.sum(axis=0, dtype=np.float64), stack.max(axis=0)


def normalise_batch(start: int, mean_frame: tv.Tavrel, peak: float) -> tv.TavrelRef:
    """The batch's frames, normalised in place: the worker writes into its own frames and returns them."""
    stack = tv.TavrelRef([load_frame(i) for i in range(start, start + BATCH)])
    stack -= mean_frame
    stack /= peak
    return stack  # pickled as its frames' memory, handed out of band


def main() -> None:
    starts = list(range(0, FRAMES, BATCH))
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        worker_processes = set(client.run(os.getpid).values()) - {os.getpid()}
        print(f"workers: {len(worker_processes)} processes")
        statistics = client.gather(client.map(batch_statistics, starts))
        # NumPy's stack of the module's arrays is an Owner of the module.
        mean_frame = (np.stack([s for s, _ in statistics]).sum(axis=0) / FRAMES).astype(np.float32)
        projection = np.stack([m for _, m in statistics]).max(axis=0)
        peak = float(projection.max())
        normalised = client.gather(client.map(normalise_batch, starts, mean_frame=mean_frame, peak=peak))

    stacked = np.stack([load_frame(i) for i in range(FRAMES)])
    expected_mean = stacked.mean(axis=0, dtype=np.float64).astype(np.float32)
    print("result classes:", sorted({type(r).__name__ for r in [mean_frame, projection, *normalised]}))
    print("mean frame as NumPy:", np.allclose(np.asarray(mean_frame), expected_mean, rtol=1e-6))
    print("maximum projection as NumPy:", np.array_equal(np.asarray(projection), stacked.max(axis=0)))
    expected = (stacked - expected_mean) / stacked.max()
    print("normalised frames as NumPy:",
          np.allclose(np.concatenate([np.asarray(n) for n in normalised]), expected, rtol=1e-5, atol=1e-6))


if __name__ == "__main__":
    main()
