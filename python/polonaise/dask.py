"""Polonaise over Dask arrays and DataFrames.

The expression travels to the workers as its text and names, and each worker
process compiles it once (a cache keyed by text and names) for all the blocks
or partitions it evaluates.

    >>> import dask.array as da, polonaise.dask
    >>> x = da.linspace(0, 1, 10_000_000, chunks=1_000_000)
    >>> r = polonaise.dask.evaluate("x x * 1 +", "x", x=x)   # lazy, np.longdouble
    >>> r.compute()
"""

from __future__ import annotations

import functools
from typing import Any, Literal, Optional, Sequence, Tuple, Union

import numpy as np

from . import EvaluationError, Expression, Names, _as_array, _names_text

__all__ = ["evaluate", "evaluate_frame"]

Errors = Literal["raise", "nan", "codes"]


@functools.lru_cache(maxsize=256)
def _compiled(text: Union[str, bytes], names: str) -> Expression:
    """The expression compiled in this process (compiled once per process)."""
    return Expression(text, names)


def _located(error: EvaluationError, start: Tuple[int, ...], shape: Tuple[int, ...]) -> EvaluationError:
    """The same error, its row counted in the whole array instead of a block."""
    index = tuple(s + i for s, i in zip(start, error.index)) if start else error.index
    row = int(np.ravel_multi_index(index, shape)) if shape else 0
    return EvaluationError(
        row, index, error.code, error.message, error.type, error.position, error.token, error.variable
    )


def _block(*blocks: Any, text, names, errors, threads, variables=True, block_info=None):
    expr = _compiled(text, names)
    try:
        result = expr.evaluate(*(blocks if variables else ()), errors=errors, threads=threads)
    except EvaluationError as e:
        if block_info is None or None not in block_info:
            raise
        info = block_info[None]
        start = tuple(lo for lo, _ in info["array-location"])
        raise _located(e, start, tuple(info["shape"])) from None
    if errors == "codes":
        values, codes = result
        return np.stack([np.asarray(values), np.asarray(codes).astype(np.longdouble)])
    return np.asarray(result, dtype=np.longdouble)


def _names_of(names: Names) -> str:
    return _names_text(names).decode("latin-1")


def evaluate(
    text: Union[str, bytes],
    names: Names = "",
    /,
    *args: Any,
    errors: Errors = "raise",
    threads: Optional[int] = 1,
    **values: Any,
) -> Any:
    """Evaluates the expression over Dask arrays, block by block (lazily).

    Values as in polonaise.Expression.evaluate: by name, as one mapping or by
    position; Dask arrays, NumPy arrays or scalars, broadcast together. The
    expression compiles here first, so that a CompileError shows at once.
    Returns a Dask array of np.longdouble; with errors="codes", a pair of Dask
    arrays (values, int32 codes) that share one evaluation. With
    errors="raise", computing it raises EvaluationError naming the row in the
    whole array. threads: threads per block (default 1: Dask's workers
    already run blocks in parallel).
    """
    import dask.array as da

    def keep_lazy(v: Any, n: str) -> Any:
        if isinstance(v, da.Array):
            if v.dtype.kind not in "fiub":
                raise TypeError(f"the values of {n} must be real numbers, not {v.dtype}")
            return v
        return _as_array(v, n)

    names_text = _names_of(names)
    expr = _compiled(text, names_text)
    arrays = [da.asarray(a) for a in expr._arrays(args, values, keep_lazy)]
    kernel = functools.partial(
        _block, text=text, names=names_text, errors=errors, threads=threads, variables=bool(arrays)
    )
    # With no variable, one row: a placeholder block of that shape.
    arrays = da.broadcast_arrays(*arrays) if arrays else [da.zeros((), dtype=np.int8)]
    if errors == "codes":
        both = da.map_blocks(kernel, *arrays, dtype=np.longdouble, new_axis=0, chunks=((2,),) + arrays[0].chunks)
        return both[0], both[1].astype(np.int32)
    return da.map_blocks(kernel, *arrays, dtype=np.longdouble)


def _frame_partition(frame, *, text, names, columns, errors, threads):
    import pandas as pd

    expr = _compiled(text, names)
    result = expr.evaluate(*[frame[c].to_numpy() for c in columns], errors=errors, threads=threads)
    if errors == "codes":
        values, codes = result
        return pd.DataFrame({"value": values, "code": codes}, index=frame.index)
    return pd.Series(result, index=frame.index, name="value", dtype=np.longdouble)


def evaluate_frame(
    text: Union[str, bytes],
    names: Names,
    frame: Any,
    /,
    columns: Optional[Sequence[str]] = None,
    *,
    errors: Errors = "raise",
    threads: Optional[int] = 1,
) -> Any:
    """Evaluates the expression on every row of a Dask DataFrame, partition by
    partition: the variables read the columns of the same names, or the
    columns given (one per name, in order). Returns a Dask Series "value" of
    np.longdouble, or with errors="codes" a DataFrame with the columns
    "value" and "code" (int32). With errors="raise", computing it raises
    EvaluationError for the first failing row of a partition (row counted in
    that partition)."""
    import pandas as pd

    names_text = _names_of(names)
    expr = _compiled(text, names_text)
    columns = list(expr.names if columns is None else columns)
    if len(columns) != len(expr.names):
        raise ValueError(f"expected {len(expr.names)} columns ({' '.join(expr.names)}), got {len(columns)}")
    absent = [c for c in columns if c not in frame.columns]
    if absent:
        raise KeyError(f"no column {absent[0]!r}")
    if errors == "codes":
        meta: Any = pd.DataFrame(
            {"value": pd.Series(dtype=np.longdouble), "code": pd.Series(dtype=np.int32)}
        )
    else:
        meta = pd.Series(dtype=np.longdouble, name="value")
    return frame.map_partitions(
        _frame_partition,
        text=text,
        names=names_text,
        columns=columns,
        errors=errors,
        threads=threads,
        meta=meta,
    )
