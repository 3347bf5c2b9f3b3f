"""Polonaise over Dask arrays and DataFrames.

The expression travels to the workers as its text, names and language, and
each worker process compiles it once (a cache keyed by them) for all the
blocks or partitions it evaluates.

    >>> import dask.array as da, polonaise.dask
    >>> x = da.linspace(0, 1, 10_000_000, chunks=1_000_000)
    >>> r = polonaise.dask.evaluate("x x * 1 +", "x", x=x)   # lazy, np.longdouble
    >>> r.compute()
"""

from __future__ import annotations

import functools
import itertools
import pickle
import sys
from collections.abc import Mapping
from typing import Any, Literal, Optional, Sequence, Tuple, Union

import numpy as np

from . import EvaluationError, Expression, Names, _as_array, _missing, _names_text, _Read

__all__ = ["evaluate", "evaluate_frame"]

Errors = Literal["raise", "nan", "codes"]


def _carry_long_fill_values() -> None:
    """Lets masked np.longdouble arrays cross between processes any number of
    times. Distributed writes a masked array's fill value into a msgpack
    header, which cannot hold an np.longdouble, and an array that crossed
    once comes back with its fill value made np.longdouble: it could not
    cross again (a result moved from worker to worker, then to the client).
    Such a fill value goes pickled instead, a form every receiver reads.
    Only where distributed is loaded already (on its workers, always)."""
    global _fill_values_carried
    if _fill_values_carried or "distributed" not in sys.modules:
        return
    _fill_values_carried = True
    try:
        from distributed.protocol import dask_serialize
        from distributed.protocol.numpy import serialize_numpy_maskedarray
    except ImportError:
        return

    def serialize(x: Any, context: Any = None) -> Any:
        header, frames = serialize_numpy_maskedarray(x, context)
        pickled, value = header["fill-value"]
        if not pickled and isinstance(value, np.generic):
            header["fill-value"] = (True, pickle.dumps(value))
        return header, frames

    dask_serialize.register(np.ma.core.MaskedArray)(serialize)


_fill_values_carried = False


@functools.lru_cache(maxsize=256)
def _compiled(text: Union[str, bytes], names: str, extended: bool = False) -> Expression:
    """The expression compiled in this process (compiled once per process)."""
    return Expression(text, names, extended=extended)


def _located(error: EvaluationError, start: Tuple[int, ...], shape: Tuple[int, ...]) -> EvaluationError:
    """The same error, its row counted in the whole array instead of a block."""
    index = tuple(s + i for s, i in zip(start, error.index)) if start else error.index
    row = int(np.ravel_multi_index(index, shape)) if shape else 0
    return EvaluationError(
        row, index, error.code, error.message, error.type, error.position, error.token, error.variable
    )


def _block(*blocks: Any, text, names, extended, errors, threads, variables=True, faulted=(), block_info=None):
    """One block's results; with errors="raise", the pair (values, None), or
    (None, the block's first failure counted in the whole array). The blocks
    of the values come first, then those of the fault codes of the values
    faulted (read from texts, some beyond the range)."""
    _carry_long_fill_values()
    expr = _compiled(text, names, extended)
    values = list(blocks[: len(blocks) - len(faulted)]) if variables else []
    for j, faults in zip(faulted, blocks[len(blocks) - len(faulted) :]):
        values[j] = _Read(values[j], faults)
    try:
        result = expr.evaluate(*values, errors=errors, threads=threads)
    except EvaluationError as e:
        if block_info is None or None not in block_info:
            raise
        info = block_info[None]
        start = tuple(lo for lo, _ in info["array-location"])
        return None, _located(e, start, tuple(info["shape"]))
    # Masked results (of masked blocks) stay masked.
    ma = np.ma if isinstance(result[0] if errors == "codes" else result, np.ma.MaskedArray) else np
    if errors == "codes":
        values, codes = result
        return ma.stack([ma.asarray(values), ma.asarray(codes).astype(np.longdouble)])
    values = ma.asarray(result, dtype=np.longdouble)
    return (values, None) if errors == "raise" else values


# errors="raise": which failure is raised must not depend on which block
# finishes first. Each block's task gives its values and its own first
# failure; one small task takes the failures of all blocks (not their values)
# and keeps the one of the lowest row; each output block then raises that
# failure, or gives its values when there is none. Blocks' values wait for
# that task, so every block is evaluated before any result is released.


