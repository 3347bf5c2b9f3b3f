import numpy as np
import pandas as pd
import pytest

import dask
import dask.array as da
import dask.dataframe as dd
from distributed import Client, LocalCluster

import polonaise
import polonaise.dask
from conftest import W2, bits


@pytest.fixture(scope="module")
def client():
    """Two worker processes on this machine, one thread each, loopback only."""
    with LocalCluster(
        n_workers=2,
        threads_per_worker=1,
        processes=True,
        host="127.0.0.1",
        dashboard_address=None,
        worker_dashboard_address=None,
    ) as cluster, Client(cluster) as c:
        yield c


def _clear_cache():
    polonaise.dask._compiled.cache_clear()


def _cache_info():
    info = polonaise.dask._compiled.cache_info()
    return info.hits + info.misses, info.misses


def data(n=40_000):
    rng = np.random.default_rng(11)
    x = rng.uniform(-3, 3, n).astype(np.longdouble) / 3
    y = rng.uniform(-5, 40, n)  # ln(y + 3) fails below -3
    return x, y


def test_arrays_on_the_cluster_match_the_process_and_compile_once_per_worker(client):
    x, y = data()
    expected_values, expected_codes = polonaise.evaluate(W2, "x y", x=x, y=y, errors="codes")
    client.run(_clear_cache)
    lazy_values, lazy_codes = polonaise.dask.evaluate(
        W2, "x y", x=da.from_array(x, chunks=5_000), y=da.from_array(y, chunks=7_000), errors="codes"
    )
    values, codes = dask.compute(lazy_values, lazy_codes)
    assert values.dtype == np.longdouble and codes.dtype == np.int32
    assert bits(values) == bits(expected_values) and (codes == expected_codes).all()
    # Eight or more blocks, each expression compiled once in each worker used.
    calls = client.run(_cache_info)
    assert sum(c for c, _ in calls.values()) >= 8
    assert all(misses == (1 if c else 0) for c, misses in calls.values())


def test_broadcasting_values_and_nan_mode_on_the_cluster(client):
    x = np.linspace(0, 2, 6 * 50, dtype=np.longdouble).reshape(6, 50)
    y = np.arange(50.0) - 10  # -10 to 39: ln(y + 3) fails for the first seven
    expected = polonaise.evaluate(W2, "x y", x=x, y=y, errors="nan")
    r = polonaise.dask.evaluate(W2, "x y", {"x": da.from_array(x, chunks=(2, 20)), "y": y}, errors="nan")
    assert r.shape == (6, 50)
    assert bits(r.compute()) == bits(expected)
    assert polonaise.dask.evaluate("2 3 ^").compute() == 9


def test_the_first_failing_row_is_counted_in_the_whole_array(client):
    y = np.ones((4, 30))
    y[2, 17] = -4
    r = polonaise.dask.evaluate("3 y + ln", "y", y=da.from_array(y, chunks=(2, 10)))
    with pytest.raises(polonaise.EvaluationError) as caught:
        r.compute()
    e = caught.value
    assert (e.row, e.index, e.code, e.token) == (77, (2, 17), 17, "ln")


def test_a_compile_error_shows_before_anything_runs():
    with pytest.raises(polonaise.CompileError) as caught:
        polonaise.dask.evaluate("x y", "x y", x=da.zeros(3), y=1)
    assert caught.value.code == 4


def test_the_extended_language_on_the_cluster(client):
    x, y = data(8_000)
    text = "y x atan2 x y hypot * y 1 mod +"
    expected_values, expected_codes = polonaise.evaluate(text, "x y", x=x, y=y, errors="codes", extended=True)
    assert (expected_codes == 0).all()
    client.run(_clear_cache)
    values = polonaise.dask.evaluate(
        text, "x y", x=da.from_array(x, chunks=3_000), y=da.from_array(y, chunks=3_000), extended=True
    ).compute()
    assert bits(values) == bits(expected_values)
    frame = dd.from_pandas(pd.DataFrame({"x": x.astype(np.float64), "y": y}), npartitions=3)
    series = polonaise.dask.evaluate_frame(text, "x y", frame, errors="nan", extended=True).compute()
    expected = polonaise.evaluate(text, "x y", x=x.astype(np.float64), y=y, extended=True)
    assert bits(series.to_numpy()) == bits(expected)
    with pytest.raises(polonaise.CompileError):
        polonaise.dask.evaluate(text, "x y", x=da.zeros(3), y=1)


def test_dataframe_partitions_on_the_cluster(client):
    x, y = data(10_000)
    frame = pd.DataFrame({"a": x.astype(np.float64), "b": y, "other": 1})
    df = dd.from_pandas(frame, npartitions=4)
    expected_values, expected_codes = polonaise.evaluate(W2, "x y", frame["a"].to_numpy(), y, errors="codes")

    both = polonaise.dask.evaluate_frame(W2, "x y", df, ["a", "b"], errors="codes").compute()
    assert list(both.columns) == ["value", "code"] and (both.index == frame.index).all()
    assert bits(both["value"].to_numpy()) == bits(expected_values)
    assert (both["code"].to_numpy() == expected_codes).all()

    named = dd.from_pandas(frame.rename(columns={"a": "x", "b": "y"}), npartitions=3)
    series = polonaise.dask.evaluate_frame(W2, "x y", named, errors="nan").compute()
    assert series.dtype == np.longdouble and bits(series.to_numpy()) == bits(expected_values)

    with pytest.raises(KeyError, match="'c'"):
        polonaise.dask.evaluate_frame(W2, "x y", df, ["a", "c"])


