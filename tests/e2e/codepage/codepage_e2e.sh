#!/usr/bin/env bash
# An instrument code with the bytes D6 D0 2E 53 48 through the real VORLIX.dll and the centre's
# logic under Wine: first in Wine's default ANSI code page 1252 ("ÖÐ.SH"), then in code page 936
# ("中.SH") when a zh_CN.UTF-8 locale is installed or can be built with localedef. A process's
# locale is written to the prefix's registry: the script's Wine state is its own (wine_e2e.sh), so
# no other test sees it.
# Usage: codepage_e2e.sh <codepage_host.exe> <VORLIX.dll> <scripts/wine-run>
set -euo pipefail
source "$(dirname "$0")/../support/wine_e2e.sh"
wine_e2e_setup codepage "$@"

data="$work/lib dir/data"
mkdir -p "$data"
csv=$'date,close\r\n2023/08/14,1.5\r\n2023/08/15,2.5\r\n'

# run_in <label> <code page> <characters> <hex of their UTF-8> <environment...>: one host run on
# a fresh data folder, with the locale given in the environment.
run_in() {
  local label=$1 page=$2 chars=$3 hex=$4 out
  shift 4
  rm -rf "$work/lib dir/vorlixDB" "$data"
  mkdir -p "$data"
  printf '%s' "$csv" >"$data/$chars.SH.csv"
  out=$(env "$@" "$wine_run" "$host_exe" "$lib" "$page" "$hex" 2>&1 | tr -d '\r') || true
  expect_match "$label: $(grep -c '^ok' <<<"$out") checks" "$out" '^0 failure\(s\)$'
}

run_in "code page 1252" 1252 'ÖÐ' c396c390 LC_ALL=C.UTF-8

# Code page 936: Wine takes it from the locale, and maps file names as UTF-8 only when the C
# library has that locale. The 32-bit runner's programs run in the i386 root, whose C library
# has no such locale and whose session keeps its own: there the 1252 run above is the check.
if [[ $(basename "$wine_run") == wine32-run ]]; then
  echo "code page 936: not run under the 32-bit runner (no zh_CN locale in its root)"
elif locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
  run_in "code page 936" 936 '中' e4b8ad LC_ALL=zh_CN.UTF-8
elif command -v localedef >/dev/null && mkdir -p "$work/locale" &&
  localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" >/dev/null 2>&1; then
  run_in "code page 936" 936 '中' e4b8ad LC_ALL=zh_CN.UTF-8 LOCPATH="$work/locale"
else
  echo "code page 936: skipped (no zh_CN.UTF-8 locale and none can be built)"
fi
wine_e2e_finish "e2e code page"
