#!/usr/bin/env python3
"""Tests of scripts/checks/dll-exports, the static check of the win32 build's VORLIX.dll: the
export table it holds the image to is formula_library/VORLIX.def.in, so that an export is added
to the table in that one file; a missing export, one at another ordinal, a build's .def that
differs from the table and a table whose ordinals leave a gap each fail the check.

Each case runs a copy of the check in a checkout of its own (the check and a VORLIX.def.in),
against a build folder with a stand-in VORLIX.dll, the .def that CMake makes of the table, and
stand-ins for objdump and file first in PATH that describe the image as the case says.

    tests/scripts/dll_exports_test.py [--checks FILE]

With --checks, one line "PASS <case>", "FAIL <case>" or "SKIP <case>" per case is appended to
FILE, for scripts/test to count.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import scripts_test

REPO = Path(__file__).resolve().parents[2]
CHECK = REPO / "scripts" / "checks" / "dll-exports"
DEF_IN = REPO / "formula_library" / "VORLIX.def.in"
SUCCESS = "VORLIX.dll: PE32 i386"


def table_of(def_text):
    """name -> ordinal of a .def text."""
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^\s+(\w+)\s*=\s*\S+\s+@(\d+)\s*$", def_text, re.M)}


def configured(def_in_text):
    """The .def that CMake's configure_file makes of the template in the 32-bit build."""
    return def_in_text.replace("@VX_ARGS_4@", "@4").replace("@VX_ARGS_20@", "@20")


def objdump_text(exports, imports=("KERNEL32.dll", "msvcrt.dll")):
    """objdump -p as it describes a PE32 DLL named VORLIX.dll with these exports (name ->
    ordinal): the name pointer table in the order of the names, each with ordinal - base."""
    lines = [
        "", "VORLIX.dll:     file format pei-i386", "", "Characteristics 0x2106",
        "\texecutable", "\tDLL", "", "Magic\t\t\t010b\t(PE32)", "",
        "There is an import table in .idata at 0x6b0c7000", "",
    ]
    for dll in imports:
        lines += [f"\tDLL Name: {dll}", "\tvma:  Hint/Ord Member-Name Bound-To", ""]
    lines += [
        "There is an export table in .edata at 0x6b0c6000", "",
        "The Export Tables (interpreted .edata section contents)", "",
        "Export Flags \t\t\t0", "Name \t\t\t\t00006040 VORLIX.dll", "Ordinal Base \t\t\t1", "",
        "[Ordinal/Name Pointer] Table",
    ]
    lines += [f"\t[{ordinal - 1:4}] {name}" for name, ordinal in sorted(exports.items())]
    lines += ["", "The Function Table (interpreted .pdata section contents)", ""]
    return "\n".join(lines) + "\n"


class DllExportsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="vx-dll-exports-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.def_in = DEF_IN.read_text()
        self.table = table_of(self.def_in)

    def run_check(self, def_in, built_def, exports):
        """Runs a copy of the check with this table, build .def and exported names."""
        checkout = self.tmp / "checkout"
        shutil.rmtree(checkout, ignore_errors=True)
        (checkout / "scripts" / "checks").mkdir(parents=True)
        (checkout / "formula_library").mkdir()
        check = checkout / "scripts" / "checks" / "dll-exports"
        shutil.copy2(CHECK, check)
        (checkout / "formula_library" / "VORLIX.def.in").write_text(def_in)

        build = checkout / "build" / "win32"
        (build / "formula_library").mkdir(parents=True)
        (build / "formula_library" / "VORLIX.dll").write_bytes(b"MZ stand-in")
        (build / "formula_library" / "VORLIX.def").write_text(built_def)

        bin_dir = checkout / "bin"
        bin_dir.mkdir()
        (bin_dir / "objdump.txt").write_text(objdump_text(exports))
        for name, text in {
            "objdump": f'#!/bin/sh\ncat "{bin_dir / "objdump.txt"}"\n',
            "file": '#!/bin/sh\necho "$1: PE32 executable (DLL) (console) Intel 80386, for MS '
                    'Windows"\n',
        }.items():
            (bin_dir / name).write_text(text)
            (bin_dir / name).chmod(0o755)
        env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
        return subprocess.run([str(check), str(build)], env=env, capture_output=True, text=True,
                              timeout=60, stdin=subprocess.DEVNULL)

    def assert_passes(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"{len(self.table)} exports at their ordinals", result.stdout)

    def assert_fails(self, result, *words):
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertNotIn(SUCCESS, result.stdout)
        for w in words:
            self.assertIn(w, result.stderr)

    def test_the_table_is_the_def_template(self):
        self.assertEqual(len(self.table), 17)
        self.assert_passes(self.run_check(self.def_in, configured(self.def_in), self.table))

    def test_an_export_added_to_the_template_is_all_the_check_needs(self):
        def_in = self.def_in.rstrip("\n") + "\n  NEW_Export = NEW_Export@VX_ARGS_4@ @18\n"
        exports = dict(self.table, NEW_Export=18)
        self.table = exports
        self.assert_passes(self.run_check(def_in, configured(def_in), exports))
        # The image without it fails the same table.
        self.assert_fails(self.run_check(def_in, configured(def_in), table_of(self.def_in)),
                          "differ")

    def test_an_image_that_is_not_the_table_fails(self):
        missing = dict(self.table)
        del missing["BA_Price"]
        swapped = dict(self.table, ExtData_IMPORT2=9, circle24_Price=8)
        extra = dict(self.table, DllMain=18)
        decorated = dict(self.table)
        decorated["RA_Time@4"] = decorated.pop("RA_Time")
        for what, exports, words in [
            ("an export missing", missing, ["differ", "BA_Price"]),
            ("two exports at each other's ordinal", swapped, ["differ"]),
            ("an export the table does not have", extra, ["differ"]),
            ("a decorated name", decorated, ["decorated export name RA_Time@4"]),
        ]:
            with self.subTest(what):
                self.assert_fails(self.run_check(self.def_in, configured(self.def_in), exports),
                                  *words)

    def test_a_build_def_or_a_template_out_of_order_fails(self):
        stale = configured(self.def_in).replace("BA_Price@4 @12", "BA_Price@4 @18")
        gap = self.def_in.replace("TWLIST_15@VX_ARGS_4@ @17", "TWLIST_15@VX_ARGS_4@ @18")
        twice = self.def_in.replace("TWLIST_15@VX_ARGS_4@ @17", "TWLIST_15@VX_ARGS_4@ @16")
        self.assertNotEqual(stale, configured(self.def_in))
        self.assertNotEqual(gap, self.def_in)
        self.assertNotEqual(twice, self.def_in)
        for what, def_in, built_def, words in [
            ("a build .def that lists another ordinal", self.def_in, stale,
             ["VORLIX.def lists", "('BA_Price', 18)"]),
            ("a gap in the template's ordinals", gap, configured(gap), ["without a gap"]),
            ("an ordinal twice in the template", twice, configured(twice), ["without a gap"]),
        ]:
            with self.subTest(what):
                self.assert_fails(self.run_check(def_in, built_def, table_of(def_in)), *words)


if __name__ == "__main__":
    sys.exit(scripts_test.main(sys.modules[__name__]))