@pytest.mark.filterwarnings("ignore:Running on a single-machine scheduler")
def test_the_first_failing_row_of_the_whole_array_whichever_block_fails_first(client):
    # Failures in several blocks: the first in C order, (0, 25), lies in the
    # third block of the first row of blocks; the first block fails later, at
    # (1, 3). Every run, on the cluster or on threads, names (0, 25).
    y = np.ones((4, 30))
    y[1, 3] = y[0, 25] = y[3, 29] = y[2, 0] = -4
    r = polonaise.dask.evaluate("3 y + ln", "y", y=da.from_array(y, chunks=(2, 10)))
    for scheduler in [None, "threads", "sync"] * 3:
        with pytest.raises(polonaise.EvaluationError) as caught:
            r.compute(scheduler=scheduler)
        assert (caught.value.row, caught.value.index, caught.value.code) == (25, (0, 25), 17)
    # The same for the partitions of a frame, the row counted in the whole frame.
    frame = pd.DataFrame({"y": np.ones(100)})
    frame.loc[[57, 31, 90, 12], "y"] = -4
    series = polonaise.dask.evaluate_frame("3 y + ln", "y", dd.from_pandas(frame, npartitions=5))
    for scheduler in [None, "threads"] * 3:
        with pytest.raises(polonaise.EvaluationError) as caught:
            series.compute(scheduler=scheduler)
        assert (caught.value.row, caught.value.index) == (12, (12,))
    # Without a failure, the values come as they come without the check.
    y[y < 0] = 1
    ok = polonaise.dask.evaluate("3 y + ln", "y", y=da.from_array(y, chunks=(2, 10)))
    assert bits(ok.compute()) == bits(polonaise.evaluate("3 y + ln", "y", y=y))
    assert polonaise.dask.evaluate("2 3 ^").compute() == 9


def test_masked_results_cross_between_processes_again_and_again(client):
    # A masked np.longdouble array comes back from one crossing with an
    # np.longdouble fill value, which distributed's own header cannot carry:
    # a result moved from worker to worker, then to the client, was lost.
    from distributed.protocol import dumps, loads, to_serialize

    y = np.ma.masked_less(np.linspace(-5, 5, 20), -3)
    moved = polonaise.dask.evaluate("3 y + ln", "y", y=da.from_array(y, chunks=7)).compute()
    expected = polonaise.evaluate("3 y + ln", "y", y=y)
    for _ in range(3):
        moved = loads(dumps({"x": to_serialize(moved)}))["x"]
        assert moved.dtype == np.longdouble and (moved.mask == y.mask).all()
        assert bits(moved[~y.mask]) == bits(expected[~y.mask])


def test_masked_blocks_give_masked_results(client):
    y = np.ma.masked_array(np.linspace(-5, 5, 60).reshape(3, 20), mask=np.zeros((3, 20), bool))
    y.mask[y.data < -3] = True  # ln(y + 3) would fail there
    lazy = da.ma.masked_less(da.from_array(y.data, chunks=(2, 7)), -3)
    expected_values, expected_codes = polonaise.evaluate("3 y + ln", "y", y=y, errors="codes")
    values, codes = dask.compute(*polonaise.dask.evaluate("3 y + ln", "y", y=lazy, errors="codes"))
    assert (values.mask == y.mask).all() and (codes.mask == y.mask).all() and (codes == 0).all()
    assert bits(values[~y.mask]) == bits(expected_values[~y.mask])
    raised = polonaise.dask.evaluate("3 y + ln", "y", y=lazy).compute()
    assert (raised.mask == y.mask).all() and bits(raised[~y.mask]) == bits(expected_values[~y.mask])


def test_nullable_columns_of_a_frame_are_masked_and_names_match_in_any_case(client):
    # Int64 and Float64 columns: their missing values are rows not computed.
    table = pd.DataFrame(
        {
            "X": pd.array([1, None, 3, 4, 0], dtype="Int64"),
            "y": pd.array([2.5, 1.0, None, 4.0, 1.0], dtype="Float64"),
            "z": np.arange(5.0),
        }
    )
    frame = dd.from_pandas(table, npartitions=2)
    both = polonaise.dask.evaluate_frame("x y /", "x y", frame, errors="codes").compute()  # y / x
    assert both["code"].dtype == "Int32"
    assert both["code"].isna().tolist() == [False, True, True, False, False]
    assert both["code"].tolist()[3:] == [0, 18]
    assert both["value"].dtype == np.longdouble and both["value"].tolist()[:1] == [2.5]
    assert np.isnan(both["value"].to_numpy()[[1, 2, 4]].astype(float)).all()
    series = polonaise.dask.evaluate_frame("x y +", "x y", frame, {"y": "z"}).compute()
    assert series.dtype == np.longdouble and np.isnan(float(series[1])) and series.tolist()[2:] == [5, 7, 4]
    # Another frame's evaluation with errors="raise", on the same cluster:
    # its own tasks, not the results of the one before.
    with pytest.raises(polonaise.EvaluationError) as caught:
        polonaise.dask.evaluate_frame("x y /", "x y", frame).compute()
    assert (caught.value.row, caught.value.code) == (4, 18)


def test_a_text_beyond_the_range_fails_its_row_on_the_cluster(client):
    x = da.arange(4, chunks=2)
    y = ["1", "1e5000", "2", "3"]
    values, codes = dask.compute(*polonaise.dask.evaluate("x y +", "x y", x=x, y=y, errors="codes"))
    assert list(codes) == [0, polonaise.FAULT_OVERFLOW, 0, 0] and np.isnan(values[1])
    with pytest.raises(polonaise.EvaluationError) as caught:
        polonaise.dask.evaluate("x y +", "x y", x=x, y=y).compute()
    assert (caught.value.row, caught.value.variable) == (1, "y")
