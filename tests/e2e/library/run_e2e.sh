#!/usr/bin/env bash
# End to end under Wine: the test host in one folder, VORLIX.dll in another, a third folder as
# the current one; the host loads the DLL by name and runs its self test.
# Usage: run_e2e.sh <vorlix_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup lib "$@"
run selftest
# The command-line interface: a round trip through the real files, step by step.
out=$(run call setZeroP 000001.SZ 8 --p1 250314 --p2 930)
grep -q "^return=1" <<<"$out" || { echo "setZeroP by command line: $out"; exit 1; }
out=$(run call '#2' 000001.SZ 8)
grep -q "^results=0,250314,930" <<<"$out" || { echo "getZeroP by ordinal on the command line: $out"; exit 1; }
echo "e2e library: passed"
