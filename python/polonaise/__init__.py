"""Polonaise: reverse Polish expressions evaluated in 80-bit extended precision
over NumPy arrays.

    >>> import polonaise
    >>> e = polonaise.Expression("x x * y y * + x 1 + /", "x y")
    >>> e.evaluate(x=[1, 2, 3], y=0.5)      # an np.longdouble array
    >>> polonaise.evaluate("6 y 2 + 312 / - 12 +", "x y", x=2, y=24)
    18.0

Every value is read into the engine's extended real exactly (float32,
float64, longdouble, integers up to 64 bits, booleans; a str, or a Python
int beyond 64 bits, is read as a decimal number, correctly rounded) and every result is the engine's own
80-bit value, in an np.longdouble array of the broadcast shape.
"""

from __future__ import annotations

import functools
import os
import threading
from collections.abc import Iterable, Mapping
from typing import Any, Literal, Optional, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

from . import _polonaise
from ._errors import CompileError, EvaluationError, PolonaiseError

__all__ = [
    "__version__",
    "CompileError",
    "EvaluationError",
    "Expression",
    "FAULT_DIVISION_BY_ZERO",
    "FAULT_INVALID_OPERATION",
    "FAULT_OVERFLOW",
    "PolonaiseError",
    "error_text",
    "evaluate",
    "format",
    "parse",
]

__version__: str = _polonaise.VERSION

# Codes of the processor faults (errors="codes"), after the engine's 1 to 29.
FAULT_OVERFLOW: int = _polonaise.FAULT_OVERFLOW  # 101
FAULT_INVALID_OPERATION: int = _polonaise.FAULT_INVALID_OPERATION  # 102
FAULT_DIVISION_BY_ZERO: int = _polonaise.FAULT_DIVISION_BY_ZERO  # 103

Names = Union[str, bytes, Iterable[str]]
Values = Union[npt.ArrayLike, str]
Errors = Literal["raise", "nan", "codes"]
# An np.longdouble array of the broadcast shape, or one np.longdouble when
# every value is a scalar; the codes likewise, of np.int32.
Result = Union[np.longdouble, npt.NDArray[np.longdouble]]
Codes = Union[np.int32, npt.NDArray[np.int32]]
_MODES = {"raise": 0, "nan": 1, "codes": 2}


def _latin1(text: Union[str, bytes], what: str, place: str = "token") -> bytes:
    """text in Latin-1; a character beyond it raises ValueError, named at its
    token, name or value (place) as the calculator words it."""
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    if not isinstance(text, str):
        raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError:
        raise ValueError(_polonaise.encoding_error(text.encode("utf-8", "surrogatepass"), place)) from None


def _names_text(names: Names) -> bytes:
    if isinstance(names, (str, bytes, bytearray)):
        return _latin1(names, "names", "name")
    parts = []
    for name in names:
        if not isinstance(name, str) or not name or any(c in name for c in " \r\n\0"):
            raise ValueError(f"a variable name must be a non-empty str without blanks, not {name!r}")
        parts.append(name)
    return _latin1(" ".join(parts), "names", "name")


def _default_threads() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def _as_array(value: Values, name: str) -> np.ndarray:
    """value as a NumPy array of a dtype the engine reads; a masked array (or
    a pandas column of a nullable dtype, its missing values masked) stays
    masked."""
    if isinstance(value, np.ma.MaskedArray):
        return np.ma.MaskedArray(_as_array(np.ma.getdata(value), name), mask=np.ma.getmaskarray(value))
    missing = _missing(value)
    if missing is not None:
        data = value.to_numpy(dtype=value.dtype.numpy_dtype, na_value=0)
        return np.ma.MaskedArray(_as_array(data, name), mask=missing)
    if isinstance(value, (str, bytes)):
        return np.asarray(parse(value))
    if isinstance(value, int) and not -(2**63) <= value < 2**64:
        return np.asarray(parse(str(value)))  # beyond NumPy's integers: read correctly rounded
    a = np.asarray(value)
    kind = a.dtype.kind
    if kind not in "fiub":
        what = "complex" if kind == "c" else str(a.dtype)
        raise TypeError(f"the values of {name} must be real numbers, not {what}")
    if kind == "f" and a.dtype.itemsize == 2:
        a = a.astype(np.float32)  # exact
    if not a.dtype.isnative:
        a = a.astype(a.dtype.newbyteorder("="))
    return a