def _failure_of(pair: Tuple[Any, Any]) -> Any:
    return pair[1]


def _first_failure(failures: Sequence[Optional[EvaluationError]]) -> Optional[EvaluationError]:
    found = [f for f in failures if f is not None]
    return min(found, key=lambda f: f.row) if found else None


def _first_frame_failure(failures: Sequence[Tuple[int, Optional[EvaluationError]]]) -> Optional[EvaluationError]:
    """The first failure of the partitions in order, (length, failure in the
    partition) each, its row counted in the whole frame."""
    total = sum(length for length, _ in failures)
    offset = 0
    for length, failure in failures:
        if failure is not None:
            return _located(failure, (offset,), (total,))
        offset += length
    return None


def _released(pair: Tuple[Any, Any], first: Optional[EvaluationError]) -> Any:
    if first is not None:
        raise first
    return pair[0]


def _raising(pairs: Any, keys: Sequence[Tuple[Any, ...]], first_of) -> Tuple[str, Any]:
    """The graph of the values of the blocks keys of pairs (blocks of (values,
    failure) pairs) that raises first_of(the blocks' failures), and its name."""
    from dask.base import tokenize
    from dask.highlevelgraph import HighLevelGraph

    token = tokenize(list(keys))  # (a frame's name is its column's, not its key's)
    failures, first, name = f"polonaise-failure-{token}", f"polonaise-first-{token}", f"polonaise-raise-{token}"
    layer: dict = {(failures,) + k[1:]: (_failure_of, k) for k in keys}
    layer[(first,)] = (first_of, [(failures,) + k[1:] for k in keys])
    layer.update({(name,) + k[1:]: (_released, k, (first,)) for k in keys})
    return name, HighLevelGraph.from_collections(name, layer, dependencies=[pairs])


def _names_of(names: Names) -> str:
    return _names_text(names).decode("latin-1")


def evaluate(
    text: Union[str, bytes],
    names: Names = "",
    /,
    *args: Any,
    errors: Errors = "raise",
    threads: Optional[int] = 1,
    extended: bool = False,
    **values: Any,
) -> Any:
    """Evaluates the expression over Dask arrays, block by block (lazily).

    Values as in polonaise.Expression.evaluate: by name, as one mapping or by
    position; Dask arrays, NumPy arrays or scalars, broadcast together. The
    expression compiles here first, so that a CompileError shows at once.
    Returns a Dask array of np.longdouble; with errors="codes", a pair of Dask
    arrays (values, int32 codes) that share one evaluation. With
    errors="raise", computing it raises EvaluationError for the first failing
    row of the whole array (in C order), the same on every run: every block is
    evaluated before any result is released. Masked blocks give masked
    results. threads: threads per block (default 1: Dask's workers already
    run blocks in parallel). extended=True: the extended language, as for
    polonaise.Expression.
    """
    import dask.array as da

    def keep_lazy(v: Any, n: str) -> Any:
        if isinstance(v, da.Array):
            if v.dtype.kind not in "fiub":
                raise TypeError(f"the values of {n} must be real numbers, not {v.dtype}")
            return v
        return _as_array(v, n)

    _carry_long_fill_values()
    names_text = _names_of(names)
    extended = bool(extended)
    expr = _compiled(text, names_text, extended)
    converted = expr._arrays(args, values, keep_lazy)
    # Values read from texts: the codes of those beyond the range go along.
    faulted = tuple(j for j, a in enumerate(converted) if isinstance(a, _Read) and a.faults.any())
    faults = [da.asarray(converted[j].faults) for j in faulted]
    arrays = [da.asarray(a.values if isinstance(a, _Read) else a) for a in converted]
    kernel = functools.partial(
        _block,
        text=text,
        names=names_text,
        extended=extended,
        errors=errors,
        threads=threads,
        variables=bool(arrays),
        faulted=faulted,
    )
    # With no variable, one row: a placeholder block of that shape.
    arrays = da.broadcast_arrays(*arrays, *faults) if arrays else [da.zeros((), dtype=np.int8)]
    if errors == "codes":
        both = da.map_blocks(kernel, *arrays, dtype=np.longdouble, new_axis=0, chunks=((2,),) + arrays[0].chunks)
        return both[0], both[1].astype(np.int32)
    if errors == "raise":
        # The blocks are pairs: their meta is given, not found by a trial call.
        meta = np.empty((0,) * arrays[0].ndim, dtype=np.longdouble)
        pairs = da.map_blocks(kernel, *arrays, dtype=np.longdouble, meta=meta)
        keys = list(itertools.product([pairs.name], *(range(n) for n in pairs.numblocks)))
        name, graph = _raising(pairs, keys, _first_failure)
        return da.Array(graph, name, chunks=pairs.chunks, dtype=np.longdouble, meta=meta)
    return da.map_blocks(kernel, *arrays, dtype=np.longdouble)


