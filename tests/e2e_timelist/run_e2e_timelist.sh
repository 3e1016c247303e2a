#!/usr/bin/env bash
# TWLIST_15 and ExtData_IMPORT2 through the real VORLIX.dll under Wine: the test host in one
# folder, the DLL in another, a third folder as the current one.
# Usage: run_e2e_timelist.sh <timelist_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
host=$1 dll=$2 wine_run=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-e2e-timelist.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/host" "$work/lib dir" "$work/cwd"
cp "$host" "$work/host/timelist_host.exe"
cp "$dll" "$work/lib dir/VORLIX.dll"
cd "$work/cwd"
"$wine_run" "$work/host/timelist_host.exe" "Z:${work//\//\\}\\lib dir"
echo "e2e time list and CSV import: passed"
