"""One module per family of functions; each write(path) writes its header."""
from . import atan, exp, log

ALL = {
    "atan": atan.write,
    "exp": exp.write,
    "log": log.write,
}
