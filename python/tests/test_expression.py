import ast
import concurrent.futures
import os
import pathlib
import pickle
import re
import signal
import subprocess
import sys
import threading
import time
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest

import polonaise
from conftest import W2, W3, bits

INITIAL = "6 y 2 + 312 / - 12 +"  # 312/(y + 2) - 6 + 12


@pytest.mark.parametrize(
    "text, code, message, position, token",
    [
        ("1 foo +", 1, "Expression ni fonction, ni variable, ni constante !", 1, "foo"),
        ("+ 1", 2, "Fonction sur pile non initialis\u00e9e !", 0, "+"),
        ("1 exp +", 3, "D\u00e9pilage excessif !", 2, "+"),
        ("1 2", 4, "D\u00e9pilage insuffisant !", None, None),
        ("", 3, "D\u00e9pilage excessif !", None, None),
        ("x 1E6000 +", polonaise.FAULT_OVERFLOW, "D\u00e9bordement en virgule flottante !", 1, "1E6000"),
    ],
)
def test_compile_errors_carry_code_texts_and_token(text, code, message, position, token):
    with pytest.raises(polonaise.CompileError) as caught:
        polonaise.Expression(text, "x")
    e = caught.value
    assert (e.code, e.message, e.position, e.token) == (code, message, position, token)
    assert e.type == ("Processeur" if code > 100 else "Compilation")
    assert isinstance(e, ValueError) and message in str(e)
    again = pickle.loads(pickle.dumps(e))
    assert (type(again), str(again), again.code, again.token) == (type(e), str(e), e.code, e.token)


def test_texts_are_latin1_and_other_characters_are_refused():
    # "\u00b1" is the sign change, a name may hold any Latin-1 letter.
    assert polonaise.evaluate("\u00e9t\u00e9 \u00b1", "\u00e9t\u00e9", {"\u00e9t\u00e9": 2}) == -2
    assert polonaise.evaluate(b"x \xb1", b"x", x=3) == -3
    for text, names, where in [
        ("x \u20ac", "x", "jeton 2 : \u20ac"),
        ("x", "x \u015d", "nom 2 : \u015d"),
        ("x", ["x", "y\u015d"], "nom 2 : y\u015d"),
        ("x \ud800", "x", "jeton 2 : \\xED\\xA0\\x80"),  # a lone surrogate is no character
    ]:
        with pytest.raises(ValueError, match=f"^Encodage : .* \\({re.escape(where)}\\)$"):
            polonaise.Expression(text, names)
    with pytest.raises(ValueError, match="^Encodage : .*Latin-1.*\\(valeur 1 : 1\u20ac\\)$"):
        polonaise.parse("1\u20ac")
    with pytest.raises(OverflowError, match="^Processeur : .* \\(valeur 1 : 1e99999\\)$"):
        polonaise.parse("1e99999")


NUL = "Encodage : octet nul en position "


@pytest.mark.parametrize(
    "call, at, where",
    [
        # The engine would stop reading at the NUL: x 2 * gave 10.
        (lambda: polonaise.evaluate("x 2 *\0 1000 +", "x", x=5), 6, "jeton 3 : *\\x00"),
        (lambda: polonaise.Expression(b"x\0", b"x"), 2, "jeton 1 : x\\x00"),
        (lambda: polonaise.Expression("x", "x\0y"), 2, "nom 1 : x\\x00y"),  # gave the names ('x',)
        (lambda: polonaise.Expression("x", ["x", "y\0"]), 4, "nom 2 : y\\x00"),
        (lambda: polonaise.evaluate("x", "x", x="1\0" "2"), 2, "valeur 1 : 1\\x002"),
        (lambda: polonaise.evaluate("x", "x", x=["1", "\0"]), 1, "valeur 1 : \\x00"),
        (lambda: polonaise.parse(b"7\0"), 2, "valeur 1 : 7\\x00"),
    ],
)
def test_a_nul_byte_is_refused_at_its_token_name_or_value(call, at, where):
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value) == NUL + f"{at} ! ({where})"


