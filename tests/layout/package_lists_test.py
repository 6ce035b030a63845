#!/usr/bin/env python3
"""The two lists of packages.txt hold what the build really finds.

A configure without the tests (what `make run` and `make install` build) is made in a temporary
folder; every file its cache names (what find_package, find_program and pkg_check_modules found, the
compilers and tools) comes from a package of the first list or of what that list brings with it, and
each package of the first list gives the build one of those files (itself or a package it depends on
directly) or says in its comment what needs it, and no package of the second list gives it one. A
configure with the tests finds nothing outside the two lists. The lists are disjoint and every package of them is installed.

Usage: package_lists_test.py --source DIR --cmake CMAKE --generator NAME --build DIR
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

SECTIONS = {"build and run": "run", "test": "test"}


def read_lists(path):
    """{"run": {package: comment}, "test": {...}} of packages.txt."""
    lists = {"run": {}, "test": {}}
    current = None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            body, _, comment = line.partition("#")
            body = body.strip()
            header = re.fullmatch(r"\[(.+)\]", body)
            if header:
                if header.group(1) not in SECTIONS:
                    raise SystemExit(f"{path}:{number}: no list [{header.group(1)}]")
                current = SECTIONS[header.group(1)]
                continue
            if not body:
                continue
            if current is None or not re.fullmatch(r"[a-z0-9][a-z0-9+.-]+", body):
                raise SystemExit(f"{path}:{number}: '{body}' is no package of a list")
            lists[current][body] = comment.strip()
    return lists


def installed_packages():
    """{package: (depends, provides, always)} of the installed packages; depends is a list of
    alternatives (each a list of names), always whether the system has it whatever is listed."""
    form = "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Depends}\t${Pre-Depends}\t${Provides}\n"
    out = subprocess.run(["dpkg-query", "-W", "-f", form], check=True, capture_output=True, text=True).stdout
    packages = {}
    for line in out.splitlines():
        name, status, essential, priority, depends, predepends, provides = line.split("\t")
        if not status.startswith("ii"):
            continue
        alternatives = []
        for group in ",".join(part for part in (depends, predepends) if part).split(","):
            names = [re.sub(r"[\s(:].*", "", choice.strip()) for choice in group.split("|")]
            if any(names):
                alternatives.append([n for n in names if n])
        provided = [re.sub(r"[\s(].*", "", p.strip()) for p in provides.split(",") if p.strip()]
        packages[name] = (alternatives, provided, essential == "yes" or priority == "required")
    return packages


def closure(roots, packages):
    """The packages that roots bring with them, roots included, through Depends and Pre-Depends."""
    providers = {}
    for name, (_, provided, _) in packages.items():
        for virtual in provided:
            providers.setdefault(virtual, set()).add(name)
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for real in {name} | providers.get(name, set()):
            if real in seen or real not in packages:
                continue
            seen.add(real)
            for alternatives in packages[real][0]:
                todo.extend(alternatives)
    return seen


def found_files(cache):
    """{cache entry: [paths]}: the absolute paths a CMakeCache.txt names, with every link on the
    way to the file (an alternative's link belongs to no package, the file it leads to does)."""
    found = {}
    with open(cache, encoding="utf-8") as text:
        for line in text:
            entry = re.match(r"([^#/][^:=]*):(FILEPATH|PATH|INTERNAL|STRING)=(.*)$", line.rstrip("\n"))
            if not entry:
                continue
            for value in entry.group(3).split(";"):
                if not value.startswith("/") or not os.path.exists(value):
                    continue
                chain, path = [], value
                for _ in range(16):
                    chain.append(path)
                    if not os.path.islink(path):
                        break
                    path = os.path.normpath(os.path.join(os.path.dirname(path), os.readlink(path)))
                found.setdefault(entry.group(1), []).extend(chain)
    return found


def owners(paths):
    """{path: set of packages} for the paths a package owns. Under a merged /usr a package may list
    /bin/uname for /usr/bin/uname: both are asked."""
    merged = {}
    for path in set(paths):
        merged[path] = path
        alias = re.sub(r"^/usr/(bin|sbin|lib|lib64)/", r"/\1/", path)
        merged.setdefault(alias, path)
    result = {}
    run = subprocess.run(["dpkg-query", "--search", *sorted(merged)], capture_output=True, text=True)
    for line in run.stdout.splitlines():
        names, _, path = line.partition(": ")
        if "diversion" in names or path not in merged:
            continue
        result.setdefault(merged[path], set()).update(re.sub(r":.*", "", n.strip()) for n in names.split(","))
    return result


def held_to(found, allowed, what, project_folders):
    """Messages for every entry whose files come from no package of allowed."""
    failures, owned = [], owners([p for paths in found.values() for p in paths])
    for entry, paths in sorted(found.items()):
        if any((p + "/").startswith(folder) for p in paths for folder in project_folders):
            continue
        packages = set().union(*(owned.get(p, set()) for p in paths))
        if not packages:
            print(f"note: {entry} ({paths[0]}) comes from no Debian package; not held to the lists")
            continue
        if not packages & allowed:
            failures.append(f"{entry} ({paths[0]}) comes from {', '.join(sorted(packages))}, "
                            f"which {what} does not bring")
    # What the build takes from a package: its files, and the folders it alone holds (a folder such as
    # /usr/include belongs to every package with a file in it, and says nothing of which one is used).
    taken = set()
    for path, names in owned.items():
        if not os.path.isdir(path) or len(names) == 1:
            taken |= names
    return failures, taken


def configured(arguments, source, folder, tests):
    """found_files of a configure of the project in folder with PLEIADES_TESTS=tests, by the default
    compilers, as `make run` and `make test` configure."""
    environment = {k: v for k, v in os.environ.items() if k not in ("CC", "CXX")}
    configure = subprocess.run(
        [arguments.cmake, "-S", source, "-B", folder, "-G", arguments.generator, f"-DPLEIADES_TESTS={tests}"],
        capture_output=True, text=True, env=environment)
    if configure.returncode != 0:
        raise SystemExit(f"the configure with PLEIADES_TESTS={tests} failed:\n{configure.stdout}{configure.stderr}")
    return found_files(os.path.join(folder, "CMakeCache.txt"))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--cmake", "--generator", "--build"):
        parser.add_argument(option, required=True)
    arguments = parser.parse_args()
    source = os.path.realpath(arguments.source)
    lists = read_lists(os.path.join(source, "packages.txt"))
    failures = []
    if not lists["run"] or not lists["test"]:
        failures.append("packages.txt: both lists must hold packages")
    for name in sorted(set(lists["run"]) & set(lists["test"])):
        failures.append(f"{name} is in both lists")
    packages = installed_packages()
    missing = sorted(n for l in lists.values() for n in l if n not in packages)
    if missing:
        raise SystemExit(f"not installed, so not checked: {' '.join(missing)} (scripts/setup run test)")
    always = {name for name, (_, _, given) in packages.items() if given}
    run_closure = closure(set(lists["run"]) | always, packages)
    all_closure = closure(set(lists["run"]) | set(lists["test"]) | always, packages)

    with tempfile.TemporaryDirectory(prefix="pleiades-packages-") as work:
        project = (source + "/", os.path.realpath(work) + "/", os.path.realpath(arguments.build) + "/")
        run_found = configured(arguments, source, os.path.join(work, "run"), "OFF")
        messages, run_owners = held_to(run_found, run_closure, "[build and run]", project)
        failures += messages
        # A fresh configure, not this build's cache, which keeps what configures before this one found.
        all_found = configured(arguments, source, os.path.join(work, "all"), "ON")
        messages, _ = held_to(all_found, all_closure, "either list", project)
        failures += messages

    for name, comment in sorted(lists["run"].items()):
        direct = {n for alternatives in packages[name][0] for n in alternatives}
        if name in run_owners or direct & run_owners or comment:
            continue
        failures.append(f"{name} of [build and run]: a configure without the tests finds nothing of it, and no "
                        f"comment says what running needs it for (a test package goes in [test])")

    for name in sorted(set(lists["test"]) & run_owners):
        failures.append(f"{name} of [test]: a configure without the tests takes a file of it, so building or "
                        f"running needs it: it goes in [build and run]")

    for failure in failures:
        print(f"FAILED: {failure}")
    if failures:
        return 1
    print(f"packages.txt: {len(lists['run'])} packages to build and run, {len(lists['test'])} to test; "
          f"{len(run_found)} files of a configure without the tests and {len(all_found)} of one with them "
          f"come from them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