def _missing(value: Any) -> Optional[np.ndarray]:
    """The missing values of a pandas column (or array) of a nullable dtype
    (Int64, Float64, boolean ...), as a bool array; else None."""
    dtype = getattr(value, "dtype", None)
    if not hasattr(dtype, "numpy_dtype") or not hasattr(value, "isna") or not hasattr(value, "to_numpy"):
        return None
    return np.asarray(value.isna(), dtype=bool)


def _columns(table: Any) -> Optional[Tuple[Any, ...]]:
    """The column names of a table of columns: a pandas DataFrame (or any
    object with columns and indexing by column name), or a NumPy structured
    array; None for anything else."""
    names = getattr(getattr(table, "dtype", None), "names", None)
    if isinstance(table, np.ndarray) and names:
        return tuple(names)
    columns = getattr(table, "columns", None)
    if columns is not None and hasattr(table, "__getitem__") and not isinstance(table, np.ndarray):
        return tuple(columns)
    return None


def _unmasked_into(computed: np.ndarray, mask: np.ndarray, dtype, fill) -> np.ma.MaskedArray:
    """The computed rows in their places among the masked ones (fill there)."""
    full = np.full(mask.shape, fill, dtype=dtype)
    full[~mask] = computed
    return np.ma.MaskedArray(full, mask=mask.copy()).reshape(-1)