def test_messages_are_the_calculators_own_texts():
    # Word for word what the command line and the Atelier show.
    with pytest.raises(polonaise.CompileError) as caught:
        polonaise.Expression("2 1e99999 +")
    assert str(caught.value) == "Processeur : D\u00e9bordement en virgule flottante ! (jeton 2 : 1e99999)"
    with pytest.raises(ValueError) as caught:
        polonaise.Expression("1 x\u20ac +")
    assert str(caught.value) == "Encodage : caract\u00e8re hors Latin-1 \u00ab \u20ac \u00bb ! (jeton 2 : x\u20ac)"
    with pytest.raises(polonaise.EvaluationError) as caught:
        polonaise.evaluate("x 1 /", "x", x=[1, 0])
    assert str(caught.value) == "row 1: Domaine : / : x = 0 ! (jeton 3 : /)"


@pytest.mark.parametrize(
    "dtype, value",
    [
        (np.float16, 0.1),
        (np.float32, 0.1),
        (np.float64, 0.1),
        (np.longdouble, np.longdouble(1) / 3),
        (np.int8, -128),
        (np.int16, -32768),
        (np.int32, 2**31 - 1),
        (np.int64, 2**62 + 1),  # beyond double, exact in 80 bits
        (np.uint8, 255),
        (np.uint16, 65535),
        (np.uint32, 2**32 - 1),
        (np.uint64, 2**64 - 1),
        (np.bool_, True),
        (np.dtype(">f8"), 0.1),
        (np.dtype(">i8"), -(2**62) - 1),
    ],
)
def test_every_real_dtype_is_read_exactly(dtype, value):
    a = np.array([value, 0], dtype=dtype)
    expected = a.astype(np.longdouble)  # exact for all of these
    assert expected[0] == (np.longdouble(int(value)) if isinstance(value, int) else np.longdouble(a[0]))
    result = polonaise.evaluate("x 0 +", "x", x=a)
    assert result.dtype == np.longdouble
    assert bits(result) == bits(expected)


def test_values_that_are_not_real_numbers_are_refused():
    e = polonaise.Expression("x", "x")
    for value in [np.array([1 + 2j]), np.array(["1"]), np.array([None]), np.datetime64("2024-01-01")]:
        with pytest.raises(TypeError, match="real numbers"):
            e.evaluate(x=value)


def test_text_and_big_int_values_are_read_correctly_rounded_not_through_double():
    third = polonaise.evaluate("x", "x", x="0.1")
    assert third == polonaise.parse("0.1") == np.longdouble(1) / 10
    assert third != np.longdouble(0.1)
    # A Python int beyond 64 bits: 2**70 + 1 rounds to 2**70 (64-bit significand).
    assert polonaise.evaluate("x", "x", x=2**70 + 1) == polonaise.parse(str(2**70)) == np.longdouble(2) ** 70


def test_lists_decimals_fractions_and_long_ints_are_read_correctly_rounded():
    third = np.longdouble(1) / 3
    for value, expected in [
        (["0.1", "2"], [polonaise.parse("0.1"), 2]),
        ((Decimal("0.1"), Decimal("-2.5E+3")), [polonaise.parse("0.1"), -2500]),
        ([Fraction(1, 3), Fraction(-1, 10)], [third, -polonaise.parse("0.1")]),
        ([["1", 2], [Fraction(1, 2), 0.1]], [[1, 2], [0.5, np.longdouble(0.1)]]),
        # Ints of thousands of digits (beyond the limit of Python's int to
        # str), ties rounded to an even significand.
        ([10**4400, -(10**4400)], [polonaise.parse("1e4400"), -polonaise.parse("1e4400")]),
        (
            [(2**64 + 1) << 4000, (2**64 + 3) << 4000],
            [np.ldexp(np.longdouble(1), 4064), np.ldexp(np.longdouble(2**63 + 2), 4001)],
        ),
        ([Fraction(1, 10**4940)], [polonaise.parse("1e-4940")]),  # a subnormal
    ]:
        result = polonaise.evaluate("x", "x", x=value)
        assert bits(result) == bits(np.array(expected, dtype=np.longdouble)), value
    assert polonaise.evaluate("x", "x", x=Decimal("0.1")) == polonaise.evaluate("x", "x", x=Fraction(1, 10))
    assert polonaise.evaluate("x", "x", x=Fraction(1, 3)) == third
    # A NaN or an infinite Decimal is a value the engine cannot hold, like a float's.
    _, codes = polonaise.evaluate("x", "x", x=[Decimal("NaN"), Decimal("-Infinity"), Decimal(1)], errors="codes")
    assert list(codes) == [5, 5, 0]
    for value, error in [(["1", None], TypeError), (["1", "abc"], ValueError)]:
        with pytest.raises(error):
            polonaise.evaluate("x", "x", x=value)


