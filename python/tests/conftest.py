import os
import subprocess

import numpy as np
import pytest

# The workloads of the benchmarks, in the engine's language ("x a /" is a / x).
W2 = "3 y + ln 10 y \u00b1 / exp x sin * x 1 + y y * x x * + / - +"
W3 = " ".join(f"{k} y - {k} x + *" + (" +" if k > 1 else "") for k in range(1, 201))


def bits(values):
    """The 80 bits of each extended real, as bytes (the padding left out)."""
    a = np.ascontiguousarray(values, dtype=np.longdouble).reshape(-1)
    raw = a.view(np.uint8).reshape(a.size, a.itemsize)
    return [bytes(r[:10]) for r in raw]


@pytest.fixture(scope="session")
def engine_rows():
    """Runs the C++ engine directly (the test helper built with the module):
    engine_rows(text, names, columns) returns, per row, the result's 80 bits
    as bytes, or the error code as an int."""
    path = os.environ.get("POLONAISE_ENGINE_ROWS")
    if not path:
        pytest.skip("POLONAISE_ENGINE_ROWS is not set (CTest sets it)")

    def run(text, names, columns):
        columns = [bits(c) for c in columns]
        lines = "".join(" ".join(v.hex() for v in row) + "\n" for row in zip(*columns))
        out = subprocess.run(
            [path, text.encode("latin-1"), names.encode("latin-1")],
            input=lines.encode(), capture_output=True, check=True,
        ).stdout.decode().split()
        return [int(o[1:]) if o.startswith("E") else bytes.fromhex(o) for o in out]

    return run
