#!/usr/bin/env python3
"""What `pleiades-host info --json` says of each scene, held to what it said when the expected outputs were written.

For every input the members `valid`, `catalog`, `tree` and `genericParameters` of its JSON line are compared with
what is expected of it:

- the scenes the project makes itself (the samples, and simulated scenes written by pleiades-simulate)
  against expected/<name>.json, pretty JSON committed beside this script; a difference is printed as
  the JSON pointer of each member that changed, with the expected and the measured value;
- the real documents beside the project, which may not be copied into it, against a SHA-256 digest in
  info_digests.txt of their members written out canonically.

Both compare the canonical text (keys sorted, numbers in their shortest round-trip form), so a changed
bit in any double, 1 become 1.0 or 0.0 become -0.0 is a difference. --update rewrites the expected
files and digests (only when a change of the output is intended; say why in the commit).
"""
import argparse
import hashlib
import json
import pathlib
import subprocess
import sys
import tempfile

MEMBERS = ("valid", "catalog", "tree", "genericParameters")
# Simulated scenes: name -> pleiades-simulate options.
SIMULATED = {
    "sim_phr": ["--sensor", "phr"],
    "sim_pneo_q100": ["--sensor", "pneo", "--quaternions", "100"],
    "sim_pneo_q1000": ["--sensor", "pneo", "--quaternions", "1000"],
    "sim_pneo_q10000": ["--sensor", "pneo", "--quaternions", "10000"],
}
# How many changed members a scene lists before it only counts the rest.
SHOWN_CHANGES = 20


def kept(line):
    scene = json.loads(line)
    return {member: scene.get(member) for member in MEMBERS}


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), allow_nan=False)


def digest(value):
    return hashlib.sha256(canonical(value).encode("utf-8")).hexdigest()


def pretty(value, indent=""):
    """JSON with keys sorted, a member a line, and an object or array of plain values on one line (a
    quaternion, a vertex), so that a refresh shows as a readable diff."""
    if isinstance(value, dict):
        items = [(json.dumps(k), v) for k, v in sorted(value.items())]
        if not items:
            return "{}"
        if all(not isinstance(v, (dict, list)) for _, v in items):
            return "{" + ", ".join(f"{k}: {canonical(v)}" for k, v in items) + "}"
        inner = indent + "  "
        return "{\n" + ",\n".join(f"{inner}{k}: {pretty(v, inner)}" for k, v in items) + "\n" + indent + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if all(not isinstance(v, (dict, list)) for v in value):
            return "[" + ", ".join(canonical(v) for v in value) + "]"
        inner = indent + "  "
        return "[\n" + ",\n".join(inner + pretty(v, inner) for v in value) + "\n" + indent + "]"
    return canonical(value)


def pointer_part(key):
    return str(key).replace("~", "~0").replace("/", "~1")


def changes(expected, measured, pointer=""):
    """(pointer, expected, measured) for each member that differs; a member only one side has shows the
    other side as 'absent'."""
    if isinstance(expected, dict) and isinstance(measured, dict):
        for key in sorted(set(expected) | set(measured)):
            where = pointer + "/" + pointer_part(key)
            if key not in measured:
                yield where, canonical(expected[key]), "absent"
            elif key not in expected:
                yield where, "absent", canonical(measured[key])
            else:
                yield from changes(expected[key], measured[key], where)
    elif isinstance(expected, list) and isinstance(measured, list):
        if len(expected) != len(measured):
            yield pointer + " (length)", str(len(expected)), str(len(measured))
        for index, (before, after) in enumerate(zip(expected, measured)):
            yield from changes(before, after, f"{pointer}/{index}")
    elif canonical(expected) != canonical(measured):
        yield pointer or "/", canonical(expected), canonical(measured)


def info(host, operands, dimap):
    command = [host, "info", "--json"] + (["--dimap"] if dimap else []) + [str(o) for o in operands]
    run = subprocess.run(command, capture_output=True, text=True)
    lines = run.stdout.splitlines()
    if len(lines) != len(operands):
        sys.exit(f"{' '.join(command)}: {len(lines)} lines for {len(operands)} scenes\n{run.stderr}")
    return lines


def shared_present(args):
    shared = pathlib.Path(args.shared)
    return (shared / "phr").is_dir() and (shared / "pneo").is_dir()


