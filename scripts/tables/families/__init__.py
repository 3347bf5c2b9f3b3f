"""One module per family of functions; each write(path) writes its header."""
from . import exp, log, trig

ALL = {
    "exp": exp.write,
    "log": log.write,
    "trig": trig.write,
}
