"""One module per family of functions; each write(path) writes its header."""
from . import exp, gamma, log, trig

ALL = {
    "exp": exp.write,
    "gamma": gamma.write,
    "log": log.write,
    "trig": trig.write,
}
