"""The exceptions of the polonaise package.

Both carry the engine's French texts as str and travel through pickle (a Dask
worker raises them in one process, the client sees them in another).
"""

from __future__ import annotations

from typing import Optional, Tuple


class PolonaiseError(Exception):
    """Base class of the errors that the engine reports."""


def _describe(code: int, position: Optional[int], token: Optional[str], variable: Optional[str], end: bool) -> str:
    """The whole text of an error, as every front end of the calculator words it."""
    from . import _polonaise

    return _polonaise.describe(code, position, token, variable, end)


class CompileError(PolonaiseError, ValueError):
    """The expression does not compile.

    code: the engine's code (1 to 4), or 101 when a constant overflows the
    extended range; message and type: its texts ("Processeur" the type of a
    processor fault); position: the
    0-based index of the token at fault, None when the fault is the end of
    the expression (a stack left unbalanced); token: that token's text.
    """

    def __init__(self, code: int, message: str, type: str, position: Optional[int], token: Optional[str] = None):
        self.code = code
        self.message = message
        self.type = type
        self.position = position
        self.token = token
        super().__init__(_describe(code, position, token, None, position is None))

    def __reduce__(self):
        return (type(self), (self.code, self.message, self.type, self.position, self.token))


class EvaluationError(PolonaiseError, ArithmeticError):
    """A row failed with errors="raise": the first failing row in C order.

    row: its flat index; index: its index in the broadcast shape; code,
    message, type: the engine's code and texts (101 to 103 for a processor
    fault, of type "Processeur"); position and token: the operator at fault,
    None when a value was at fault; variable: the name whose value is not
    finite (code 5), else None.
    """

    def __init__(
        self,
        row: int,
        index: Tuple[int, ...],
        code: int,
        message: str,
        type: str,
        position: Optional[int] = None,
        token: Optional[str] = None,
        variable: Optional[str] = None,
    ):
        self.row = row
        self.index = tuple(index)
        self.code = code
        self.message = message
        self.type = type
        self.position = position
        self.token = token
        self.variable = variable
        at = f"row {row}" if len(self.index) <= 1 else f"row {row} {self.index}"
        super().__init__(f"{at}: {_describe(code, position, token, variable, False)}")

    def __reduce__(self):
        return (
            type(self),
            (self.row, self.index, self.code, self.message, self.type, self.position, self.token, self.variable),
        )
