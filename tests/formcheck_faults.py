#!/usr/bin/env python3
"""The build's check of the window's description: the description as it is passes; a copy with
one planted fault fails, naming the copy's file, the fault's line and column and what is wrong.

Usage: formcheck_faults.py FORMCHECK UNIT1_DFM"""
import os
import subprocess
import sys
import tempfile
import unittest

FORMCHECK, DESCRIPTION = sys.argv[1], sys.argv[2]
with open(DESCRIPTION, encoding="utf-8") as f:
    ORIGINAL = f.read()


def position(text, needle):
    """The line and column (from 1) where needle starts in text."""
    index = text.index(needle)
    line = text.count("\n", 0, index) + 1
    return line, index - (text.rfind("\n", 0, index) + 1) + 1


# A fault planted by replacing the first `old` with `new`, and what the check must say of it.
# The fault is reported where `at` starts in the planted copy. What the builder says of each fault
# of a description is tested with the forms layer (tst_forms); here are a fault of the builder's
# in a file of many lines, the faults of the file's text, and the check of the rows that only the
# program's own description has.
PLANTED = [
    ("unknown kind", "Kind = bkClose", "Kind = bkExit",
     "Kind", "object BitBtn1: Kind: bkExit is not a TBitBtnKind"),
    ("a sign name changed", "'рак'", "'рак '",
     "Items.Strings", "object ListBox1: the rows are not horoscope::SignNames"),
    ("two signs swapped", "'лев'\n      'дева'", "'дева'\n      'лев'",
     "Items.Strings", "object ListBox1: the rows are not horoscope::SignNames"),
    ("syntax: a string not closed", "Caption = '\"гороскоп\"'", "Caption = '\"гороскоп\"",
     "'\"гороскоп", "a string is not closed"),
    ("syntax: end missing", "    Kind = bkClose\n  end\nend", "    Kind = bkClose\n  end\n",
     None, "'end' is missing for Form1"),
]


def check(text):
    """The check's exit status and messages for a copy of the description holding `text`."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "Unit1.dfm")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        result = subprocess.run([FORMCHECK, path], capture_output=True, text=True, timeout=60)
        return result.returncode, result.stderr.replace(path, "COPY")


class FormCheck(unittest.TestCase):
    def test_the_description_passes(self):
        self.assertEqual(check(ORIGINAL), (0, ""))

    def test_planted_faults_fail_with_file_line_and_column(self):
        for name, old, new, at, message in PLANTED:
            with self.subTest(name):
                self.assertIn(old, ORIGINAL)
                planted = ORIGINAL.replace(old, new, 1)
                if at is None:  # at the end of the text
                    line, column = planted.count("\n") + 1, len(planted) - planted.rfind("\n")
                else:
                    line, column = position(planted, at)
                status, output = check(planted)
                self.assertEqual(status, 1, output)
                lines = output.splitlines()
                self.assertEqual(len(lines), 1, output)
                self.assertTrue(lines[0].startswith(f"COPY:{line}:{column}: {message}"), output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