class Expression:
    """A reverse Polish expression compiled once against its variable names.

    names: a blank-separated str, or a sequence of names. Texts are Latin-1:
    a character that Latin-1 cannot hold is refused with ValueError; an
    expression that does not compile raises CompileError. extended=True
    reads the words of the extended language too (pi, e, racine, log, mod,
    min, max, dup, swap, si ...; see docs/language.md): a name still wins
    over them. Expressions pickle as their text, names and language (and
    compile again where they are unpickled).
    """

    __slots__ = ("_text", "_names_text", "_program", "_names", "_extended")

    def __init__(self, text: Union[str, bytes], names: Names = "", *, extended: bool = False) -> None:
        self._text = text
        self._names_text = _names_text(names)
        self._extended = bool(extended)
        self._program = _polonaise.Program(_latin1(text, "the expression"), self._names_text, self._extended)
        self._names: Tuple[str, ...] = self._program.names

    @property
    def text(self) -> str:
        """The expression's text."""
        return self._text if isinstance(self._text, str) else self._text.decode("latin-1")

    @property
    def names(self) -> Tuple[str, ...]:
        """The variable names, in order (the order of positional values)."""
        return self._names

    @property
    def extended(self) -> bool:
        """Whether the words of the extended language are read."""
        return self._extended

    def __reduce__(self):
        if self._extended:
            return (functools.partial(Expression, extended=True), (self._text, self._names_text.decode("latin-1")))
        return (Expression, (self._text, self._names_text.decode("latin-1")))

    def __repr__(self) -> str:
        extended = ", extended=True" if self._extended else ""
        return f"Expression({self.text!r}, {' '.join(self._names)!r}{extended})"

    def _arrays(self, args: Tuple[Any, ...], values: Mapping[str, Any], convert=None) -> list:
        """The values in the order of the names (one per name), each through
        convert (by default, to a NumPy array of a dtype the engine reads)."""
        convert = convert or _as_array
        if args and values:
            raise TypeError("give the values either by position or by name, not both")
        if len(args) == 1:
            columns = _columns(args[0])
            if columns is not None:
                return self._from_table(args[0], columns, convert)
            if isinstance(args[0], Mapping):
                values = args[0]
                args = ()
        if args:
            if len(args) != len(self._names):
                raise TypeError(f"expected {len(self._names)} values ({' '.join(self._names)}), got {len(args)}")
            return [convert(v, n) for v, n in zip(args, self._names)]
        unknown = [k for k in values if k not in self._names]
        if unknown:
            raise TypeError(f"no variable named {unknown[0]!r} (names: {' '.join(self._names)})")
        missing = [n for n in dict.fromkeys(self._names) if n not in values]
        if missing:
            raise TypeError(f"missing values for {', '.join(missing)}")
        converted = {n: convert(values[n], n) for n in dict.fromkeys(self._names)}
        return [converted[n] for n in self._names]

    def _from_table(self, table: Any, columns: Tuple[Any, ...], convert) -> list:
        """Each variable reads the column of its name; other columns are left."""
        missing = [n for n in dict.fromkeys(self._names) if n not in columns]
        if missing:
            shown = ", ".join(map(str, columns))
            raise TypeError(f"missing values for {', '.join(missing)} (the table's columns: {shown})")
        doubled = [n for n in dict.fromkeys(self._names) if columns.count(n) > 1]
        if doubled:
            raise ValueError(f"the table has {columns.count(doubled[0])} columns named {doubled[0]!r}")
        converted = {n: convert(table[n], n) for n in dict.fromkeys(self._names)}
        return [converted[n] for n in self._names]

    @overload
    def evaluate(
        self, /, *args: Any, errors: Literal["raise", "nan"] = ..., threads: Optional[int] = ..., **values: Any
    ) -> Result: ...

    @overload
    def evaluate(
        self, /, *args: Any, errors: Literal["codes"], threads: Optional[int] = ..., **values: Any
    ) -> Tuple[Result, Codes]: ...

    def evaluate(
        self, /, *args: Any, errors: Errors = "raise", threads: Optional[int] = None, **values: Any
    ) -> Union[Result, Tuple[Result, Codes]]:
        """Evaluates the expression on every row of the broadcast values.

        Values by name (evaluate(x=..., y=...)), as one mapping, as one table
        of columns (a pandas DataFrame or a NumPy structured array: each
        variable reads the column of its name, other columns are left), or
        by position in the order of the names; scalars and arrays of any real
        dtype, broadcast as NumPy does. Returns an np.longdouble array of the
        broadcast shape (an np.longdouble for scalars only).

        Masked arrays (and the missing values of pandas nullable columns):
        a row masked in any value is not computed, and the results (and
        codes) are masked arrays, masked on those rows.

        errors="raise": EvaluationError for the first failing row; "nan": NaN
        where a row fails; "codes": (values, codes), codes an int32 array, 0
        where the row succeeded, else the engine's code (1 to 29) or the
        processor fault's (101 overflow, 102 invalid operation, 103 division
        by zero); values hold NaN where codes are not 0.

        threads: the number of threads (one engine each) sharing a large
        evaluation; default the cores this process may use. The results do
        not depend on it. The GIL is released while the rows run; in the
        main thread, Ctrl-C (KeyboardInterrupt) stops them within a fraction
        of a second.
        """
        mode = _MODES.get(errors) if isinstance(errors, str) else None
        if mode is None:
            raise ValueError(f'errors must be "raise", "nan" or "codes", not {errors!r}')
        if threads is None:
            threads = _default_threads()
        elif not isinstance(threads, (int, np.integer)) or threads < 1:
            raise ValueError(f"threads must be a positive int, not {threads!r}")
        arrays = self._arrays(args, values)
        # Masked rows (of any value) are not computed: their results are masked.
        mask = None
        if any(isinstance(a, np.ma.MaskedArray) for a in arrays):
            mask = np.zeros((), dtype=bool)
            for a in arrays:
                mask = mask | np.ma.getmaskarray(a)
            arrays = [np.ma.getdata(a) for a in arrays]
        arrays = np.broadcast_arrays(*arrays) if self._names else []
        shape = arrays[0].shape if arrays else ()
        if mask is not None:
            mask = np.broadcast_to(mask, shape)
            arrays = [a[~mask] for a in arrays]
        n = arrays[0].size if arrays else 1
        out = np.empty(n, dtype=np.longdouble)
        codes = np.empty(n, dtype=np.int32) if mode == 2 else None
        main = threading.current_thread() is threading.main_thread()
        failure = _polonaise.evaluate(self._program, arrays, out, codes, mode, int(threads), main)
        if failure is not None and mode == 0:
            row, code, position = failure
            if mask is not None:
                row = int(np.flatnonzero(~mask)[row])
            raise self._failure(row, tuple(int(i) for i in np.unravel_index(row, shape)), code, position)
        if mask is not None:
            out = _unmasked_into(out, mask, np.longdouble, np.nan)
            codes = None if codes is None else _unmasked_into(codes, mask, np.int32, 0)
        result = out.reshape(shape)
        if codes is None:
            return result[()] if shape == () else result
        codes = codes.reshape(shape)
        return (result[()], codes[()]) if shape == () else (result, codes)

    __call__ = evaluate

    def _failure(self, row: int, index: Tuple[int, ...], code: int, position: int) -> EvaluationError:
        message, type_ = _polonaise.error_texts(code)
        if code == 5:  # a value that is not finite: position is its variable
            return EvaluationError(row, index, code, message, type_, variable=self._names[position])
        if position < 0:
            return EvaluationError(row, index, code, message, type_)
        tokens = _polonaise.tokens(_latin1(self._text, "the expression"))
        return EvaluationError(row, index, code, message, type_, position, tokens[position])


