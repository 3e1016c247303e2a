#!/usr/bin/env bash
# The day-cut exports of the real VORLIX.dll under Wine: the test host in one folder, the DLL in
# another, a third folder as the current one.
# Usage: daycut_e2e.sh <daycut_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup daycut "$@"
expect_success "TWLIST_CD1 and TWLIST_CD_Sorvane3 (the host's checks)"
wine_e2e_finish "e2e day-cut"
