#!/usr/bin/env python3
"""The README's examples print what the program prints.

An example is a line `$ COMMAND` of an indented code block of README.md, followed by the lines it
prints (up to the next `$` line or the end of the block). Every block that holds one is named by an
HTML comment on the line before it, which the rendered page does not show:

    <!-- examples: NAME -->                      run, and compared
    <!-- examples: NAME (not run: REASON) -->    skipped, saying why (a recipe for the user's own
                                                 delivery, a loop over many hosts, ...)

so that an example cannot be added without saying whether it runs. Each command runs in bash in a
scratch folder laid out as the source tree is, with `samples/` leading to the project's and
`../shared` to the real documents beside it (so that what an example writes, as a file it names for
its output, lands in the scratch folder, and a later example finds it there), with the build's
pleiades-host first on the PATH and its pleiades-simulate next (--simulator), standard input empty
and its standard error on the same pipe as its standard output (as a terminal shows them). In the
expected lines, a line `...` stands for any lines (none too), and `...` within a line for any text.
A command that names ../shared is skipped, saying so, when the real documents are not there.

It reads README.md alone: the developers' guide (docs/developing.md) and the benchmark's
(bench/README.md) hold no examples, their commands being written without `$`.

With --self-test it checks its own comparison instead: that it takes what matches and refuses what
does not, and that the programs' folders come first on the PATH.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

MARKER = re.compile(r"^<!-- examples: (?P<name>[A-Za-z0-9_-]+)(?: \(not run: (?P<reason>[^)]+)\))? -->$")
ELLIPSIS = "..."


class Example:
    def __init__(self, name, line, command, expected, reason):
        self.name, self.line, self.command, self.expected, self.reason = name, line, command, expected, reason


def read_examples(readme):
    """The examples of the README, in order; raises ValueError for a block of examples without a marker."""
    lines = readme.read_text(encoding="utf-8").splitlines()
    examples, problems = [], []
    k = 0
    while k < len(lines):
        # A code block starts with an indented line after a blank one.
        if not lines[k].startswith("    ") or (k > 0 and lines[k - 1].strip()):
            k += 1
            continue
        start = k
        block = []
        while k < len(lines) and (lines[k].startswith("    ") or lines[k].strip() == ""):
            block.append(lines[k][4:] if lines[k].startswith("    ") else "")
            k += 1
        while block and block[-1] == "":
            block.pop()
        if not any(text.startswith("$ ") for text in block):
            continue
        marker = None
        for back in range(start - 1, max(start - 3, -1), -1):
            marker = MARKER.match(lines[back])
            if marker or lines[back].strip():
                break
        if not marker:
            problems.append(f"README line {start + 1}: a block of examples without an '<!-- examples: NAME -->' line "
                            "before it")
            continue
        current = None
        continued = False
        for offset, text in enumerate(block):
            if continued:  # a command goes on after a line that ends in a backslash, as in a shell
                current.command += "\n" + text
                continued = text.endswith("\\")
            elif text.startswith("$ "):
                current = Example(marker["name"], start + offset + 1, text[2:], [], marker["reason"])
                examples.append(current)
                continued = text.endswith("\\")
            elif current is not None:
                current.expected.append(text)
            else:
                problems.append(f"README line {start + offset + 1}: output before the block's first command")
    if problems:
        raise ValueError("\n".join(problems))
    return examples


def line_matches(pattern, text):
    if ELLIPSIS not in pattern:
        return pattern == text
    return re.fullmatch(".*".join(re.escape(part) for part in pattern.split(ELLIPSIS)), text, re.S) is not None


def matches(expected, actual):
    """True when the printed lines actual match the expected lines, `...` standing for any lines or text."""
    memo = {}

    def from_here(e, a):
        if (e, a) in memo:
            return memo[(e, a)]
        if e == len(expected):
            result = a == len(actual)
        elif expected[e].strip() == ELLIPSIS:
            result = any(from_here(e + 1, b) for b in range(a, len(actual) + 1))
        else:
            result = a < len(actual) and line_matches(expected[e], actual[a]) and from_here(e + 1, a + 1)
        memo[(e, a)] = result
        return result

    return from_here(0, 0)


def scratch_tree(scratch, source, shared):
    """A folder laid out as the source tree is, beside a shared/ that leads to the real documents' folder."""
    work = scratch / "main"
    work.mkdir()
    (work / "samples").symlink_to(source.resolve() / "samples")
    (scratch / "shared").symlink_to(shared.resolve().parent)
    temporary = scratch / "tmp"
    temporary.mkdir(mode=0o700)
    return work, temporary


