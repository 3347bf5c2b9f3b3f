"""One module per family of functions; each write(path) writes its header."""
from . import atan, exp, gamma, log, trig

ALL = {
    "atan": atan.write,
    "exp": exp.write,
    "gamma": gamma.write,
    "log": log.write,
    "trig": trig.write,
}
