#!/usr/bin/env bash
# End to end under Wine: the test host in one folder, VORLIX.dll in another, a third folder as
# the current one; the host loads the DLL by name and runs its self test.
# Usage: run_e2e.sh <vorlix_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
host=$1 dll=$2 wine_run=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-e2e-lib.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/host" "$work/lib dir" "$work/cwd"
cp "$host" "$work/host/vorlix_host.exe"
cp "$dll" "$work/lib dir/VORLIX.dll"
cd "$work/cwd"
"$wine_run" "$work/host/vorlix_host.exe" "Z:${work//\//\\}\\lib dir" selftest
# The command-line interface: a round trip through the real files, step by step.
out=$("$wine_run" "$work/host/vorlix_host.exe" "Z:${work//\//\\}\\lib dir" call setZeroP 000001.SZ 8 --p1 250314 --p2 930)
grep -q "^return=1" <<<"$out" || { echo "setZeroP by command line: $out"; exit 1; }
out=$("$wine_run" "$work/host/vorlix_host.exe" "Z:${work//\//\\}\\lib dir" call '#2' 000001.SZ 8)
grep -q "^results=0,250314,930" <<<"$out" || { echo "getZeroP by ordinal on the command line: $out"; exit 1; }
echo "e2e library: passed"
