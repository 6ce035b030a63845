#!/usr/bin/env python3
"""What `pleiades-host refine --json` prints and `--output` writes holds to host/program/refinement.schema.json.

Control points made from the samples' truth (shifted by a few pixels, one of them a blunder, one outside
the image), fitted as a shift and as an affine correction, with check points held out or from a file of
their own, and the measured points of the real scenes beside the project when they are there, are
validated against the schema, which names every member and lets no other through. An object with a
member the schema does not know, or without one it requires, must fail, so that the schema cannot pass
by accepting anything.
"""
import copy
import csv
import json
import pathlib
import subprocess
import sys
import tempfile

import schema_checks


def refine(host, arguments):
    run = subprocess.run([host, "refine", *arguments, "--json"], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"pleiades-host refine {' '.join(arguments)} ended with {run.returncode}\n{run.stderr}")
    return json.loads(run.stdout)


def main():
    args = schema_checks.arguments(__doc__)
    validator = schema_checks.validator(args.schema)

    objects = []
    with tempfile.TemporaryDirectory(prefix="pleiades-refinement-schema-") as folder:
        folder = pathlib.Path(folder)
        sample = args.source / "samples" / "phr"
        scene = str(next(sample.glob("*.tif")))
        with open(next(sample.glob("*_TRUTH.csv"))) as truth:
            rows = list(csv.DictReader(truth))[::6]
        lines = ["id row col lon lat h"]
        for i, row in enumerate(rows):
            shift = 7.0 if i == 3 else 0.0  # a blunder
            lines.append(f"P{i} {float(row['row']) + 2.5 + shift} {float(row['col']) - 1.5} {row['lon']} {row['lat']} "
                         f"{row['height']}")
        lines.append("OUT 99999 5 2.45 43.05 0")  # outside the image: a point with an error
        gcps = folder / "gcps.txt"
        gcps.write_text("\r\n".join(lines) + "\r\n")
        check = folder / "check.txt"
        check.write_text("\n".join(line.replace("P", "C", 1) for line in lines[1:8]) + "\n")
        output = folder / "refinement.json"
        for options in (["--model", "shift"], ["--model", "affine", "--holdout", "3"], ["--check", str(check)],
                        ["--keep-outliers", "--pixels", "zero-based"], ["--output", str(output)]):
            objects.append(refine(args.host, [scene, "--gcps", str(gcps), *options]))
        objects.append(json.loads(output.read_text()))
        real = args.shared / ".." / "gcp"
        for prefix in ("285", "287"):
            documents = list((args.shared / "phr").glob(prefix + "_DIM_*.XML"))
            points = list(real.glob(prefix + "_*.txt"))
            if documents and points:
                objects.append(refine(args.host, [str(documents[0]), "--gcps", str(points[0]), "--gcp-crs", "EPSG:4978"]))

    checked = 0
    for number, value in enumerate(objects):
        errors = sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))
        for error in errors[:5]:
            print(f"object {number}: {'/'.join(map(str, error.absolute_path))}: {error.message}", file=sys.stderr)
        if errors:
            sys.exit(1)
        checked += 1
    assert any(any("error" in point for point in value["points"]) for value in objects), "no point with an error"
    assert any(value["outlierRule"]["outliers"] for value in objects), "no outlier"
    assert any(value["figures"]["checkAfter"]["points"] > 0 for value in objects), "no check point"

    # The schema refuses what it does not describe.
    for change in (lambda v: v.update(extra=1), lambda v: v.pop("correction"),
                   lambda v: v["points"][0].update(extra=1), lambda v: v["scene"].update(documentSha256="XYZ"),
                   lambda v: v["fit"].pop("sigmaPixels"), lambda v: v.update(version=2)):
        changed = copy.deepcopy(objects[0])
        change(changed)
        if validator.is_valid(changed):
            sys.exit("the schema let a changed object through")
    print(f"{checked} refinement objects hold to the schema")


if __name__ == "__main__":
    main()
