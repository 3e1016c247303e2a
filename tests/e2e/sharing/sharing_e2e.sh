#!/usr/bin/env bash
# setZeroP through the real VORLIX.dll under Wine while another process holds the data file
# open without sharing: no stored entry is ever lost, every call that answers 1 has stored its
# entry, and a call during which the file stays held answers -1 and leaves the file as it was.
# A damaged file that another process holds so that it cannot be replaced: every call answers -1
# and the damaged bytes are kept beside it once.
# Usage: sharing_e2e.sh <sharing_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup sharing "$@"
data="$work/lib dir/vorlixDB/vorlix_15.dat"
locker=

stop_locker() {
  : >"$work/stop"
  [[ -n $locker ]] && wait "$locker" || true
  locker=
  rm -f "$work/stop"
}

# start_locker <host arguments...>: the host holding the file, once it has first held it.
start_locker() {
  rm -f "$work/stop" "$work/locker.out"
  : >"$work/locker.out"
  "$wine_run" "$host_exe" "$lib" "$@" >"$work/locker.out" &
  locker=$!
  local deadline=$((SECONDS + 120))
  until grep -q '^locked' "$work/locker.out"; do
    if ! kill -0 "$locker" 2>/dev/null || ((SECONDS >= deadline)); then
      echo "FAILED: the locker did not hold the file: $(tr -d '\r' <"$work/locker.out")"
      exit 1
    fi
    sleep 0.05
  done
}
trap 'stop_locker; wine_e2e_cleanup' EXIT

out=$(run set 1 300)
expect_match "300 instruments stored" "$out" '^ones=300 failures=0$'

# 300 more while another process holds the file for 2 ms of every 4.
start_locker lock 2 2 "$(wine_path "$work/stop")"
out=$(run set 301 300)
stop_locker
ones=$(sed -n 's/^ones=\([0-9]*\) .*/\1/p' <<<"$out")
expect_match "setZeroP answers 1 or -1 while the file is held at times" "$out" '^ones=[0-9]+ failures=[0-9]+$'
counted=$(run count 1 300)
expect_match "all 300 stored instruments survive" "$counted" '^present=300$'
counted=$(run count 301 300)
expect_match "every call that answered 1 stored its entry ($ones)" "$counted" "^present=${ones:-x}\$"
echo "answered 1: ${ones:-?} of 300 while held 2 ms of every 4"

# A call during which the file stays held answers -1 and the file keeps every entry.
before=$(run count 1 600)
start_locker hold "$(wine_path "$work/stop")"
out=$(run set 900 1)
stop_locker
expect_match "a call while the file stays held answers -1" "$out" '^ones=0 failures=1$'
expect_output "the file is as it was" "$before" count 1 600
counted=$(run count 900 1)
expect_match "the refused entry is not stored" "$counted" '^present=0$'

# A damaged file held open by a program that lets others read and write it but not replace it.
printf 'VLDF\001\000\000\000not a store' >"$data"
start_locker share "$(wine_path "$work/stop")"
for call in 1 2 3 4; do
  out=$(run set 950 1)
  expect_match "setZeroP on the held damaged file answers -1 (call $call)" "$out" '^ones=0 failures=1$'
done
stop_locker
shopt -s nullglob
kept=("$data".damaged-*)
shopt -u nullglob
expect_match "the damaged bytes are kept once" "copies=${#kept[@]}" '^copies=1$'
if ((${#kept[@]} == 1)) && cmp -s "${kept[0]}" "$data"; then
  echo "ok   the kept copy holds the damaged bytes"
else
  echo "FAILED: the kept copy holds the damaged bytes"
  failures=$((failures + 1))
fi

wine_e2e_finish "e2e sharing"
