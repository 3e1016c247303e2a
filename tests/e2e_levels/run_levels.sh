#!/usr/bin/env bash
# The price-level exports through the real VORLIX.dll under Wine: the test host in one folder,
# the DLL with its data folder in another, a third folder as the current one.
# Usage: run_levels.sh <vorlix_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
host=$1 dll=$2 wine_run=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-e2e-levels.XXXXXX")
listener=
cleanup() {
  [[ -n $listener ]] && kill "$listener" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/host" "$work/lib dir/vorlixDB" "$work/cwd"
cp "$host" "$work/host/vorlix_host.exe"
cp "$dll" "$work/lib dir/VORLIX.dll"
printf '[circlePrice24]\r\n600000.SH=10,22,1.1,0.9,1,1,6\r\n' >"$work/lib dir/vorlixDB/circleVorlix.ini"
printf '[ShortCutPrice]\r\n600000.SH=1\r\n[BA_Price]\r\n600000.SH=10\r\n' \
  >"$work/lib dir/vorlixDB/Orvantis_Data.ini"
cd "$work/cwd"
lib="Z:${work//\//\\}\\lib dir"
# Wine's console output ends its lines with CR LF.
run() { "$wine_run" "$work/host/vorlix_host.exe" "$lib" "$@" | tr -d '\r'; }
failures=0
expect() {  # expect <what> <output> <pattern (grep -E)>
  if ! grep -Eq "$3" <<<"$2"; then
    echo "FAILED: $1"
    echo "$2"
    failures=$((failures + 1))
  fi
}

# circle24_Price by name: mode 1 around a last close of 10, a rung every 3.0.
out=$(run call circle24_Price 600000.SH 8 --bars 20 --p1 6 --closes 10)
expect "circle24_Price ladder" "$out" '^return=1$'
expect "circle24_Price results" "$out" \
  '^results=0,3\.8,10,22,1\.1,0\.9,1,1,6,20,0,0,0,0,0,0,0,0,13,10$'
# By ordinal 9, an instrument with no value: the default header only.
out=$(run call '#9' 000001.SZ 8 --bars 12 --closes 10)
expect "circle24_Price by ordinal" "$out" '^results=0,3\.8,0,0,0,0,0,1,6,12,0,0$'

# S_CutPrice by ordinal 7: bar N-2 (60) can be cut short, the last close lies between its mirrors.
port=$((20000 + RANDOM % 20000))
run reg-set UDP_Port "$port" >/dev/null
"$wine_run" "$work/host/vorlix_host.exe" "$lib" listen "$port" 20000 >"$work/datagrams" &
listener=$!
sleep 4
out=$(run call '#7' 600000.SH 8 --bars 20 --closes 50,50,50,50,50,50,50,50,60,60)
expect "S_CutPrice levels" "$out" \
  '^results=0,3\.8,1,5,0,0,0,0,0,0,0,0,54,55\.5,57,58\.5,62\.5,65,67\.5,70$'

# BA_Price by ordinal 12: Z = 10 and P = 12.3 give the rings 5, 6 and 7.
out=$(run call '#12' 600000.SH 8 --bars 57 --closes 12.3)
expect "BA_Price levels" "$out" '^results=0,3\.8,10,5,8\.35,8\.6,8\.85,.*,22\.15,22\.5,0,0,0,0,0$'
out=$(run call BA_Price 600000.SH 8 --bars 52 --closes 12.3)
expect "BA_Price refuses 52 bars" "$out" '^return=-1$'

wait "$listener" || true
listener=
run reg-del UDP_Port >/dev/null || true
d=$(tr -d '\r' <"$work/datagrams")
expect "S_CutPrice identification" "$d" '^[0-9]*:ShortCutPrice:Pr_ID=600000\.SH$'
expect "S_CutPrice short-cut text" "$d" $'^\xE5\x80\x92\xE6\x95\xB0\xE7\xAC\xAC2\xE4\xB8\xAA60:canShortCut-------$'
expect "BA_Price trace" "$d" '^22---- 8\.35 8\.6 .* 22\.15 22\.5$'

if ((failures)); then
  echo "e2e levels: $failures failure(s)"
  exit 1
fi
echo "e2e levels: passed"
