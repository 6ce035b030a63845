#!/usr/bin/env python3
"""The regression check's comparison: every change it must see, named by its JSON pointer."""
import json
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import info_regression  # noqa: E402


def found(expected, measured):
    return list(info_regression.changes(json.loads(expected), json.loads(measured)))


class Changes(unittest.TestCase):
    def test_each_kind_of_change_is_named_with_its_pointer(self):
        cases = [
            # (expected, measured, changes)
            ('{"a": 1.5}', '{"a": 1.5000000000000002}', [("/a", "1.5", "1.5000000000000002")]),
            ('{"a": 1}', '{"a": 1.0}', [("/a", "1", "1.0")]),
            ('{"a": 0.0}', '{"a": -0.0}', [("/a", "0.0", "-0.0")]),
            ('{"a": null}', '{"a": "x"}', [("/a", "null", '"x"')]),
            ('{"a": {"b": [1, 2, 3]}}', '{"a": {"b": [1, 5, 3]}}', [("/a/b/1", "2", "5")]),
            ('{"a": 1, "b": 2}', '{"a": 1}', [("/b", "2", "absent")]),
            ('{"a": 1}', '{"a": 1, "c/d": 4}', [("/c~1d", "absent", "4")]),
            ('{"q": [{"t": 1}, {"t": 2}]}', '{"q": [{"t": 1}]}', [("/q (length)", "2", "1")]),
            ('{"q": [1, 2]}', '{"q": {"0": 1}}', [("/q", "[1,2]", '{"0":1}')]),
            ('true', 'false', [("/", "true", "false")]),
        ]
        for expected, measured, changes in cases:
            with self.subTest(expected=expected, measured=measured):
                self.assertEqual(found(expected, measured), changes)

    def test_equal_documents_have_no_changes(self):
        document = '{"valid": true, "tree": {"q": [{"t": 1.25, "x": -0.0}], "n": null}}'
        self.assertEqual(found(document, document), [])

    def test_pretty_text_reads_back_to_the_same_canonical_text(self):
        value = {"b": [{"x": 0.1, "y": -0.0, "z": 1e-300}], "a": {"n": None, "t": "é/~", "e": [], "o": {}}, "i": 7}
        text = info_regression.pretty(value)
        self.assertEqual(info_regression.canonical(json.loads(text)), info_regression.canonical(value))
        self.assertIn('\n  "b": [\n    {"x": 0.1, "y": -0.0, "z": 1e-300}\n  ]', text)


if __name__ == "__main__":
    unittest.main()
