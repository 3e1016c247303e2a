#!/usr/bin/env python3
"""Counts test cases over all tiers for scripts/test.

Arguments: a results folder holding, per tier, ctest's JUnit file (ctest-<tier>.xml), the
GoogleTest XML reports of that tier's programs (gtest-<tier>/<test>.xml), and checks.txt with
one line "PASS name", "FAIL name" or "SKIP name" per check that is no ctest test. A ctest test with a
GoogleTest report counts its cases; one without (a crash before the report, a script) counts as
one case with ctest's verdict.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def gtest_counts(path):
    root = ET.parse(path).getroot()
    tests = int(root.get("tests", 0))
    failed = int(root.get("failures", 0)) + int(root.get("errors", 0))
    skipped = int(root.get("skipped", 0)) + int(root.get("disabled", 0))
    return tests - failed - skipped, failed, skipped


def main(results):
    passed = failed = skipped = 0
    failures = []
    for junit in sorted(glob.glob(os.path.join(results, "ctest-*.xml"))):
        tier = os.path.basename(junit)[len("ctest-"):-len(".xml")]
        try:
            suite = ET.parse(junit).getroot()
        except ET.ParseError:
            failed += 1
            failures.append(f"{tier}: unreadable ctest report")
            continue
        for case in suite.iter("testcase"):
            name = case.get("name")
            status = case.get("status", "run")
            ok = status == "run" and case.find("failure") is None and case.find("error") is None
            report = os.path.join(results, f"gtest-{tier}", f"{name}.xml")
            if status == "notrun" or case.find("skipped") is not None:
                skipped += 1
                continue
            if os.path.exists(report):
                try:
                    p, f, s = gtest_counts(report)
                except ET.ParseError:
                    p, f, s = 0, 1, 0
                if not ok and f == 0:
                    f = 1  # the program failed after its cases passed (sanitizer, leak, exit code)
                passed, failed, skipped = passed + p, failed + f, skipped + s
            else:
                passed, failed = passed + ok, failed + (not ok)
            if not ok:
                failures.append(f"{tier}: {name}")
    checks = os.path.join(results, "checks.txt")
    if os.path.exists(checks):
        for line in open(checks, encoding="utf-8"):
            verdict, _, name = line.strip().partition(" ")
            if verdict == "PASS":
                passed += 1
            elif verdict == "FAIL":
                failed += 1
                failures.append(name)
            elif verdict == "SKIP":
                skipped += 1
    for f in failures:
        print(f"FAILED: {f}")
    tail = f", {skipped} skipped" if skipped else ""
    print(f"{passed} passed, {failed} failed{tail}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
