"""The exceptions of the polonaise package.

Both carry the engine's French texts as str and travel through pickle (a Dask
worker raises them in one process, the client sees them in another).
"""

from __future__ import annotations

from typing import Optional, Tuple


class PolonaiseError(Exception):
    """Base class of the errors that the engine reports."""


def _text(type: str, message: str) -> str:
    """The engine's "TYPE : MESSAGE", or the message alone without a type."""
    return f"{type} : {message}" if type else message


def _where(position: Optional[int], token: Optional[str]) -> str:
    if position is None:
        return " (fin de l'expression)"
    if token is None:
        return f" (jeton {position + 1})"
    return f" (jeton {position + 1} : {token})"


class CompileError(PolonaiseError, ValueError):
    """The expression does not compile.

    code: the engine's code (1 to 4), or 101 when a constant overflows the
    extended range; message and type: the engine's texts; position: the
    0-based index of the token at fault, None when the fault is the end of
    the expression (a stack left unbalanced); token: that token's text.
    """

    def __init__(self, code: int, message: str, type: str, position: Optional[int], token: Optional[str] = None):
        self.code = code
        self.message = message
        self.type = type
        self.position = position
        self.token = token
        super().__init__(_text(type, message) + _where(position, token))

    def __reduce__(self):
        return (type(self), (self.code, self.message, self.type, self.position, self.token))


class EvaluationError(PolonaiseError, ArithmeticError):
    """A row failed with errors="raise": the first failing row in C order.

    row: its flat index; index: its index in the broadcast shape; code,
    message, type: the engine's code and texts (101 to 103 for a processor
    fault, with an empty type); position and token: the operator at fault,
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
        text = _text(type, message)
        if variable is not None:
            where = f" (variable {variable})"
        elif position is not None:
            where = _where(position, token)
        else:
            where = ""
        at = f"row {row}" if len(self.index) <= 1 else f"row {row} {self.index}"
        super().__init__(f"{at}: {text}{where}")

    def __reduce__(self):
        return (
            type(self),
            (self.row, self.index, self.code, self.message, self.type, self.position, self.token, self.variable),
        )