def run(example, work, temporary, program_folders):
    """What example prints, run in work with program_folders first on the PATH, in their order."""
    environment = {
        "PATH": ":".join([str(folder) for folder in program_folders] + ["/usr/local/bin", "/usr/bin", "/bin"]),
        "HOME": str(temporary),
        "TMPDIR": str(temporary),
        "LC_ALL": "C.UTF-8",
        "PAGER": "",
    }
    done = subprocess.run(["bash", "-c", example.command], cwd=work, env=environment, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return done.stdout.decode("utf-8", "backslashreplace").splitlines()


def self_test():
    cases = [
        (["a", "b"], ["a", "b"], True),
        (["a", "b"], ["a", "c"], False),
        (["a"], ["a", "b"], False),
        (["a", "...", "z"], ["a", "z"], True),
        (["a", "...", "z"], ["a", "b", "c", "z"], True),
        (["a", "...", "z"], ["a", "b", "c"], False),
        (["lon 1 ... rad"], ["lon 1 (2, 3) rad"], True),
        (["lon 1 ... rad"], ["lon 2 (2, 3) rad"], False),
        (["(line 119)"], ["(line 120)"], False),
        (["x.y"], ["xzy"], False),
    ]
    failures = [f"{expected} against {actual}: wanted {wanted}" for expected, actual, wanted in cases
                if matches(expected, actual) != wanted]
    with tempfile.TemporaryDirectory() as folder:
        readme = pathlib.Path(folder) / "README.md"
        readme.write_text("Text.\n\n    $ echo unmarked\n    unmarked\n", encoding="utf-8")
        try:
            read_examples(readme)
            failures.append("a block without its marker was taken")
        except ValueError:
            pass
        readme.write_text("Text.\n\n<!-- examples: two -->\n\n    $ echo a\n    a\n    $ echo b \\\n        c\n    b c\n\n"
                          "<!-- examples: recipe (not run: on the user's machine) -->\n\n    $ false\n",
                          encoding="utf-8")
        found = [(e.name, e.command, e.expected, e.reason) for e in read_examples(readme)]
        if found != [("two", "echo a", ["a"], None), ("two", "echo b \\\n    c", ["b c"], None),
                     ("recipe", "false", [], "on the user's machine")]:
            failures.append(f"the examples read: {found}")
        # The programs' folders come first on the PATH, in their order, and the system's after them.
        root = pathlib.Path(folder)
        for program, name in (("host", "pleiades-host"), ("simulator", "pleiades-simulate"), ("other", "true")):
            (root / program).mkdir()
            (root / program / name).write_text(f"#!/bin/sh\necho {program} $1\n", encoding="utf-8")
            (root / program / name).chmod(0o755)
        (root / "work").mkdir()
        example = Example("path", 1, "pleiades-host a; pleiades-simulate b; true; echo $PATH | cut -d: -f3-", [], None)
        printed = run(example, root / "work", root, [root / "host", root / "simulator"])
        if printed != ["host a", "simulator b", "/usr/local/bin:/usr/bin:/bin"]:
            failures.append(f"the programs on the PATH: {printed}")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", type=pathlib.Path, help="the build's pleiades-host")
    parser.add_argument("--simulator", type=pathlib.Path, help="the build's pleiades-simulate")
    parser.add_argument("--source", type=pathlib.Path, help="the top of the source tree")
    parser.add_argument("--shared", type=pathlib.Path, help="the folder of the real documents (shared/dimap)")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()

    try:
        examples = read_examples(args.source / "README.md")
    except ValueError as problems:
        print(problems)
        return 1
    shared_present = (args.shared / "phr").is_dir() and (args.shared / "pneo").is_dir()
    program_folders = [args.host.resolve().parent] + ([args.simulator.resolve().parent] if args.simulator else [])
    failed = 0
    with tempfile.TemporaryDirectory(prefix="readme-examples-") as folder:
        work, temporary = scratch_tree(pathlib.Path(folder), args.source, args.shared)
        for example in examples:
            where = f"README line {example.line} ({example.name})"
            if example.reason:
                print(f"skipped: {where}: {example.reason}")
                continue
            if "../shared" in example.command and not shared_present:
                print(f"skipped: {where}: it reads the real documents, which are not in {args.shared}")
                continue
            actual = run(example, work, temporary, program_folders)
            if matches(example.expected, actual):
                print(f"ok:      {where}")
                continue
            failed += 1
            print(f"FAIL:    {where}: $ {example.command}\n  expected:")
            print("\n".join(f"    {text}" for text in example.expected))
            print("  printed:")
            print("\n".join(f"    {text}" for text in actual))
    print(f"{len(examples)} examples, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