@pytest.mark.parametrize(
    "value",
    ["1e5000", "-1E+5000", Decimal("1E+5000"), 10**5000, Fraction(-(10**5000), 3)],
    ids=["text", "negative text", "Decimal", "int", "Fraction"],
)
def test_a_value_beyond_the_range_fails_its_row_in_every_mode(value):
    e = polonaise.Expression("y x +", "x y")
    x = [value, "1", 2]
    values, codes = e.evaluate(x=x, y=[[1], [2]], errors="codes")
    assert (codes == [[polonaise.FAULT_OVERFLOW, 0, 0]] * 2).all()
    assert np.isnan(values[:, 0]).all() and (values[:, 1:] == [[2, 3], [3, 4]]).all()
    nan = e.evaluate(x=x, y=1, errors="nan")
    assert np.isnan(nan[0]) and list(nan[1:]) == [2, 3]
    with pytest.raises(polonaise.EvaluationError) as caught:
        e.evaluate(x=x, y=1)
    err = caught.value
    assert (err.row, err.code, err.variable, err.position) == (0, polonaise.FAULT_OVERFLOW, "x", None)
    assert str(err) == "row 0: Processeur : D\u00e9bordement en virgule flottante ! (variable x)"
    # An earlier row that fails in the engine is the one raised.
    with pytest.raises(polonaise.EvaluationError) as caught:
        polonaise.evaluate("x 1 /", "x", x=["0", value])
    assert (caught.value.row, caught.value.code) == (0, 18)


def test_results_are_80_bit_not_rounded_through_double():
    r = polonaise.evaluate("3 x /", "x", x=np.array([1, 2], dtype=np.int64))
    assert bits(r) == bits(np.array([1, 2], dtype=np.longdouble) / 3)
    assert r[0] != np.longdouble(float(r[0]))
    big = polonaise.evaluate("1 x -", "x", x=np.int64(2**53 + 1))  # x - 1
    assert big == np.longdouble(2**53) and float(2**53 + 1) - 1 != 2**53


def test_broadcasting_shapes_and_strides():
    e = polonaise.Expression("x y *", "x y")
    x = np.arange(3, dtype=np.int32).reshape(3, 1)
    y = np.linspace(0, 1, 8)[::2]  # strided
    r = e.evaluate(x=x, y=y)
    assert r.shape == (3, 4) and bits(r) == bits(x.astype(np.longdouble) * y.astype(np.longdouble))
    t = np.arange(12.0).reshape(3, 4).T  # not C-contiguous
    assert bits(e.evaluate(t, 2)) == bits(t.astype(np.longdouble) * 2)
    scalar = e.evaluate(x=2, y=3)
    assert isinstance(scalar, np.longdouble) and scalar == 6
    empty = e.evaluate(x=np.zeros((0, 5)), y=1)
    assert empty.shape == (0, 5) and empty.dtype == np.longdouble
    with pytest.raises(ValueError):
        e.evaluate(x=np.zeros(3), y=np.zeros(4))


def test_an_expression_without_variables_gives_one_value():
    assert polonaise.evaluate("2 3 ^") == 9
    values, codes = polonaise.evaluate("0 1 /", errors="codes")
    assert np.isnan(values) and codes == 18