def measure_own(args, work):
    """name -> kept members, for the samples and the simulated scenes."""
    scenes = {}
    samples = sorted(pathlib.Path(args.source, "samples").glob("*/*.tif"))
    for sample, line in zip(samples, info(args.host, samples, False)):
        scenes["samples/" + sample.parent.name + "/" + sample.name] = kept(line)
    images = []
    for name, options in SIMULATED.items():
        subprocess.run([args.simulator, *options, "--out", str(work), "--name", name], check=True,
                       capture_output=True)
        images.append(work / (name + ".tif"))
    for image, line in zip(images, info(args.host, images, False)):
        scenes["simulated/" + image.stem] = kept(line)
    return scenes


def measure_shared(args):
    """name -> digest, for the real documents (none when they are not there)."""
    if not shared_present(args):
        return {}
    documents = sorted(p for p in pathlib.Path(args.shared).glob("*/*") if p.suffix.lower() == ".xml")
    return {"shared/" + document.parent.name + "/" + document.name: digest(kept(line))
            for document, line in zip(documents, info(args.host, documents, True))}


def expected_file(args, name):
    # samples/phr/X.tif -> expected/samples/phr/X.json
    return args.expected / pathlib.Path(name).with_suffix(".json")


def read_digests(path):
    digests = {}
    for line in path.read_text().splitlines():
        d, name = line.split(maxsplit=1)
        digests[name] = d
    return digests


def update(args, own, shared):
    for old in args.expected.rglob("*.json"):
        old.unlink()
    for name, value in own.items():
        path = expected_file(args, name)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(pretty(value) + "\n")
    if shared:
        args.digests.write_text("".join(f"{d}  {name}\n" for name, d in sorted(shared.items())))
    else:
        print(f"the real DIMAP documents are not in {args.shared}: their digests are left as they are")
    print(f"wrote {len(own)} expected outputs under {args.expected} and {len(shared)} digests to {args.digests}")
    return 0


def compare_own(args, own):
    failures = []
    written = {str(p.relative_to(args.expected).with_suffix("")) for p in args.expected.rglob("*.json")}
    measured = {str(pathlib.Path(name).with_suffix("")): name for name in own}
    for stem in sorted(written - set(measured)):
        failures.append(f"{stem}: expected ({args.expected / stem}.json) but not measured")
    for stem, name in sorted(measured.items()):
        path = expected_file(args, name)
        if not path.exists():
            failures.append(f"{name}: measured but has no expected output ({path})")
            continue
        expected = json.loads(path.read_text())
        if canonical(expected) == canonical(own[name]):
            continue
        found = list(changes(expected, own[name]))
        lines = [f"{name}: {len(found)} member(s) differ from {path}"]
        lines += [f"  {where}: expected {before}, now {after}" for where, before, after in found[:SHOWN_CHANGES]]
        if len(found) > SHOWN_CHANGES:
            lines.append(f"  ... and {len(found) - SHOWN_CHANGES} more")
        failures.append("\n".join(lines))
    return failures


def compare_shared(args, shared):
    expected = read_digests(args.digests)
    if not shared_present(args):
        # A clone without the real documents checks the rest; their digests wait for the documents.
        print(f"the real DIMAP documents are not in {args.shared} (folders phr/ and pneo/): their digests are not "
              "checked; put the project beside shared/ or set PLEIADES_SHARED_DIMAP and configure again")
        return []
    failures = []
    for name in sorted(set(expected) | set(shared)):
        if name not in shared:
            failures.append(f"{name}: expected but not measured")
        elif name not in expected:
            failures.append(f"{name}: measured but has no expected digest")
        elif shared[name] != expected[name]:
            failures.append(f"{name}: the JSON of its tree or generic parameters changed (a real document: only "
                            "its digest is kept; run info --json --dimap on it to see the output)")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--source", required=True, help="the project's folder")
    parser.add_argument("--shared", required=True, help="the folder of real DIMAP documents")
    parser.add_argument("--expected", required=True, type=pathlib.Path, help="the folder of expected outputs")
    parser.add_argument("--digests", required=True, type=pathlib.Path, help="the digests of the real documents")
    parser.add_argument("--update", action="store_true", help="rewrite the expected outputs and digests")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="pleiades-regression-") as folder:
        own = measure_own(args, pathlib.Path(folder))
    shared = measure_shared(args)
    if args.update:
        return update(args, own, shared)
    failures = compare_own(args, own) + compare_shared(args, shared)
    for failure in failures:
        print(failure, file=sys.stderr)
    total = len(own) + len(shared)
    print(f"{total - len(failures)} of {total} scenes as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
