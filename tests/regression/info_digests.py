#!/usr/bin/env python3
"""What `pleiades-host info --json` says of each scene, held to what it said when the digests were taken.

For every input (the samples, the real documents beside the project, simulated scenes written by
pleiades-simulate) the members `valid`, `catalog`, `tree` and `genericParameters` of its JSON line are written
out canonically (keys sorted, numbers in their shortest round-trip form, so that a changed bit in
any double changes the text) and hashed with SHA-256. The digests are compared with the file of
expected digests; --update rewrites that file (only when a change of the numbers is intended).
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


def digest(line):
    scene = json.loads(line)
    kept = {member: scene.get(member) for member in MEMBERS}
    text = json.dumps(kept, sort_keys=True, separators=(",", ":"), allow_nan=False)
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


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


def measure(args, work):
    digests = {}
    samples = sorted(pathlib.Path(args.source, "samples").glob("*/*.tif"))
    for sample, line in zip(samples, info(args.host, samples, False)):
        digests["samples/" + sample.parent.name + "/" + sample.name] = digest(line)
    shared = pathlib.Path(args.shared)
    documents = sorted(p for p in shared.glob("*/*") if p.suffix.lower() == ".xml") if shared_present(args) else []
    for document, line in zip(documents, info(args.host, documents, True)):
        digests["shared/" + document.parent.name + "/" + document.name] = digest(line)
    images = []
    for name, options in SIMULATED.items():
        subprocess.run([args.simulator, *options, "--out", str(work), "--name", name], check=True,
                       capture_output=True)
        images.append(work / (name + ".tif"))
    for image, line in zip(images, info(args.host, images, False)):
        digests["simulated/" + image.stem] = digest(line)
    return digests


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--source", required=True, help="the project's folder")
    parser.add_argument("--shared", required=True, help="the folder of real DIMAP documents")
    parser.add_argument("--expected", required=True, type=pathlib.Path)
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="pleiades-digests-") as folder:
        digests = measure(args, pathlib.Path(folder))
    if args.update:
        args.expected.write_text("".join(f"{d}  {name}\n" for name, d in sorted(digests.items())))
        print(f"wrote {len(digests)} digests to {args.expected}")
        return 0
    expected = {}
    for line in args.expected.read_text().splitlines():
        d, name = line.split(maxsplit=1)
        expected[name] = d
    failures = []
    if not shared_present(args):
        # A clone without the real documents checks the rest; their digests wait for the documents.
        print(f"the real DIMAP documents are not in {args.shared} (folders phr/ and pneo/): their digests are not "
              "checked; put the project beside shared/ or set PLEIADES_SHARED_DIMAP and configure again")
        expected = {name: d for name, d in expected.items() if not name.startswith("shared/")}
    for name in sorted(set(expected) | set(digests)):
        if name not in digests:
            failures.append(f"{name}: expected but not measured")
        elif name not in expected:
            failures.append(f"{name}: measured but has no expected digest")
        elif digests[name] != expected[name]:
            failures.append(f"{name}: the JSON of its tree or generic parameters changed")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(digests) - len(failures)} of {len(digests)} scenes as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
