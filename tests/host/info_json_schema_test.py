#!/usr/bin/env python3
"""Every line `pleiades-host info --json` writes holds to host/program/info-json.schema.json.

The lines of the samples (loaded), the real documents beside the project (loaded, failed, skipped), a
lone image (invalid), a path that does not exist (unreadable), a copy of a document beside it
(duplicate), an archive and a page named and a link to a folder (skipped), a scene whose quaternion list
stops within it (its coverage) and, from check --json, a document whose tile is not beside it
(incomplete), with and without --no-reserved, are validated against the schema, which names every
member and lets no other through. With a refinement (check --json --geometry --refinement) too. A line with a
member the schema does not know, or without one it requires, must fail, so that the schema cannot
pass by accepting anything.
"""
import copy
import json
import os
import pathlib
import subprocess
import sys
import tempfile

import schema_checks


def lines(host, operands, options, command="info"):
    run = subprocess.run([host, command, "--json", *options, *map(os.fsencode, operands)], capture_output=True,
                         text=True)
    if run.returncode not in (0, 1):
        sys.exit(f"pleiades-host info ended with {run.returncode}\n{run.stderr}")
    return [json.loads(line) for line in run.stdout.splitlines()]


def main():
    args = schema_checks.arguments(__doc__)
    validator = schema_checks.validator(args.schema)

    with tempfile.TemporaryDirectory(prefix="pleiades-schema-") as folder:
        lonely = pathlib.Path(folder, "lonely.tif")
        lonely.write_bytes(b"")
        # A scene that is valid but does not load, and an RPC model, which is skipped: every status is
        # met also where the real documents are missing.
        made = pathlib.Path(folder, "made")
        made.mkdir()
        identification = ("<Metadata_Identification><METADATA_FORMAT>DIMAP</METADATA_FORMAT>"
                          "<METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE><METADATA_SUBPROFILE>{}"
                          "</METADATA_SUBPROFILE></Metadata_Identification>")
        (made / "DIM_INCOMPLETE.XML").write_text(
            '<?xml version="1.0"?><Dimap_Document>' + identification.format("PRODUCT") + "</Dimap_Document>")
        (made / "RPC_INCOMPLETE.XML").write_text(
            '<?xml version="1.0"?><Dimap_Document>' + identification.format("RPC") + "</Dimap_Document>")
        # A copy of a product document beside it, naming the same tile: a duplicate.
        copied = pathlib.Path(folder, "copied")
        copied.mkdir()
        sample = (args.source / "samples/phr/PHR1A_P_202406151024501_SEN_SIM.xml").read_bytes()
        for name in ("DIM_PHR1A_P_202406151024501_SEN_SIM.XML", "DIM_PHR1A_P_202406151024501_SEN_SIM (1).XML"):
            (copied / name).write_bytes(sample)
        (copied / "PHR1A_P_202406151024501_SEN_SIM.tif").write_bytes(b"")
        # Files named that are no scene (an archive, a page), and a link to a folder met in a walk.
        archive = pathlib.Path(folder, "order.bin")  # zip bytes under another name: no delivery, a file
        archive.write_bytes(b"PK\x05\x06" + bytes(18))
        page = pathlib.Path(folder, "INDEX.HTM")
        page.write_text("<html><body>Delivery index</body></html>\n")
        (copied / "LINKED").symlink_to(made, target_is_directory=True)
        # A name that is not UTF-8 gives the lossless members pathBytes and documentBytes.
        latin1 = pathlib.Path(os.fsdecode(os.path.join(os.fsencode(folder), b"lat\xe9.xml")))
        latin1.write_bytes((args.source / "samples/phr/PHR1A_P_202406151024501_SEN_SIM.xml").read_bytes())
        # A scene whose quaternion list stops within it: its coverage does not cover it.
        short = pathlib.Path(folder, "short")
        short.mkdir()
        pneo = (args.source / "samples/pneo/PNEO3_P_202309201048002_SEN_SIM.xml").read_text()
        start = pneo.index("<Quaternion_List>") + len("<Quaternion_List>")
        cut = start
        for _ in range(12):
            cut = pneo.index("</Quaternion>", cut) + len("</Quaternion>")
        (short / "scene.xml").write_text(pneo[:cut] + pneo[pneo.index("</Quaternion_List>"):])
        (short / "scene.tif").write_bytes(b"")
        operands = sorted(args.source.glob("samples/*/*.tif")) + [made, copied, lonely, archive, page,
                                                                   pathlib.Path(folder, "missing.tif"), latin1, short]
        if (args.shared / "phr").is_dir():
            operands.append(args.shared)
        found = []
        for options in ([], ["--no-reserved"], ["--geometry"]):
            found += lines(args.host, operands, options)
        # check --json calls a scene whose tile is not there incomplete: a sample's document alone.
        alone = pathlib.Path(folder, "alone")
        alone.mkdir()
        (alone / "scene.xml").write_bytes((args.source / "samples/phr/PHR1A_P_202406151024501_SEN_SIM.xml").read_bytes())
        found += lines(args.host, [alone], [], command="check")
        # check --json --geometry with a refinement of the sample (its truth as control points), and
        # with one that another scene's line refuses.
        with open(args.source / "samples/phr/PHR1A_P_202406151024501_SEN_SIM_TRUTH.csv") as truth:
            points = [line.split(",") for line in truth.read().splitlines()[1::9]]
        gcps = pathlib.Path(folder, "gcps.txt")
        gcps.write_text("".join(f"P{i} {r} {c} {lon} {lat} {h}\n" for i, (r, c, h, lon, lat) in enumerate(points)))
        refinement = pathlib.Path(folder, "refinement.json")
        subprocess.run([args.host, "refine", str(args.source / "samples/phr/PHR1A_P_202406151024501_SEN_SIM.tif"),
                        "--gcps", str(gcps), "--output", str(refinement)], check=True, capture_output=True)
        refined = lines(args.host, sorted(args.source.glob("samples/*/*.tif")),
                        ["--geometry", "--refinement", str(refinement)], command="check")
        if not any(line["geometry"].get("refinement") for line in refined) or not any(
                line["geometry"].get("error") for line in refined):
            sys.exit("check --json --geometry --refinement: no line with a refinement, or none refused")
        found += refined

    failures = 0
    statuses = set()
    for line in found:
        statuses.add(line.get("status"))
        for error in validator.iter_errors(line):
            failures += 1
            print(f"{line.get('path')}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
    missing = {"loaded", "failed", "skipped", "invalid", "unreadable", "duplicate", "incomplete"} - statuses
    if missing:
        print(f"no line with status {', '.join(sorted(missing))}: the inputs no longer cover every status")
        failures += 1

    loaded = next(line for line in found if line["status"] == "loaded")
    broken = []
    measured = next(line for line in found if line.get("geometry"))
    for change in ("geometry without its failures", "geometry with a text for a number"):
        line = copy.deepcopy(measured)
        if change == "geometry without its failures":
            del line["geometry"]["failures"]
        else:
            line["geometry"]["vertices"]["worstPixels"] = "small"
        if validator.is_valid(line):
            print(f"the schema accepts lines it must refuse: {change}")
            failures += 1
    coverages = [line["coverage"] for line in found if line.get("coverage")]
    if not ({True, False} <= {c["covers"] for c in coverages} and
            any(c["attitude"] is None for c in coverages) and any(c["attitude"] for c in coverages)):
        print("the inputs no longer cover a scene its lists cover and one they do not, a quaternion list and "
              "polynomials")
        failures += 1
    for change in ("coverage without covers", "coverage with a text for a row"):
        line = copy.deepcopy(next(line for line in found if line.get("coverage")))
        if change == "coverage without covers":
            del line["coverage"]["covers"]
        else:
            line["coverage"]["ephemeris"]["first"] = "early"
        if validator.is_valid(line):
            print(f"the schema accepts lines it must refuse: {change}")
            failures += 1
    kinds = {line.get("kind") for line in found}
    if not {"archive", "otherFile", "folderLink"} <= kinds:
        print(f"no line of kind {', '.join(sorted({'archive', 'otherFile', 'folderLink'} - kinds))}")
        failures += 1
    if not any("pathBytes" in line and "documentBytes" in line for line in found):
        print("no line with pathBytes and documentBytes: the inputs no longer cover a name that is not UTF-8")
        failures += 1
    if not any(not file["present"] for line in found for file in line["files"] or []):
        print("no line names a file that is not there: the inputs no longer cover a missing file")
        failures += 1
    for change in ("extra top-level member", "extra tree member", "no status", "wrong unit-free type", "bad bytes",
                   "a named file without its role", "a present file without its size", "no files member"):
        line = copy.deepcopy(loaded)
        if change == "extra top-level member":
            line["bogus"] = 1
        elif change == "extra tree member":
            line["tree"]["geometry"]["sensorModel"]["instrument"]["focalLengthMm"] = 1.0
        elif change == "bad bytes":
            line["pathBytes"] = "lat%e9 .xml"
        elif change == "no status":
            del line["status"]
        elif change == "a named file without its role":
            del line["files"][0]["role"]
        elif change == "a present file without its size":
            present = next(file for file in line["files"] if file["present"])
            del present["bytes"]
        elif change == "no files member":
            del line["files"]
        else:
            line["genericParameters"]["samples"][0]["posX"] = "far"
        if validator.is_valid(line):
            broken.append(change)
    if broken:
        print(f"the schema accepts lines it must refuse: {', '.join(broken)}")
        failures += 1
    print(f"{len(found)} lines checked, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
