"""Polonaise: reverse Polish expressions evaluated in 80-bit extended precision
over NumPy arrays.

    >>> import polonaise
    >>> e = polonaise.Expression("x x * y y * + x 1 + /", "x y")
    >>> e.evaluate(x=[1, 2, 3], y=0.5)      # an np.longdouble array
    >>> polonaise.evaluate("6 y 2 + 312 / - 12 +", "x y", x=2, y=24)
    18.0

Every value is read into the engine's extended real exactly (float32,
float64, longdouble, integers up to 64 bits, booleans), or correctly rounded
(a str or a Decimal read as a decimal number, a Fraction, a Python int beyond
64 bits, and lists of them), and every result is the engine's own 80-bit
value, in an np.longdouble array of the broadcast shape (.astype(float) for
float64).
"""

from __future__ import annotations

import functools
import os
import threading
from collections.abc import Iterable, Mapping
from decimal import Decimal
from fractions import Fraction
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
    """text in Latin-1; a NUL byte (where the engine would stop reading) or a
    character beyond Latin-1 raises ValueError, named at its token, name or
    value (place) as the calculator words it."""
    if isinstance(text, (bytes, bytearray)):
        if 0 in text:
            raise ValueError(_polonaise.encoding_error(bytes(text).decode("latin-1").encode("utf-8"), place))
        return bytes(text)
    if not isinstance(text, str):
        raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")
    try:
        if "\0" in text:
            raise UnicodeEncodeError("latin-1", text, text.index("\0"), text.index("\0") + 1, "NUL")
        return text.encode("latin-1")
    except UnicodeEncodeError:
        raise ValueError(_polonaise.encoding_error(text.encode("utf-8", "surrogatepass"), place)) from None


def _names_text(names: Names) -> bytes:
    if isinstance(names, (str, bytes, bytearray)):
        return _latin1(names, "names", "name")
    parts = []
    for name in names:
        if not isinstance(name, str) or not name or any(c in name for c in " \r\n"):
            raise ValueError(f"a variable name must be a non-empty str without blanks, not {name!r}")
        parts.append(name)
    return _latin1(" ".join(parts), "names", "name")


def _default_threads() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


class _Read:
    """Values read from texts, Decimals, Fractions or Python ints: their
    np.longdouble array, and the int32 codes of those beyond the extended
    range (the fault's code; 0 for a value read), the same shape."""

    __slots__ = ("values", "faults")

    def __init__(self, values: np.ndarray, faults: np.ndarray) -> None:
        self.values = values
        self.faults = faults


# The extended real: a 64-bit significand; the smallest subnormal is 2^-16445,
# the largest finite value below 2^16384.
_LEAST_EXPONENT = -16445
_BEYOND_EXPONENT = 16384 - 64


def _rational(p: int, q: int) -> Tuple[np.longdouble, int]:
    """p/q (q > 0) rounded to the nearest extended real, ties to even: (value,
    0), or (0, the overflow fault's code) beyond the range. Exact integer
    arithmetic, whatever the size of p and q."""
    if p == 0:
        return np.longdouble(0), 0
    negative, p = p < 0, abs(p)
    e = p.bit_length() - q.bit_length() - 64  # then p/q / 2^e lies within (2^63, 2^65)
    if p << max(-e, 0) >= q << max(e, 0) << 64:
        e += 1
    e = max(e, _LEAST_EXPONENT)  # a subnormal keeps fewer digits
    num, den = (p, q << e) if e >= 0 else (p << -e, q)
    m, r = divmod(num, den)
    if 2 * r > den or (2 * r == den and m & 1):
        m += 1
    if m == 1 << 64:
        m, e = m >> 1, e + 1
    if e > _BEYOND_EXPONENT:
        return np.longdouble(0), FAULT_OVERFLOW
    value = np.ldexp(np.longdouble(m), e)  # exact: m < 2^64, within the range
    return (-value if negative else value), 0


def _text_value(text: Union[str, bytes]) -> Tuple[np.longdouble, int]:
    """A number text read correctly rounded: (value, 0), or (0, the fault's
    code) beyond the range; ValueError when it is not a number."""
    status, value = _polonaise.parse(_latin1(text, "the number", "value"))
    if status > 0:
        raise ValueError(f"{text!r} is not a number (character {status} rejected)")
    return (value[0], -status) if status < 0 else (value[0], 0)