@overload
def evaluate(
    text: Union[str, bytes],
    names: Names = ...,
    /,
    *args: Any,
    errors: Literal["raise", "nan"] = ...,
    threads: Optional[int] = ...,
    extended: bool = ...,
    **values: Any,
) -> Result: ...


@overload
def evaluate(
    text: Union[str, bytes],
    names: Names = ...,
    /,
    *args: Any,
    errors: Literal["codes"],
    threads: Optional[int] = ...,
    extended: bool = ...,
    **values: Any,
) -> Tuple[Result, Codes]: ...


def evaluate(
    text: Union[str, bytes],
    names: Names = "",
    /,
    *args: Any,
    errors: Errors = "raise",
    threads: Optional[int] = None,
    extended: bool = False,
    **values: Any,
) -> Union[Result, Tuple[Result, Codes]]:
    """Compiles text against names (in the extended language with
    extended=True) and evaluates it once (see Expression.evaluate)."""
    return Expression(text, names, extended=extended).evaluate(*args, errors=errors, threads=threads, **values)


def parse(text: Union[str, bytes]) -> np.longdouble:
    """Reads a decimal number into the extended real nearest to it (correctly
    rounded, "." as the separator whatever the locale). ValueError when the
    text is not a number, OverflowError beyond the extended range."""
    result = _polonaise.parse(_latin1(text, "the number", "value"))
    if isinstance(result, int):
        raise ValueError(f"{text!r} is not a number (character {result} rejected)")
    return result[0]


def format(value: npt.ArrayLike) -> str:
    """The calculator's text of a value: 15 significant digits, fixed notation
    for exponents -3 to 15, otherwise E notation ("INF", "NAN" for the
    non-finite). The value is read as an extended real without rounding."""
    a = np.asarray(value)
    if a.dtype.kind not in "fiub" or a.size != 1:
        raise TypeError(f"format takes one real number, not {value!r}")
    return _polonaise.format(np.ascontiguousarray(_as_array(a, "value").reshape(1), dtype=np.longdouble))


def error_text(code: int) -> Tuple[str, str]:
    """(message, type) of an error code: the engine's French texts for 1 to 29,
    the processor fault's message (of type "Processeur") for 101 to 103."""
    return _polonaise.error_texts(int(code))
