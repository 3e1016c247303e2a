#!/usr/bin/env bash
# The price-level exports through the real VORLIX.dll under Wine: the test host in one folder,
# the DLL with its data folder in another, a third folder as the current one.
# Usage: levels_e2e.sh <vorlix_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup levels "$@"
mkdir -p "$work/lib dir/vorlixDB"
printf '[circlePrice24]\r\n600000.SH=10,22,1.1,0.9,1,1,6\r\n' >"$work/lib dir/vorlixDB/circleVorlix.ini"
printf '[ShortCutPrice]\r\n600000.SH=1\r\n[BA_Price]\r\n600000.SH=10\r\n' \
  >"$work/lib dir/vorlixDB/Orvantis_Data.ini"

# circle24_Price by name: mode 1 around a last close of 10, a rung every 3.0.
out=$(run call circle24_Price 600000.SH 8 --bars 20 --p1 6 --closes 10)
expect_match "circle24_Price ladder" "$out" '^return=1$'
expect_match "circle24_Price results" "$out" \
  '^results=0,3\.8,10,22,1\.1,0\.9,1,1,6,20,0,0,0,0,0,0,0,0,13,10$'
# By ordinal 9, an instrument with no value: the default header only.
out=$(run call '#9' 000001.SZ 8 --bars 12 --closes 10)
expect_match "circle24_Price by ordinal" "$out" '^results=0,3\.8,0,0,0,0,0,1,6,12,0,0$'

# S_CutPrice by ordinal 7: bar N-2 (60) can be cut short, the last close lies between its mirrors.
start_listener
run reg-set UDP_Port "$port" >/dev/null
out=$(run call '#7' 600000.SH 8 --bars 20 --closes 50,50,50,50,50,50,50,50,60,60)
expect_match "S_CutPrice levels" "$out" \
  '^results=0,3\.8,1,5,0,0,0,0,0,0,0,0,54,55\.5,57,58\.5,62\.5,65,67\.5,70$'

# BA_Price by ordinal 12: Z = 10 and P = 12.3 give the rings 5, 6 and 7.
out=$(run call '#12' 600000.SH 8 --bars 57 --closes 12.3)
expect_match "BA_Price levels" "$out" '^results=0,3\.8,10,5,8\.35,8\.6,8\.85,.*,22\.15,22\.5,0,0,0,0,0$'
out=$(run call BA_Price 600000.SH 8 --bars 52 --closes 12.3)
expect_match "BA_Price refuses 52 bars" "$out" '^return=-1$'

collect_datagrams
expect_match "S_CutPrice identification" "$datagrams" '^[0-9]*:ShortCutPrice:Pr_ID=600000\.SH$'
expect_match "S_CutPrice short-cut text" "$datagrams" $'^\xE5\x80\x92\xE6\x95\xB0\xE7\xAC\xAC2\xE4\xB8\xAA60:canShortCut-------$'
expect_match "BA_Price trace" "$datagrams" '^22---- 8\.35 8\.6 .* 22\.15 22\.5$'

wine_e2e_finish "e2e levels"