def _element(value: Any, name: str) -> Tuple[np.longdouble, int]:
    """One value of a list read into the extended real: (value, fault code)."""
    if isinstance(value, (str, bytes)):
        return _text_value(value)
    if isinstance(value, Decimal):
        if value.is_finite():
            return _text_value(str(value))
        return np.longdouble("nan" if value.is_nan() else "-inf" if value.is_signed() else "inf"), 0
    if isinstance(value, (bool, np.bool_)):
        return np.longdouble(bool(value)), 0
    if isinstance(value, (int, np.integer)):
        value = int(value)
        if -(2**63) <= value < 2**64:
            return np.longdouble(value), 0  # exact
        return _rational(value, 1)
    if isinstance(value, Fraction):
        return _rational(value.numerator, value.denominator)
    if isinstance(value, (float, np.floating)):
        return np.longdouble(value), 0  # exact
    raise TypeError(f"the values of {name} must be real numbers, not {type(value).__name__}")


def _read(value: Any, name: str) -> _Read:
    """A value or a (nested) list of values read one by one (see _element)."""
    items = np.empty((), dtype=object)
    items[()] = value
    if isinstance(value, (list, tuple)):
        try:
            items = np.array(value, dtype=object)
        except ValueError:
            raise ValueError(f"the values of {name} are lists of different lengths") from None
    values = np.empty(items.shape, dtype=np.longdouble)
    faults = np.zeros(items.shape, dtype=np.int32)
    for i, item in enumerate(items.flat):
        values.flat[i], faults.flat[i] = _element(item, name)
    return _Read(values, faults)


def _read_one_by_one(value: Any) -> bool:
    """Whether value is read as exact numbers, one by one: a str, Decimal,
    Fraction or Python int beyond 64 bits, or a list (tuple) holding one."""
    if isinstance(value, (str, bytes, Decimal, Fraction)):
        return True
    if isinstance(value, int):
        return not -(2**63) <= value < 2**64
    if isinstance(value, (list, tuple)):
        return any(_read_one_by_one(v) for v in value)
    return False


def _as_array(value: Values, name: str) -> Union[np.ndarray, _Read]:
    """value as a NumPy array of a dtype the engine reads; a masked array (or
    a pandas column of a nullable dtype, its missing values masked) stays
    masked; texts, Decimals, Fractions and ints beyond 64 bits (alone or in
    lists) are read one by one (_Read)."""
    if isinstance(value, _Read):
        return value
    if isinstance(value, np.ma.MaskedArray):
        return np.ma.MaskedArray(_as_array(np.ma.getdata(value), name), mask=np.ma.getmaskarray(value))
    missing = _missing(value)
    if missing is not None:
        data = value.to_numpy(dtype=value.dtype.numpy_dtype, na_value=0)
        return np.ma.MaskedArray(_as_array(data, name), mask=missing)
    if _read_one_by_one(value):
        return _read(value, name)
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


# The engine's letter case: A to Z and the Latin-1 capitals (but the
# multiplication sign) read as their small letters.
_FOLDED = {c: c + 0x20 for c in [*range(0x41, 0x5B), *range(0xC0, 0xDF)] if c != 0xD7}


