# The C++ extension under the polonaise package; use the package instead.
from typing import Optional, Tuple

import numpy as np
import numpy.typing as npt

VERSION: str
FAULT_OVERFLOW: int
FAULT_INVALID_OPERATION: int
FAULT_DIVISION_BY_ZERO: int

class Program:
    def __init__(self, text: bytes, names: bytes, extended: bool = ...) -> None: ...
    @property
    def slots(self) -> int: ...
    @property
    def names(self) -> Tuple[str, ...]: ...

def evaluate(
    program: Program,
    arrays: list[np.ndarray],
    faults: Optional[list[Optional[npt.NDArray[np.int32]]]],
    out: npt.NDArray[np.longdouble],
    codes: Optional[npt.NDArray[np.int32]],
    mode: int,
    threads: int,
    main_thread: bool,
) -> Optional[Tuple[int, int, int, int]]: ...
def tokens(text: bytes) -> Tuple[str, ...]: ...
def error_texts(code: int) -> Tuple[str, str]: ...
def describe(
    code: int,
    position: Optional[int],
    token: Optional[str],
    variable: Optional[str],
    at_end: bool,
    value: Optional[str] = ...,
) -> str: ...
def encoding_error(utf8: bytes, kind: str) -> Optional[str]: ...
def format(value: npt.NDArray[np.longdouble], digits: int = ...) -> str: ...
def parse(text: bytes) -> Tuple[int, npt.NDArray[np.longdouble]]: ...
