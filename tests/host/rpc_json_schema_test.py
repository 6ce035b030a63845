#!/usr/bin/env python3
"""What `pleiades-host rpc --format json` writes holds to host/program/rpc-json.schema.json.

The JSON of both samples and of the real PHR documents beside the project (when they are there) is
validated against the schema, which names every member and lets no other through; a document with a
member the schema does not know, without one it requires, or with a coefficient too few, must fail,
so that the schema cannot pass by accepting anything.
"""
import copy
import json
import subprocess
import sys

import schema_checks


def main():
    args = schema_checks.arguments(__doc__)
    validator = schema_checks.validator(args.schema)

    scenes = sorted((args.source / "samples").glob("*/*_SEN_SIM.xml"))
    scenes += sorted((args.shared / "phr").glob("*DIM_*.XML"))
    if len(scenes) < 2:
        sys.exit("the samples are missing")
    documents = []
    for scene in scenes:
        run = subprocess.run([args.host, "rpc", str(scene), "--format", "json"], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"pleiades-host rpc {scene} ended with {run.returncode}\n{run.stderr}")
        document = json.loads(run.stdout)
        errors = [error.message for error in validator.iter_errors(document)]
        if errors:
            sys.exit(f"{scene}: " + "; ".join(errors))
        documents.append(document)

    spoiled = []
    extra = copy.deepcopy(documents[0])
    extra["unknown"] = 1
    spoiled.append(("an unknown member", extra))
    missing = copy.deepcopy(documents[0])
    del missing["fit"]["checkGrid"]
    spoiled.append(("no check grid", missing))
    short = copy.deepcopy(documents[0])
    short["rpc"]["lineNumCoeff"].pop()
    spoiled.append(("19 coefficients", short))
    for what, document in spoiled:
        if validator.is_valid(document):
            sys.exit(f"the schema takes a document with {what}")
    print(f"{len(documents)} documents hold to the schema; {len(spoiled)} spoiled ones do not")


if __name__ == "__main__":
    main()