def _frame_partition(frame, *, text, names, extended, columns, errors, threads):
    """One partition's results. The missing values of columns of pandas
    nullable dtypes are masked, as by polonaise.evaluate: their rows are not
    computed, the value NaN and the code missing (<NA>)."""
    import pandas as pd

    expr = _compiled(text, names, extended)
    try:
        result = expr.evaluate(*[frame[c] for c in columns], errors=errors, threads=threads)
    except EvaluationError as e:
        if errors == "raise":
            return None, (len(frame), e)
        raise

    def values_of(v: Any) -> Any:
        v = np.ma.filled(np.ma.asarray(v, dtype=np.longdouble), np.nan) if np.ma.isMaskedArray(v) else v
        return pd.Series(np.asarray(v, dtype=np.longdouble).reshape(-1), index=frame.index, name="value")

    if errors == "raise":
        return values_of(result), (len(frame), None)
    if errors == "codes":
        values, codes = result
        if np.ma.isMaskedArray(codes):
            codes = pd.array(np.ma.getdata(codes), dtype="Int32", copy=True)
            codes[np.ma.getmaskarray(result[1])] = pd.NA
        return pd.DataFrame({"value": values_of(values), "code": codes}, index=frame.index)
    return values_of(result)


def evaluate_frame(
    text: Union[str, bytes],
    names: Names,
    frame: Any,
    /,
    columns: Union[None, Sequence[Any], Mapping[str, Any]] = None,
    *,
    errors: Errors = "raise",
    threads: Optional[int] = 1,
    extended: bool = False,
) -> Any:
    """Evaluates the expression on every row of a Dask DataFrame, partition by
    partition: the variables read the columns of the same names (letters in
    any case, as the engine reads names), or the columns given (one per name,
    in order), or those a mapping {name: column} binds (the others by name).
    Columns of pandas nullable dtypes (Int64, Float64, boolean) have their
    missing values masked: those rows are not computed, their value is NaN
    (and their code <NA>, the codes then Int32). Returns a Dask Series
    "value" of np.longdouble, or with errors="codes" a DataFrame with the
    columns "value" and "code" (int32). With errors="raise", computing it raises
    EvaluationError for the first failing row of the whole frame (row counted
    from its first row), the same on every run: every partition is evaluated
    before any result is released. extended=True: the extended language, as
    for polonaise.Expression."""
    import pandas as pd

    names_text = _names_of(names)
    extended = bool(extended)
    expr = _compiled(text, names_text, extended)
    if columns is None or isinstance(columns, Mapping):
        columns = expr._table_columns(tuple(frame.columns), columns)
    else:
        columns = list(columns)
        if len(columns) != len(expr.names):
            raise ValueError(f"expected {len(expr.names)} columns ({' '.join(expr.names)}), got {len(columns)}")
        absent = [c for c in columns if c not in frame.columns]
        if absent:
            raise KeyError(f"no column {absent[0]!r}")
    if errors == "codes":
        # Codes that may be missing (a column of a nullable dtype): Int32.
        nullable = any(_missing(frame[c]._meta) is not None for c in columns)
        meta: Any = pd.DataFrame(
            {"value": pd.Series(dtype=np.longdouble), "code": pd.Series(dtype="Int32" if nullable else np.int32)}
        )
    else:
        meta = pd.Series(dtype=np.longdouble, name="value")
    evaluated = frame.map_partitions(
        _frame_partition,
        text=text,
        names=names_text,
        extended=extended,
        columns=columns,
        errors=errors,
        threads=threads,
        meta=meta,
        enforce_metadata=errors != "raise",  # pairs, with errors="raise"
    )
    if errors != "raise":
        return evaluated
    from dask.dataframe.core import new_dd_object

    name, graph = _raising(evaluated, evaluated.__dask_keys__(), _first_frame_failure)
    return new_dd_object(graph, name, meta, frame.divisions)