def test_values_by_name_mapping_or_position():
    e = polonaise.Expression(INITIAL, ["x", "y"])
    x, y = np.array([1.0, 2.0]), np.array([24.0, 10.0])
    expected = bits(e.evaluate(x=x, y=y))
    assert bits(e.evaluate({"x": x, "y": y})) == expected
    assert bits(e.evaluate(x, y)) == expected
    assert bits(e(x, y)) == expected
    # Names that are not Python identifiers, or that clash with the options.
    assert polonaise.evaluate("errors x'' +", "errors x''", {"errors": 1, "x''": 2}) == 3
    for args, kwargs, match in [
        ((x,), {}, "expected 2 values"),
        ((), {"x": x}, "missing values for y"),
        ((), {"x": x, "y": y, "z": 1}, "no variable named 'z'"),
        ((x,), {"y": y}, "not both"),
    ]:
        with pytest.raises(TypeError, match=match):
            e.evaluate(*args, **kwargs)
    with pytest.raises(ValueError, match="errors must be"):
        e.evaluate(x, y, errors="ignore")
    with pytest.raises(ValueError, match="threads must be"):
        e.evaluate(x, y, threads=0)
    with pytest.raises(ValueError, match="without blanks"):
        polonaise.Expression("x", ["x y"])


def test_a_table_of_columns_gives_each_variable_its_column_by_name():
    import pandas as pd

    e = polonaise.Expression(INITIAL, "x y")
    x, y = np.array([1.0, 2.0, 0.5]), np.array([24.0, 10.0, -2.0])
    expected_values, expected_codes = e.evaluate(x=x, y=y, errors="codes")
    frame = pd.DataFrame({"note": ["a", "b", "c"], "y": y, "x": x})  # other columns, any order
    structured = np.array(list(zip(y, x)), dtype=[("y", "f8"), ("x", "f8")])
    for table in [frame, structured, frame.to_records(index=False)]:
        values, codes = e.evaluate(table, errors="codes")
        assert bits(values) == bits(expected_values) and (codes == expected_codes).all()
    with pytest.raises(polonaise.EvaluationError) as caught:
        e.evaluate(frame)
    assert caught.value.row == 2
    for table, error, match in [
        (frame[["x", "note"]], TypeError, r"missing values for y \(the table's columns: x, note\)"),
        (pd.DataFrame([[1, 2, 3]], columns=["x", "y", "x"]), ValueError, "2 columns named 'x'"),
        (frame[["x", "y"]].astype(str), TypeError, "must be real numbers"),
    ]:
        with pytest.raises(error, match=match):
            e.evaluate(table)


def test_columns_match_names_in_any_case_or_as_bound():
    import pandas as pd

    e = polonaise.Expression("x \u00e9t\u00e9 -", "x \u00e9t\u00e9")  # \u00e9t\u00e9 - x
    frame = pd.DataFrame({"X": [1.0, 2.0], "\u00c9T\u00c9": [10, 20], "speed": [5, 7], "x ": [0, 0]})
    assert list(e.evaluate(frame)) == [9, 18]
    assert list(e.evaluate(frame, columns={"X": "speed"})) == [5, 13]  # a name in any case, any column
    assert list(polonaise.evaluate("x y -", "x y", frame, columns={"y": "speed", "x": "X"})) == [4, 5]
    structured = np.array([(1.0, 4.0)], dtype=[("X", "f8"), ("\u00e9T\u00e9", "f8")])
    assert list(e.evaluate(structured)) == [3]
    # A column of exactly the name wins over one in another case.
    assert list(e.evaluate(frame.assign(x=[3, 3]))) == [7, 17]
    for table, columns, error, match in [
        (pd.DataFrame([[1, 2, 3]], columns=["X", "\u00e9t\u00e9", "X"]), None, ValueError, "2 columns named 'x'"),
        (frame, {"z": "speed"}, TypeError, "no variable named 'z'"),
        (frame, {"x": "nowhere"}, KeyError, "no column 'nowhere'"),
        (frame, ["speed"], TypeError, "columns must map names"),
    ]:
        with pytest.raises(error, match=match):
            e.evaluate(table, columns=columns)
    with pytest.raises(TypeError, match="goes with a table"):
        e.evaluate(1, 2, columns={"x": "X"})


