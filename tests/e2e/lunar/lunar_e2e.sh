#!/usr/bin/env bash
# GetGanZhi and GZ_KLine through the real VORLIX.dll under Wine: the test host in one folder,
# the DLL in another; the host loads it by name and calls the exports by name and by ordinal.
# Usage: lunar_e2e.sh <vorlix_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup lunar "$@"

nl=$'\n'
expect_output "GetGanZhi: lunar new year 2024, hour 0" \
  "return=0${nl}bytes=0,4,2,2,0,4,0,0,232,7,1,1,2,1,5,7,3,2,0,0,0,0,0" ganzhi 2024 2 10 0
expect_output "GetGanZhi: leap eleventh month of 2033, no hour" \
  "return=0${nl}bytes=9,1,0,0,3,7,255,255,241,7,245,1,1,0,2,2,5,5,0,0,0,0,0" ganzhi 2033 12 22 -1
expect_output "GetGanZhi: a date before the lunar range" \
  "return=2${nl}bytes=0,0,0,0,1,5,0,0,0,0,0,0,0,0,0,0,2,2,2,0,0,0,0" ganzhi 1900 6 1 5
expect_output "GetGanZhi: rejected month" \
  "return=1${nl}bytes=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0" ganzhi 2024 13 1 0
expect_output "GetGanZhi: rejected 30 February" \
  "return=1${nl}bytes=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0" ganzhi 2024 2 30 -1
expect_output "GetGanZhi: null record, nothing written" \
  "return=4${nl}bytes=$(printf '170,%.0s' {1..22})170" ganzhi 2024 2 10 0 null

# Bars at 23:00, 00:00 and 01:00 after the 8-hour shift, around the lunar new year 2024.
t=$((1707494400 - 3600))
expect_output "GZ_KLine: YearZhi changes at the lunar new year" \
  "return=0${nl}results=3,4,4" call GZ_KLine 000001.SZ 8 --p1 2 --time $t --step 3600
expect_output "GZ_KLine by ordinal 5: HourZhi" \
  "return=0${nl}results=0,0,1" call '#5' 000001.SZ 3 --p1 8 --time $t --step 3600
expect_output "GZ_KLine: selector 14.5 rounds to 14 (DayZhiNumber)" \
  "return=0${nl}results=3,2,2" call GZ_KLine 000001.SZ 8 --p1 14.5 --time $t --step 3600
expect_output "GZ_KLine: selector 15 is refused" \
  "return=-1${nl}results=0,0,0" call GZ_KLine 000001.SZ 8 --p1 15 --time $t --step 3600

wine_e2e_finish "e2e lunar"
