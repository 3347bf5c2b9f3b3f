"""One module per family of functions; each write(path) writes its header."""
from . import exp, gamma, log

ALL = {
    "exp": exp.write,
    "gamma": gamma.write,
    "log": log.write,
}