def test_masked_values_give_masked_results_and_are_never_computed():
    import pandas as pd

    e = polonaise.Expression("y x / ln", "x y")  # ln(x/y): fails where x/y <= 0
    x = np.ma.masked_array([1.0, 0.0, 2.0, -1.0, 4.0], mask=[0, 1, 0, 1, 0])
    y = np.array([[1.0, 1.0, 2.0, 1.0, 4.0], [1.0, 1.0, -2.0, 1.0, 4.0]])
    values, codes = e.evaluate(x=x, y=y, errors="codes")
    mask = np.broadcast_to(x.mask, y.shape)
    assert isinstance(values, np.ma.MaskedArray) and isinstance(codes, np.ma.MaskedArray)
    assert (values.mask == mask).all() and (codes.mask == mask).all()
    assert (codes[~mask] == [0, 0, 0, 0, 17, 0]).all()  # the masked x = 0 and x = -1 never failed
    assert (values[~mask].filled(0)[[0, 1, 2, 3, 5]] == 0).all()
    assert values.dtype == np.longdouble and codes.dtype == np.int32
    # The first failing row is counted among all rows, masked ones included.
    with pytest.raises(polonaise.EvaluationError) as caught:
        e.evaluate(x=x, y=y)
    assert (caught.value.row, caught.value.index) == (7, (1, 2))
    nan = e.evaluate(x=x, y=y, errors="nan")
    assert (nan.mask == mask).all() and np.isnan(nan[1, 2]) and nan[0, 0] == 0
    # A mask on either side; every row masked; a masked scalar.
    y_masked = np.ma.masked_array([1.0, 1.0, 2.0, 1.0, 4.0], mask=[1, 0, 0, 0, 0])
    assert (e.evaluate(x=x.data + 2, y=y_masked).mask == [1, 0, 0, 0, 0]).all()
    assert e.evaluate(x=np.ma.masked_all(3), y=1).mask.all()
    assert e.evaluate(x=np.ma.masked, y=1) is np.ma.masked
    # pandas columns of nullable dtypes: missing values are masked.
    frame = pd.DataFrame({"x": pd.array([1, None, 2], dtype="Int64"), "y": pd.array([1.0, 5.0, None], dtype="Float64")})
    result = e.evaluate(frame)
    assert (result.mask == [False, True, True]).all() and result[0] == 0


# Runs an evaluation of about ten minutes, interrupted by its parent.
INTERRUPTED = r"""
import signal, sys
import numpy as np
import polonaise

signal.signal(signal.SIGINT, signal.default_int_handler)  # even when started with SIGINT ignored
e = polonaise.Expression("x " + "x + " * 100_000, "x")  # a row takes about a quarter of a millisecond


class Values:
    def __array__(self, dtype=None):  # read by evaluate just before the rows run
        print("running", flush=True)
        return np.zeros(2_000_000)


try:
    e.evaluate(x=Values(), threads=int(sys.argv[1]))
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
print(e.evaluate(x=[1, 2], threads=int(sys.argv[1])))
"""


@pytest.mark.parametrize("threads", [1, 2])
def test_ctrl_c_stops_a_long_evaluation_within_its_batches(threads):
    child = subprocess.Popen(
        [sys.executable, "-c", INTERRUPTED, str(threads)], stdout=subprocess.PIPE, text=True
    )
    try:
        assert child.stdout.readline() == "running\n"
        time.sleep(1)  # into the rows
        child.send_signal(signal.SIGINT)
        # Without the interruption the rows would run for many minutes.
        out, _ = child.communicate(timeout=120)
    finally:
        child.kill()
    assert out == "interrupted\n[100001. 200002.]\n" and child.returncode == 0


