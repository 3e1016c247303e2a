# Shared set-up of the end-to-end scripts that run a test host against the real VORLIX.dll under
# Wine; sourced by a script that runs with `set -euo pipefail`.
#
#   source tests/support/wine_e2e.sh
#   wine_e2e_setup <label> <host.exe> <VORLIX.dll> <scripts/wine-run>
#
# lays out a fresh work folder: the host in "$work/host", the DLL in "$work/lib dir" (a folder
# name with a space), and "$work/cwd" as the current folder, so the DLL's folder is neither the
# host's folder nor the current one. It sets work, lib (the DLL's folder as a Wine path),
# host_exe, wine_run and port (a free-looking UDP port for start_listener), and removes the work
# folder (and stops a listener) on exit.

wine_e2e_setup() {
  local label=$1 host=$2 dll=$3
  wine_run=$4
  work=$(mktemp -d "${TMPDIR:-/tmp}/vx-e2e-$label.XXXXXX")
  listener=
  trap wine_e2e_cleanup EXIT
  mkdir -p "$work/host" "$work/lib dir" "$work/cwd"
  host_exe="$work/host/$(basename "$host")"
  cp "$host" "$host_exe"
  cp "$dll" "$work/lib dir/VORLIX.dll"
  lib="Z:${work//\//\\}\\lib dir"
  port=$((20000 + RANDOM % 20000))
  failures=0
  cd "$work/cwd"
}

wine_e2e_cleanup() {
  [[ -n $listener ]] && kill "$listener" 2>/dev/null || true
  rm -rf "$work"
}

# run <host arguments...>: the host with the DLL's folder; Wine's console output ends its lines
# with CR LF, the CRs are dropped.
run() { "$wine_run" "$host_exe" "$lib" "$@" | tr -d '\r'; }

# start_listener <milliseconds>: a host that prints each datagram received on 127.0.0.1:$port
# for that long into "$work/datagrams", given a few seconds to bind before the calls.
start_listener() {
  "$wine_run" "$host_exe" "$lib" listen "$port" "$1" >"$work/datagrams" &
  listener=$!
  sleep 4
}

# collect_datagrams: waits for the listener to end and sets datagrams to what it received,
# without CRs.
collect_datagrams() {
  wait "$listener" || true
  listener=
  datagrams=$(tr -d '\r' <"$work/datagrams")
}

# expect_match <what> <output> <pattern (grep -E)>: counts a failure when no line matches.
expect_match() {
  if ! grep -Eq "$3" <<<"$2"; then
    echo "FAILED: $1"
    echo "$2"
    failures=$((failures + 1))
  fi
}

# wine_e2e_finish <label>: the summary line; exit code 1 when any expectation failed.
wine_e2e_finish() {
  if ((failures)); then
    echo "$1: $failures failure(s)"
    exit 1
  fi
  echo "$1: passed"
}
