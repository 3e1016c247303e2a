#!/usr/bin/env bash
# End to end under Wine: the test host in one folder, VORLIX.dll in another, a third folder as
# the current one; the host loads the DLL by name and runs its self test.
# Usage: library_e2e.sh <vorlix_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup lib "$@"
expect_success "the host's self test" selftest
# The command-line interface: a round trip through the real files, step by step.
out=$(run call setZeroP 000001.SZ 8 --p1 250314 --p2 930)
expect_match "setZeroP by command line" "$out" '^return=1'
out=$(run call '#2' 000001.SZ 8)
expect_match "getZeroP by ordinal on the command line" "$out" '^results=0,250314,930'
wine_e2e_finish "e2e library"
