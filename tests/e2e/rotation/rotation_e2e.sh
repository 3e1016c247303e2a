#!/usr/bin/env bash
# The rotation exports through the real VORLIX.dll under Wine: the test host in one folder, the
# DLL with its data folder in another, a third folder as the current one.
# Usage: rotation_e2e.sh <vorlix_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup rotation "$@"
mkdir -p "$work/lib dir/vorlixDB"
printf '%s\r\n' '[ZP_RA_Cut_Price]' '600000.SH=10,1.1,0.9,buy,1.2,45' \
  '000001.SZ=10,1.1,0.9,sell,1.2,45' '[ZP_RA_Cut_Time]' '600000.SH=202501300930,202502050000,90' \
  >"$work/lib dir/vorlixDB/Orvantis_Data.ini"
: >"$work/lib dir/error_log.txt"

# The registry values it sets are put back as they were when it ends, however it ends: a runner
# that keeps one Wine prefix for several tests (the win32 tier's) would otherwise hand UDP_Port
# "abc" from the last call below to the tests after it.
saved_values=()
for name in UDP_Port RunID; do
  saved_values+=("$name" "$(run reg-get "$name")")
done
restore_values() {
  local i
  for ((i = 0; i < ${#saved_values[@]}; i += 2)); do
    if [[ ${saved_values[i + 1]} == "<missing>" ]]; then
      run reg-del "${saved_values[i]}" >/dev/null || true
    else
      run reg-set "${saved_values[i]}" "${saved_values[i + 1]}" >/dev/null || true
    fi
  done
}
trap 'restore_values; wine_e2e_cleanup' EXIT

start_listener
run reg-set UDP_Port "$port" >/dev/null
run reg-set RunID 1741940000 >/dev/null

# RA_Price by name, flag 30: 12 turned by 0, -45, -90, ... degrees, over 10, from the last
# element back, up to the first level at or beyond 1.1 x 2.
out=$(run call RA_Price 600000.SH 8 --bars 20 --p1 30 --closes 2)
expect_match "RA_Price upward walk" "$out" '^return=1$'
expect_match "RA_Price upward levels" "$out" \
  '^results=0,3\.8,10,3,1\.2,45,0,0,0,0,0,0,0,0,2\.2333,2,1\.8333,1\.6,1\.4333,1\.2$'
# By ordinal 10: the downward walk of another instrument, down to 0.9 x 1.
out=$(run call '#10' 000001.SZ 8 --bars 12 --p1 90 --closes 1)
expect_match "RA_Price downward levels" "$out" '^results=0,3\.8,10,0,0,0,9,1\.2,45,0\.85,1\.0333,1\.2$'
# A direction flag that is neither 30 nor 90.
out=$(run call RA_Price 600000.SH 8 --bars 10 --p1 45 --closes 2)
expect_match "RA_Price refuses flag 45" "$out" '^return=-1$'
expect_match "RA_Price refusal leaves zeros" "$out" '^results=0,0,0,0,0,0,0,0,0,0$'

# RA_Time by ordinal 11: daily bars from 2025-01-01 (bar time = Time + 8 hours). Zero point bar
# 30 (99 at 10), first point bar 35 (98 at 15), marks 20 elements before bar 30 + level.
out=$(run call '#11' 600000.SH 8 --bars 60 --time 1735660800 --step 86400)
expect_match "RA_Time" "$out" '^return=1$'
expect_match "RA_Time marks" "$out" \
  '^results=0,3\.8,250130,930,250205,0,90,0,0,0,99,0,0,0,0,98,0,80,0,80,0,0,0,80,0,0,0,80,0,0,0,80,0,0,0,80,0,0,0,0,0,80,0,0,0,0,0,80,0,0,0,0,0,80,0,0,0,0,0,80$'
out=$(run call RA_Time 000001.SZ 8 --bars 8 --time 1735660800 --step 86400)
expect_match "RA_Time without parameters" "$out" '^results=0,3\.8,0,0,0,0,0,0$'

collect_datagrams
expect_match "RA_Price identification" "$datagrams" '^1741940000:ZP_RA_Cut_Price:Pr_ID=600000\.SH$'
expect_match "RA_Price identification by ordinal" "$datagrams" '^1741940000:ZP_RA_Cut_Price:Pr_ID=000001\.SZ$'
expect_match "RA_Price flag text" "$datagrams" $'^\xE5\xA4\x9A\xE7\xA9\xBA\xE5\x8F\x82\xE6\x95\xB0\xE6\x9C\xAA\xE8\xBE\x93\xE5\x85\xA5, buySell_flag is :45$'
expect_match "RA_Time identification" "$datagrams" '^1741940000:ZP_RA_Cut_Time:Pr_ID=600000\.SH$'
expect_match "RA_Time zero point text" "$datagrams" '^Zero Point NO\. is 30 #.*2025.*$'
expect_match "RA_Time first point text" "$datagrams" '^First P_ NO\. is 35$'

# A port text that is no number ends the call with -1 and a line in the existing log.
run reg-set UDP_Port abc >/dev/null
out=$(run call RA_Time 600000.SH 8 --bars 60 --time 1735660800 --step 86400)
expect_match "RA_Time with port abc" "$out" '^return=-1$'
log=$(tr -d '\r' <"$work/lib dir/error_log.txt")
expect_match "RA_Time log line" "$log" 'RA_Time TOP Exception: EConvertError - "abc" is an invalid integer$'

wine_e2e_finish "e2e rotation"