def _fold(name: str) -> str:
    """name as the engine compares names: letters of either case alike."""
    return name.translate(_FOLDED)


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

    def _arrays(
        self, args: Tuple[Any, ...], values: Mapping[str, Any], convert=None, columns: Optional[Mapping] = None
    ) -> list:
        """The values in the order of the names (one per name), each through
        convert (by default, to a NumPy array of a dtype the engine reads).
        columns: for a table, the column of some names."""
        convert = convert or _as_array
        if args and values:
            raise TypeError("give the values either by position or by name, not both")
        if len(args) == 1:
            labels = _columns(args[0])
            if labels is not None:
                table = args[0]
                return [convert(table[c], n) for c, n in zip(self._table_columns(labels, columns), self._names)]
            if isinstance(args[0], Mapping):
                values = args[0]
                args = ()
        if columns is not None:
            raise TypeError("columns= goes with a table of columns (a DataFrame or a structured array)")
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

    def _table_columns(self, labels: Tuple[Any, ...], columns: Optional[Mapping]) -> list:
        """The column of each name among the table's labels: the one columns
        binds it to, else the one of its name, letters in any case as the
        engine reads names (a column of exactly the name first); other
        columns are left."""
        bound = {}
        if columns is not None:
            if not isinstance(columns, Mapping):
                raise TypeError(f"columns must map names to columns, not {type(columns).__name__}")
            for name, label in columns.items():
                found = [n for n in self._names if isinstance(name, str) and _fold(n) == _fold(name)]
                if not found:
                    raise TypeError(f"no variable named {name!r} (names: {' '.join(self._names)})")
                if label not in labels:
                    raise KeyError(f"no column {label!r}")
                bound.update((_fold(n), label) for n in found)
        chosen, missing = [], []
        for name in self._names:
            if _fold(name) in bound:
                chosen.append(bound[_fold(name)])
                continue
            same = [c for c in labels if c == name] or [
                c for c in labels if isinstance(c, str) and _fold(c) == _fold(name)
            ]
            if not same:
                missing.append(name)
            elif len(same) > 1:
                shown = ", ".join(repr(c) for c in same)
                raise ValueError(f"the table has {len(same)} columns named {name!r} ({shown})")
            else:
                chosen.append(same[0])
        if missing:
            shown = ", ".join(map(str, labels))
            missing = list(dict.fromkeys(missing))
            raise TypeError(f"missing values for {', '.join(missing)} (the table's columns: {shown})")
        return chosen

    @overload
    def evaluate(
        self,
        /,
        *args: Any,
        errors: Literal["raise", "nan"] = ...,
        threads: Optional[int] = ...,
        columns: Optional[Mapping[str, Any]] = ...,
        **values: Any,
    ) -> Result: ...

    @overload
    def evaluate(
        self,
        /,
        *args: Any,
        errors: Literal["codes"],
        threads: Optional[int] = ...,
        columns: Optional[Mapping[str, Any]] = ...,
        **values: Any,
    ) -> Tuple[Result, Codes]: ...

    def evaluate(
        self,
        /,
        *args: Any,
        errors: Errors = "raise",
        threads: Optional[int] = None,
        columns: Optional[Mapping[str, Any]] = None,
        **values: Any,
    ) -> Union[Result, Tuple[Result, Codes]]:
        """Evaluates the expression on every row of the broadcast values.

        Values by name (evaluate(x=..., y=...)), as one mapping, as one table
        of columns (a pandas DataFrame or a NumPy structured array: each
        variable reads the column of its name, letters in any case as the
        engine reads names, or the column that columns={name: column} binds
        it to; other columns are left), or by position in the order of the
        names; scalars and arrays of any real dtype, broadcast as NumPy does;
        a str, Decimal, Fraction or Python int (or a list of them) is read
        correctly rounded. Returns an np.longdouble array of the broadcast
        shape (an np.longdouble for scalars only); .astype(float) gives
        float64.

        Masked arrays (and the missing values of pandas nullable columns):
        a row masked in any value is not computed, and the results (and
        codes) are masked arrays, masked on those rows.

        errors="raise": EvaluationError for the first failing row; "nan": NaN
        where a row fails; "codes": (values, codes), codes an int32 array, 0
        where the row succeeded, else the engine's code (1 to 29) or the
        processor fault's (101 overflow, 102 invalid operation, 103 division
        by zero); values hold NaN where codes are not 0. A value that is NaN
        or infinite fails its row with code 5, a text beyond the extended
        range (x="1e5000") with 101.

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
        arrays = self._arrays(args, values, columns=columns)
        # Values read from texts: the codes of those beyond the range go along.
        faults = [a.faults if isinstance(a, _Read) and a.faults.any() else None for a in arrays]
        arrays = [a.values if isinstance(a, _Read) else a for a in arrays]
        # Masked rows (of any value) are not computed: their results are masked.
        mask = None
        if any(isinstance(a, np.ma.MaskedArray) for a in arrays):
            mask = np.zeros((), dtype=bool)
            for a in arrays:
                mask = mask | np.ma.getmaskarray(a)
            arrays = [np.ma.getdata(a) for a in arrays]
        faulted = [j for j, f in enumerate(faults) if f is not None]
        together = np.broadcast_arrays(*arrays, *(faults[j] for j in faulted)) if self._names else []
        arrays = together[: len(arrays)]
        for j, f in zip(faulted, together[len(arrays) :]):
            faults[j] = f
        shape = arrays[0].shape if arrays else ()
        if mask is not None:
            mask = np.broadcast_to(mask, shape)
            arrays = [a[~mask] for a in arrays]
            faults = [None if f is None else f[~mask] for f in faults]
        n = arrays[0].size if arrays else 1
        out = np.empty(n, dtype=np.longdouble)
        codes = np.empty(n, dtype=np.int32) if mode == 2 else None
        main = threading.current_thread() is threading.main_thread()
        failure = _polonaise.evaluate(
            self._program, arrays, faults if faulted else None, out, codes, mode, int(threads), main
        )
        if failure is not None and mode == 0:
            row, code, position, variable = failure
            if mask is not None:
                row = int(np.flatnonzero(~mask)[row])
            index = tuple(int(i) for i in np.unravel_index(row, shape))
            raise self._failure(row, index, code, position, variable)
        if mask is not None:
            out = _unmasked_into(out, mask, np.longdouble, np.nan)
            codes = None if codes is None else _unmasked_into(codes, mask, np.int32, 0)
        result = out.reshape(shape)
        if codes is None:
            return result[()] if shape == () else result
        codes = codes.reshape(shape)
        return (result[()], codes[()]) if shape == () else (result, codes)

    __call__ = evaluate

    def _failure(self, row: int, index: Tuple[int, ...], code: int, position: int, variable: int) -> EvaluationError:
        message, type_ = _polonaise.error_texts(code)
        if variable >= 0:  # a value that is not finite, or a text beyond the range
            return EvaluationError(row, index, code, message, type_, variable=self._names[variable])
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
    columns: Optional[Mapping[str, Any]] = ...,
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
    columns: Optional[Mapping[str, Any]] = ...,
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
    columns: Optional[Mapping[str, Any]] = None,
    **values: Any,
) -> Union[Result, Tuple[Result, Codes]]:
    """Compiles text against names (in the extended language with
    extended=True) and evaluates it once (see Expression.evaluate)."""
    expression = Expression(text, names, extended=extended)
    return expression.evaluate(*args, errors=errors, threads=threads, columns=columns, **values)


def parse(text: Union[str, bytes]) -> np.longdouble:
    """Reads a decimal number into the extended real nearest to it (correctly
    rounded, "." as the separator whatever the locale). ValueError when the
    text is not a number (or holds a NUL byte), OverflowError beyond the
    extended range."""
    value, fault = _text_value(text)
    if fault:
        shown = text if isinstance(text, str) else bytes(text).decode("latin-1")
        raise OverflowError(_polonaise.describe(fault, None, None, None, False, shown))
    return value


def format(value: npt.ArrayLike, digits: Optional[int] = None) -> str:
    """The calculator's text of a value: 15 significant digits, fixed notation
    for exponents -3 to 15, otherwise E notation ("INF", "NAN" for the
    non-finite). With digits (1 to 21), that many significant digits,
    correctly rounded (21 read back by parse give the same value), fixed
    notation up to the exponent max(digits, 15). The value is read as an
    extended real without rounding."""
    a = np.asarray(value)
    if a.dtype.kind not in "fiub" or a.size != 1:
        raise TypeError(f"format takes one real number, not {value!r}")
    if digits is not None and (
        isinstance(digits, bool) or not isinstance(digits, (int, np.integer)) or not 1 <= digits <= 21
    ):
        raise ValueError(f"digits must be an int from 1 to 21, not {digits!r}")
    scalar = np.ascontiguousarray(_as_array(a, "value").reshape(1), dtype=np.longdouble)
    return _polonaise.format(scalar, 0 if digits is None else int(digits))


_CODES = frozenset(range(1, 30)) | {FAULT_OVERFLOW, FAULT_INVALID_OPERATION, FAULT_DIVISION_BY_ZERO}


def error_text(code: int) -> Tuple[str, str]:
    """(message, type) of an error code: the engine's French texts for 1 to 29,
    the processor fault's message (of type "Processeur") for 101 to 103.
    ValueError for any other code."""
    if isinstance(code, bool) or not isinstance(code, (int, np.integer)) or int(code) not in _CODES:
        raise ValueError(f"no error has the code {code!r} (1 to 29, 101 to 103)")
    return _polonaise.error_texts(int(code))
