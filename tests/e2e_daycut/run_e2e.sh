#!/usr/bin/env bash
# The day-cut exports of the real VORLIX.dll under Wine: the test host in one folder, the DLL in
# another, a third folder as the current one.
# Usage: run_e2e.sh <daycut_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
host=$1 dll=$2 wine_run=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-e2e-daycut.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/host" "$work/lib dir" "$work/cwd"
cp "$host" "$work/host/daycut_host.exe"
cp "$dll" "$work/lib dir/VORLIX.dll"
cd "$work/cwd"
"$wine_run" "$work/host/daycut_host.exe" "Z:${work//\//\\}\\lib dir"
echo "e2e day-cut: passed"