# x 1 / (1/x) fails for x = 0 (engine code 18); x*x overflows the extended range for
# x = 1E3000 (processor fault); NaN and infinity are not values the engine reads.
FAILING = [
    ("x 1 /", 0.0, 18, "/ : x = 0 !", "Domaine", 2, "/", None),
    (
        "x x *",
        np.longdouble("1E3000"),
        polonaise.FAULT_OVERFLOW,
        "D\u00e9bordement en virgule flottante !",
        "Processeur",
        2,
        "*",
        None,
    ),
    ("x ln", -1.0, 17, "Ln : x <= 0 !", "Domaine", 1, "ln", None),
    ("x sin", 1e30, 10, "Sin : x trop \u00e9l\u00e9v\u00e9 !", "Pr\u00e9cision", 1, "sin", None),
    ("x 1 +", np.nan, 5, "Repr\u00e9sentation ASCII corrompue pour une variable !", "Convertion", None, None, "x"),
    ("x 1 +", -np.inf, 5, "Repr\u00e9sentation ASCII corrompue pour une variable !", "Convertion", None, None, "x"),
]


@pytest.mark.parametrize("text, bad, code, message, type_, position, token, variable", FAILING)
def test_row_errors_in_every_mode(text, bad, code, message, type_, position, token, variable):
    e = polonaise.Expression(text, "x")
    x = np.array([[2, 2, 2], [2, bad, 2], [bad, 2, 2]], dtype=np.longdouble)
    good = e.evaluate(x=2)

    with pytest.raises(polonaise.EvaluationError) as caught:
        e.evaluate(x=x)
    err = caught.value
    assert (err.row, err.index, err.code, err.message, err.type) == (4, (1, 1), code, message, type_)
    assert (err.position, err.token, err.variable) == (position, token, variable)
    assert str(err).startswith("row 4 (1, 1): ") and message in str(err)
    again = pickle.loads(pickle.dumps(err))
    assert (str(again), again.index, again.variable) == (str(err), err.index, err.variable)

    failed = np.array([[0, 0, 0], [0, 1, 0], [1, 0, 0]], dtype=bool)
    values = e.evaluate(x=x, errors="nan")
    assert np.isnan(values[failed]).all() and (values[~failed] == good).all()
    values, codes = e.evaluate(x=x, errors="codes")
    assert codes.dtype == np.int32 and (codes == np.where(failed, code, 0)).all()
    assert np.isnan(values[failed]).all() and (values[~failed] == good).all()
    assert polonaise.error_text(code) == (message, type_)


def test_failures_around_the_engines_batches_give_what_each_row_gives_alone():
    # Rows are run a few hundred at a time: failures of every kind at and
    # around those edges, each row compared with the row evaluated alone.
    e = polonaise.Expression("y x / ln x x * +", "x y")
    n = 1_100
    x = np.full(n, 2.0, dtype=np.longdouble)
    y = np.linspace(1, 3, n).astype(np.longdouble)
    for r in (0, 254, 255, 256, 257, 511, 512, 513, 1_099):
        x[r] = [0.0, np.longdouble("1E3000"), np.nan, -1.0][r % 4]  # division by zero, overflow, NaN, ln < 0
    x[600:610] = 0.0  # a run of failures
    values, codes = e.evaluate(x=x, y=y, errors="codes")
    for r in range(n):
        alone, code = e.evaluate(x=x[r], y=y[r], errors="codes")
        assert code == codes[r], r
        assert bits(np.atleast_1d(values[r])) == bits(np.atleast_1d(alone)), r
    assert (codes != 0).sum() == 19
    with pytest.raises(polonaise.EvaluationError) as caught:
        e.evaluate(x=x[1:], y=y[1:])
    assert caught.value.row == 253


