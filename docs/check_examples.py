#!/usr/bin/env python3
"""Runs the examples of the README and of docs/*.md and compares what they
print, byte for byte, with what the documents show.

- In a ```sh block, a line "$ COMMAND" that runs a program of the build tree
  (build/app/...) is run by bash in a scratch directory where build/ is the
  build tree, standard output and standard error together; the lines up to
  the next "$ " are what it prints. A line ending with "|" or "\\" goes on
  on the next one.
- A ```python or ```cpp block followed at once by a ```text block is a
  program and what it prints: Python runs with the build tree's module, C++
  is compiled against the library.

Usage: check_examples.py --build DIR [--cxx CXX --include DIR --library LIB
       --libs "..."] [--python PY] FILE.md...
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\n(.*?)^```\n", re.S | re.M)


def blocks(text):
    """(language, body, end offset) of each fenced block, in order."""
    return [(m.group(1), m.group(2), m.start(), m.end()) for m in FENCE.finditer(text)]


def sessions(body):
    """(command, expected output) of each "$ " line of a shell block."""
    lines = body.split("\n")
    out, i = [], 0
    while i < len(lines):
        if not lines[i].startswith("$ "):
            i += 1
            continue
        command = lines[i][2:]
        while command.rstrip().endswith(("|", "\\")) and i + 1 < len(lines):
            i += 1
            command += "\n" + lines[i]
        i += 1
        expected = []
        while i < len(lines) and not lines[i].startswith("$ "):
            expected.append(lines[i])
            i += 1
        while expected and expected[-1] == "":
            expected.pop()
        out.append((command, "".join(e + "\n" for e in expected)))
    return out


def run(command, cwd, env, stdin=None):
    done = subprocess.run(command, cwd=cwd, env=env, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    return done.stdout.decode("utf-8", "replace"), done.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cxx")
    parser.add_argument("--include")
    parser.add_argument("--library")
    parser.add_argument("--libs", default="")
    parser.add_argument("--python")
    # A program of the build tree run through another (an emulator: "qemu-aarch64
    # -L /usr/aarch64-linux-gnu", "node"), its file name with a suffix (".js").
    parser.add_argument("--wrapper", default="")
    parser.add_argument("--suffix", default="")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    failures, checked = [], 0
    with tempfile.TemporaryDirectory() as scratch:
        os.symlink(os.path.abspath(args.build), os.path.join(scratch, "build"))
        env = dict(os.environ, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen")
        env.pop("POLONAISE_NATIVE", None)
        for path in filter(None, args.files):  # an empty argument: an option left out by the build
            text = open(path, encoding="utf-8").read()
            found = blocks(text)
            for k, (language, body, start, end) in enumerate(found):
                line = text.count("\n", 0, start) + 1
                where = f"{os.path.basename(path)}:{line}"
                if language == "sh":
                    for command, expected in sessions(body):
                        program = re.search(r"build/app/\w+/([\w-]+)", command)
                        if not program:
                            continue
                        if not os.path.exists(os.path.join(args.build, program.group(0)[len("build/"):] + args.suffix)):
                            print(f"{where}: {program.group(1)} not built, skipped")
                            continue
                        if args.wrapper or args.suffix:
                            command = re.sub(r"(build/app/\w+/[\w-]+)", lambda m: f"{args.wrapper} {m.group(1)}{args.suffix}".strip(),
                                             command)
                        got, _ = run(["bash", "-c", command], scratch, env)
                        checked += 1
                        if got != expected:
                            failures.append(f"{where}: $ {command}\n--- shown\n{expected}--- printed\n{got}")
                elif language in ("python", "cpp") and k + 1 < len(found):
                    following = found[k + 1]
                    if following[0] != "text" or text[end:following[2]].strip():
                        continue
                    expected = following[1]
                    if language == "python":
                        if not args.python:
                            print(f"{where}: no Python module in this build, skipped")
                            continue
                        got, status = run([args.python, "-"], scratch,
                                          dict(env, PYTHONPATH=os.path.join(os.path.abspath(args.build), "python")),
                                          body.encode())
                    else:
                        if not args.cxx:
                            continue
                        source = os.path.join(scratch, f"example{k}.cpp")
                        with open(source, "w", encoding="utf-8") as f:
                            f.write(body)
                        binary = source[:-4]
                        built, status = run([args.cxx, "-std=c++20", "-Wall", "-Wextra", "-Werror", "-I", args.include,
                                             source, args.library, *args.libs.split(), "-o", binary], scratch, env)
                        if status:
                            failures.append(f"{where}: the example does not compile\n{built}")
                            continue
                        got, status = run([binary], scratch, env)
                    checked += 1
                    if got != expected or status:
                        failures.append(f"{where}: {language} example (exit {status})\n--- shown\n{expected}"
                                        f"--- printed\n{got}")
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{checked} examples run, {len(failures)} differ")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
