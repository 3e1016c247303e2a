#!/usr/bin/env bash
# TWLIST_15 and ExtData_IMPORT2 through the real VORLIX.dll under Wine: the test host in one
# folder, the DLL in another, a third folder as the current one.
# Usage: timelist_e2e.sh <timelist_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup timelist "$@"
expect_success "TWLIST_15 and ExtData_IMPORT2 (the host's checks)"
wine_e2e_finish "e2e time list and CSV import"