def test_threads_give_identical_results_and_the_first_failing_row():
    rng = np.random.default_rng(7)
    x = rng.uniform(-3, 3, 100_003).astype(np.longdouble)
    y = rng.uniform(-5, 40, 100_003)  # ln(y + 3) fails below -3
    e = polonaise.Expression(W2, "x y")
    one_values, one_codes = e.evaluate(x=x, y=y, errors="codes", threads=1)
    assert 0 < (one_codes != 0).sum() < len(x)
    for threads in (2, 3, 8):
        values, codes = e.evaluate(x=x, y=y, errors="codes", threads=threads)
        assert bits(values) == bits(one_values) and (codes == one_codes).all()
    # One expression used from several Python threads at once: each run takes
    # an engine of its own.
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        runs = [pool.submit(e.evaluate, x=x, y=y, errors="codes", threads=2) for _ in range(6)]
        for run in runs:
            values, codes = run.result()
            assert bits(values) == bits(one_values) and (codes == one_codes).all()
    # The first failure is reported even when a later part fails first.
    y = np.full(100_000, 1.0)
    y[[9_000, 71_000, 95_000]] = -10
    for threads in (1, 4):
        with pytest.raises(polonaise.EvaluationError) as caught:
            e.evaluate(x=0.5, y=y, threads=threads)
        assert caught.value.row == 9_000


def test_the_gil_is_released_while_rows_run():
    # With a long switch interval the GIL changes hands only when a thread
    # gives it up: the waiting main thread runs during the evaluation only if
    # the evaluation releases it.
    e = polonaise.Expression(W3, "x y")
    x = np.linspace(0, 1, 20_000)
    ready, state = threading.Event(), {"done": False}

    def work():
        ready.set()
        e.evaluate(x=x, y=x, threads=1)
        state["done"] = True

    interval = sys.getswitchinterval()
    sys.setswitchinterval(30)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        ready.wait()
        ran_during_evaluation = not state["done"]
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert ran_during_evaluation


def test_expressions_pickle_as_text_and_names():
    for e in [polonaise.Expression(W2, "x y"), polonaise.Expression(b"x \xb1", ["x"])]:
        again = pickle.loads(pickle.dumps(e))
        assert (again.text, again.names) == (e.text, e.names)
        args = np.linspace(1, 2, 5), np.linspace(3, 4, 5)
        args = args[: len(e.names)]
        assert bits(again.evaluate(*args)) == bits(e.evaluate(*args))


def test_the_extended_language_on_request_names_winning_over_its_words():
    # Off by default: "racine" is no keyword, no name, no number.
    with pytest.raises(polonaise.CompileError) as caught:
        polonaise.Expression("x racine", "x")
    assert (caught.value.code, caught.value.token) == (1, "racine")
    e = polonaise.Expression("x racine pi *", "x", extended=True)
    assert e.extended and repr(e) == "Expression('x racine pi *', 'x', extended=True)"
    x = np.array([0, 1, 4, 2.25])
    pi = polonaise.parse("3.14159265358979323846")  # rounded to the extended real nearest to pi
    assert bits(e.evaluate(x=x)) == bits(np.sqrt(x.astype(np.longdouble)) * pi)
    # A declared name wins: e and min are variables here, max is the word.
    assert polonaise.evaluate("e min - 1 2 max +", "e min", 10, 3, extended=True) == -5
    # Stack words and the choice, over arrays.
    clipped = polonaise.evaluate("0 x 0 x > si x dup * +", "x", x=[-2, 3], extended=True)
    assert list(clipped) == [4, 12]
    # The pickled expression keeps its language.
    again = pickle.loads(pickle.dumps(e))
    assert again.extended and bits(again.evaluate(x=x)) == bits(e.evaluate(x=x))
    assert not pickle.loads(pickle.dumps(polonaise.Expression("x", "x"))).extended


@pytest.mark.parametrize(
    "text, code, message",
    [
        ("x racine", 25, "Racine : x < 0 !"),
        ("x log", 26, "Log : x <= 0 !"),
        ("x log2", 27, "Log2 : x <= 0 !"),
        ("x inv", 28, "Inv : x = 0 !"),
        ("x 1 mod", 29, "Mod : x = 0 !"),
    ],
)
def test_the_extended_words_errors_in_every_mode(text, code, message):
    e = polonaise.Expression(text, "x", extended=True)
    x = np.array([4.0, 0.0 if code != 25 else -1.0, 16.0])
    values, codes = e.evaluate(x=x, errors="codes")
    assert list(codes) == [0, code, 0] and np.isnan(values[1])
    with pytest.raises(polonaise.EvaluationError) as caught:
        e.evaluate(x=x)
    assert (caught.value.row, caught.value.code, caught.value.message, caught.value.type) == (1, code, message, "Domaine")
    assert polonaise.error_text(code) == (message, "Domaine")


