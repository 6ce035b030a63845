"""What the tests of the program's JSON Schemas share: their arguments, and the schema's validator.

Each of info_json_schema_test.py, refinement_schema_test.py and rpc_json_schema_test.py runs the
program of the build (--host) on the samples (--source) and the real documents (--shared), and holds
what it writes to one schema (--schema), itself checked as a JSON Schema first.
"""
import argparse
import json
import pathlib

import jsonschema


def arguments(description):
    """The arguments every schema test takes, parsed."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--host", required=True)
    parser.add_argument("--schema", required=True, type=pathlib.Path)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--shared", required=True, type=pathlib.Path)
    return parser.parse_args()


def validator(schema_file):
    """The validator of a JSON Schema (draft 2020-12), which must itself be a valid schema."""
    schema = json.loads(schema_file.read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)
