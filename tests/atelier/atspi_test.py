#!/usr/bin/env python3
"""The Atelier read as a screen reader reads it, through AT-SPI.

    atspi_test.py ATELIER            the checks below, on the real window
    atspi_test.py --run PROGRAM ...  PROGRAM in the same setting (a test of its own)

Starts a D-Bus session, a virtual X display (Xvfb) and the accessibility bus
of its own, then the Atelier with settings and history of its own, and reads
it with pyatspi after a calculation, an error and a recall: the three inputs'
text and cursor (and the events that tell of an edit and of a move), the
result, its 21 digits, its fraction and the error, the stack panel's and the
history's cells. Exits with 77 (skipped) when pyatspi, Xvfb, D-Bus or the
accessibility bus is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIPPED)


def has_pyatspi(python):
    return subprocess.run([python, "-c", "import pyatspi"], capture_output=True).returncode == 0


def outside(args):
    """Checks what is needed, then runs this script again inside a session."""
    # Debian's pyatspi is for Debian's own Python.
    python = next((p for p in (sys.executable, "/usr/bin/python3") if os.path.exists(p) and has_pyatspi(p)), None)
    if python is None:
        skip("pyatspi is not installed (Debian: python3-pyatspi)")
    for program, package in (("xvfb-run", "xvfb"), ("Xvfb", "xvfb"), ("dbus-run-session", "dbus-daemon"),
                             ("dbus-send", "dbus-bin"), ("xdotool", "xdotool")):
        if shutil.which(program) is None:
            skip(f"{program} is not installed (Debian: {package})")
    if not any(os.access(launcher, os.X_OK) for launcher in LAUNCHERS):
        skip("at-spi-bus-launcher is not installed (Debian: at-spi2-core)")
    command = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24 -dpi 96",
               python, os.path.abspath(__file__), "--inside"] + args
    return subprocess.run(command).returncode


def start_bus():
    launcher = next(launcher for launcher in LAUNCHERS if os.access(launcher, os.X_OK))
    bus = subprocess.Popen([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        if reply.returncode == 0 and "unix:" in reply.stdout:
            return bus
        time.sleep(0.05)
    bus.kill()
    skip("the accessibility bus did not start")


def environment(home):
    env = dict(os.environ)
    env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8",
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_RUNTIME_DIR=home)
    return env


# --- the checks -------------------------------------------------------------

failures = []


def check(condition, what):
    print(("ok     " if condition else "FAILED ") + what)
    if not condition:
        failures.append(what)
    return condition


def until(value, wanted, what, timeout=60):
    """Waits until value() satisfies wanted (a value or a predicate), then checks it."""
    test = wanted if callable(wanted) else (lambda v: v == wanted)
    deadline = time.monotonic() + timeout
    while True:
        pump()
        try:
            seen = value()
        except Exception as e:  # the object may not be there yet
            seen = e
        if not isinstance(seen, Exception) and test(seen):
            return check(True, what)
        if time.monotonic() > deadline:
            return check(False, f"{what} (seen {seen!r})")
        time.sleep(0.05)


heard = []  # (event type, source's name, detail1, data)


def pump():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def listen(pyatspi):
    def on_event(e):
        try:
            name = e.source.name
        except Exception:
            name = None
        heard.append((e.type, name, e.detail1, e.any_data))
    pyatspi.Registry.registerEventListener(on_event, "object:text-changed", "object:text-caret-moved",
                                           "object:property-change:accessible-description")


def heard_of(kind, source, data=None):
    return any(t.startswith(kind) and n == source and (data is None or d == data) for t, n, _, d in heard)


def find(pyatspi, root, name, editable=False):
    """The object of that name (an editable one: not the caption beside it)."""
    found = pyatspi.findDescendant(
        root, lambda a: a is not None and a.name == name and
        (not editable or a.getState().contains(pyatspi.STATE_EDITABLE)))
    if found is None:
        raise LookupError(name)
    return found


def cells(table_object, column):
    table = table_object.queryTable()
    return [table.getAccessibleAt(r, column).name for r in range(table.nRows)]


def atelier_checks(program, home):
    import pyatspi
    env = environment(home)
    atelier = subprocess.Popen([program], env=env)
    try:
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            return next(a for a in desktop if a is not None and a.name == "polonaise-atelier")
        until(lambda: application().childCount, lambda n: n > 0, "the Atelier is on the accessibility bus")
        app = application()
        listen(pyatspi)

        inputs = {name: find(pyatspi, app, name, editable=True) for name in ("Expression", "Variables", "Valeurs")}
        check(inputs["Expression"].queryText().getText(0, -1) == "6 y 2 + 312 / - 12 +", "the expression's text")
        check(inputs["Variables"].queryText().getText(0, -1) == "x y", "the names' text")
        check(inputs["Valeurs"].queryText().getText(0, -1) == "2 24", "the values' text")
        for name, field in inputs.items():
            text = field.queryText()
            check(text.caretOffset == text.characterCount, f"the cursor of {name} at the end of its text")

        labels = [a for a in pyatspi.findAllDescendants(app, lambda a: a is not None and a.name == "Résultat")]
        result = next((a for a in labels if a.description), None)
        check(result is not None and result.description == "18", "the result of the example")
        digits = find(pyatspi, app, "21 chiffres significatifs")
        fraction = find(pyatspi, app, "Fraction")
        error = find(pyatspi, app, "Erreur")
        stack = find(pyatspi, app, "Pile, jeton par jeton")
        history = find(pyatspi, app, "Historique des calculs")
        check(cells(stack, 0) == "6 y 2 + 312 / - 12 +".split(), "the stack's tokens, one row each")

        # A calculation, typed through the editable text as a screen reader's
        # user may: its text, cursor and outcome, and the events.
        expression = inputs["Expression"]
        heard.clear()
        expression.queryEditableText().setTextContents("3 1")
        expression.queryEditableText().insertText(3, " /", 2)
        until(lambda: expression.queryText().getText(0, -1), "3 1 /", "the expression typed")
        until(lambda: expression.queryText().caretOffset, 5, "the cursor after the text")
        until(lambda: result.description, "0.333333333333333", "the result read")
        until(lambda: digits.description, "0.333333333333333333342", "its 21 digits read")
        until(lambda: fraction.description, "1/3", "its fraction read")
        check(error.description == "", "no error")
        until(lambda: heard_of("object:text-changed:insert", "Expression", " /"), True, "the insertion told")
        until(lambda: heard_of("object:text-caret-moved", "Expression"), True, "the cursor's move told")
        until(lambda: heard_of("object:property-change:accessible-description", "Résultat"), True,
              "the new result told")
        expression.queryText().setCaretOffset(2)
        until(lambda: expression.queryText().caretOffset, 2, "the cursor moved by the screen reader")
        until(lambda: cells(stack, 0), ["3", "1", "/"], "the stack's rows follow")
        until(lambda: cells(stack, 3), lambda c: c[-1] == "0.333333333333333", "the stack's top value")

        def keep():
            """Enter in the expression, the pointer over it: the calculation kept."""
            box = expression.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                            "key", "Return"], env=env, check=False)

        keep()
        until(lambda: cells(history, 1), lambda c: "3 1 /" in c, "the calculation kept in the history")

        # An error, in place.
        expression.queryEditableText().setTextContents("0 1 /")
        until(lambda: error.description, "Domaine : / : x = 0 ! (jeton 3 : /)", "the error read with its place")
        # (An empty description reads as the label's tip.)
        until(lambda: (result.description, digits.description != "0.333333333333333333342",
                       fraction.description != "1/3"), ("", True, True), "no result beside the error")
        until(lambda: heard_of("object:property-change:accessible-description", "Erreur"), True, "the error told")
        keep()
        until(lambda: cells(history, 1), lambda c: "0 1 /" in c, "the error kept in the history")
        until(lambda: cells(history, 4), lambda c: "Domaine : / : x = 0 ! (jeton 3 : /)" in c,
              "the history's row reads the error")

        # A recall, by a double click on the history's row.
        row = cells(history, 1).index("3 1 /")
        cell = history.queryTable().getAccessibleAt(row, 1)
        box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        "click", "--repeat", "2", "--delay", "80", "1"], env=env, check=False)
        until(lambda: expression.queryText().getText(0, -1), "3 1 /", "the calculation recalled")
        until(lambda: result.description, "0.333333333333333", "the recalled result read")
        until(lambda: error.description, "", "the error gone")
        until(lambda: cells(stack, 0), ["3", "1", "/"], "the stack of the recalled calculation")
    finally:
        atelier.terminate()
        atelier.wait(timeout=60)
    return 1 if failures else 0


def inside(args):
    home = tempfile.mkdtemp(prefix="polonaise-atspi-")
    bus = start_bus()
    try:
        if args[0] == "--run":
            return subprocess.run(args[1:], env=environment(home)).returncode
        return atelier_checks(args[0], home)
    finally:
        bus.terminate()
        shutil.rmtree(home, ignore_errors=True)


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    if args[0] == "--inside":
        return inside(args[1:])
    return outside(args)


if __name__ == "__main__":
    sys.exit(main())