@pytest.mark.parametrize("text", [INITIAL, W2, W3, "x y ^ x ! +", "x y /^ x ahtan -"])
def test_values_match_the_engine_bit_for_bit(engine_rows, text):
    rng = np.random.default_rng(3)
    x = rng.uniform(-4, 4, 2000).astype(np.longdouble) / 3  # values no double holds
    y = rng.uniform(-8, 30, 2000).astype(np.longdouble) / 7
    values, codes = polonaise.evaluate(text, "x y", x=x, y=y, errors="codes", threads=2)
    expected = engine_rows(text, "x y", [x, y])
    got = [int(c) if c else b for b, c in zip(bits(values), codes)]
    assert got == expected


@pytest.mark.parametrize(
    "value, text",
    [
        (18, "18"),
        (-2.5, "-2.5"),
        (np.longdouble(1) / 3, "0.333333333333333"),
        (1e20, "1E20"),
        (1e-5, "1E-5"),
        (np.uint64(123456789012345678), "1.23456789012346E17"),
    ],
)
def test_format_gives_the_calculator_text(value, text):
    assert polonaise.format(value) == text


def test_format_with_digits_reads_back_the_same_value():
    third = np.longdouble(1) / 3
    assert polonaise.format(third, digits=21) == "0.333333333333333333342"
    assert polonaise.parse(polonaise.format(third, digits=21)) == third
    assert polonaise.format(np.longdouble(2) / 3, digits=3) == "0.667"
    assert (polonaise.format(1e20, digits=21), polonaise.format(1e20)) == ("100000000000000000000", "1E20")
    for digits in [0, 22, -1, 2.5, True, "3"]:
        with pytest.raises(ValueError, match="digits must be"):
            polonaise.format(third, digits=digits)


@pytest.mark.parametrize("code", [0, -1, 30, 100, 104, 999, 2.5, True])
def test_error_text_refuses_a_code_no_error_has(code):
    with pytest.raises(ValueError, match="no error has the code"):
        polonaise.error_text(code)


def test_parse_is_correctly_rounded_and_refuses_what_is_not_a_number():
    assert polonaise.parse("0.1") == np.longdouble(1) / 10 != np.longdouble(0.1)
    assert polonaise.parse(" 1E-4960") == 0  # below the smallest subnormal
    assert polonaise.parse("1.18973149535723176502E4932") > np.finfo(np.float64).max
    with pytest.raises(ValueError, match="character 4"):
        polonaise.parse("1.2.3")
    with pytest.raises(ValueError, match="character 2"):
        polonaise.parse("1,5")
    with pytest.raises(OverflowError):
        polonaise.parse("1E5000")
    with pytest.raises(TypeError):
        polonaise.format([1, 2])


def test_the_stubs_of_the_extension_name_what_it_holds():
    from polonaise import _polonaise

    stub = ast.parse((pathlib.Path(polonaise.__file__).parent / "_polonaise.pyi").read_text())
    declared = {n.name for n in stub.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    declared |= {n.target.id for n in stub.body if isinstance(n, ast.AnnAssign)}
    assert declared == {n for n in dir(_polonaise) if not n.startswith("_")}
    program = next(n for n in stub.body if isinstance(n, ast.ClassDef) and n.name == "Program")
    members = {n.name for n in program.body if isinstance(n, ast.FunctionDef) and not n.name.startswith("_")}
    assert members == {n for n in dir(_polonaise.Program) if not n.startswith("_")}


def test_the_version_is_the_one_built():
    version = os.environ.get("POLONAISE_VERSION")
    if not version:
        pytest.skip("POLONAISE_VERSION is not set (CTest sets it)")
    assert polonaise.__version__ == version
