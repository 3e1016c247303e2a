# Shared set-up of the end-to-end scripts that run a test host against the real VORLIX.dll under
# Wine; sourced by a script that runs with `set -euo pipefail`.
#
#   source tests/e2e/support/wine_e2e.sh
#   wine_e2e_setup <label> <host.exe> <VORLIX.dll> <wine runner>
#
# Each script runs in a Wine state of its own (scripts/wine-isolated: its own prefix layered on
# the template $WINEPREFIX, its own wineserver, its own network namespace, so its registry
# values, files and ports meet no other test's); wine_e2e_setup starts the script again inside
# one unless it already runs in one (VX_WINE_ISOLATED set, for instance by another tier's runner
# that keeps its own). The wine runner (scripts/wine-run, or another tier's) runs one program.
#
# Every script runs the host through host_run or run and checks with expect_match, expect_output
# and expect_success below, and ends with wine_e2e_finish, whose exit code tells ctest the
# verdict. A host run that exits non-zero ends nothing: the next check fails and says so.
#
# It lays out a fresh work folder: the host in "$work/host", the DLL in "$work/lib dir" (a
# folder name with a space), and "$work/cwd" as the current folder, so the DLL's folder is
# neither the host's folder nor the current one. It sets work, lib (the DLL's folder as a Wine
# path), host_exe and wine_run, and removes the work folder (and stops a listener) on exit.

wine_e2e_setup() {
  if [[ -z ${VX_WINE_ISOLATED:-} ]]; then
    local support
    support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    exec "$support/../../../scripts/wine-isolated" bash "$0" "${@:2}"
  fi
  local label=$1 host=$2 dll=$3
  wine_run=$4
  work=$(mktemp -d "${TMPDIR:-/tmp}/vx-e2e-$label.XXXXXX")
  listener=
  port=
  trap wine_e2e_cleanup EXIT
  mkdir -p "$work/host" "$work/lib dir" "$work/cwd"
  host_exe="$work/host/$(basename "$host")"
  cp "$host" "$host_exe"
  cp "$dll" "$work/lib dir/VORLIX.dll"
  lib=$(wine_path "$work/lib dir")
  failures=0
  cd "$work/cwd"
}

wine_e2e_cleanup() {
  [[ -n $listener ]] && kill "$listener" 2>/dev/null || true
  rm -rf "$work"
}

# wine_path <unix path>: the same path through Wine's drive Z:.
wine_path() { local p=${1//\//\\}; echo "Z:$p"; }

# host_run <host arguments...>: runs the host with the DLL's folder and sets host_out (its output,
# without the CRs of Wine's console, whose lines end with CR LF), host_err (its error output)
# and host_rc (its exit code). It never ends the script: the run is written down for the next
# check, which fails when a run since the check before exited non-zero (a crash, a Wine that did
# not start, the time limit of the wine runner) and then shows what each run was, its exit code
# and its output. Wine's own error messages go to the error output (VX_HOST_WINEDEBUG, by default
# errors only), so that a Wine that fails to start the host says why there.
host_run() {
  local err="$work/host.err.$BASHPID"
  host_rc=0
  host_out=$(WINEDEBUG=${VX_HOST_WINEDEBUG:--all,err+all} "$wine_run" "$host_exe" "$lib" "$@" \
    2>"$err") || host_rc=$?
  host_out=${host_out//$'\r'/}
  host_err=$(tr -d '\r' <"$err" 2>/dev/null) || host_err="(its error output could not be read)"
  rm -f "$err"
  {
    echo "  ran: $(basename "$host_exe")$(printf ' %q' "$@")"
    echo "  exit code: $host_rc"
    if ((host_rc != 0)); then
      [[ -z $host_out ]] || sed 's/^/  | /' <<<"$host_out"
      [[ -z $host_err ]] || sed 's/^/  ! /' <<<"$host_err"
    fi
  } >>"$work/runs"
  ((host_rc == 0)) || echo "$host_rc" >>"$work/runs.failed"
}

# run <host arguments...>: host_run, for `out=$(run ...)`: prints the host's output.
run() {
  host_run "$@"
  [[ -z $host_out ]] || printf '%s\n' "$host_out"
}

# start_listener: a host that prints each datagram received on 127.0.0.1 into "$work/datagrams",
# on a free port that it binds itself; returns once it is bound, with the port in $port. It runs
# until collect_datagrams (at most VX_LISTEN_MS milliseconds, 280000).
start_listener() {
  rm -f "$work/listen.stop"
  : >"$work/datagrams" # there before the first look, whenever the listener opens it
  "$wine_run" "$host_exe" "$lib" listen 0 "${VX_LISTEN_MS:-280000}" \
    "$(wine_path "$work/listen.stop")" >>"$work/datagrams" &
  listener=$!
  local deadline=$((SECONDS + 120)) line
  while :; do
    line=$(head -n 1 "$work/datagrams" | tr -d '\r')
    if [[ $line =~ ^listening\ on\ 127\.0\.0\.1:([0-9]+)$ ]]; then
      port=${BASH_REMATCH[1]}
      return 0
    fi
    if ! kill -0 "$listener" 2>/dev/null; then
      echo "FAILED: the datagram listener ended before it was bound: $(tr -d '\r' <"$work/datagrams")"
      exit 1
    fi
    if ((SECONDS >= deadline)); then
      echo "FAILED: the datagram listener was not bound within 120 s"
      exit 1
    fi
    sleep 0.1
  done
}

# collect_datagrams: tells the listener to stop once it has read everything that has arrived
# (every datagram of the calls so far was sent before), waits for it, and sets datagrams to what
# it received, without CRs.
collect_datagrams() {
  : >"$work/listen.stop"
  local rc=0
  wait "$listener" || rc=$?
  listener=
  ((rc == 0)) || echo "FAILED: the datagram listener ended with exit code $rc"
  ((rc == 0)) || failures=$((failures + 1))
  datagrams=$(tail -n +2 "$work/datagrams" | tr -d '\r')
}

# The checks. Each prints "ok   <what>" or "FAILED: <what>: <why>" with what it saw, and counts
# its failures for wine_e2e_finish; none ends the script. A check fails too when a host run since
# the check before exited non-zero; a failed check shows the host runs since the check before
# (what each ran and its exit code; the output of those that exited non-zero).

# check_done <what> <why the check failed, empty when it held>: the verdict of a check.
check_done() {
  local what=$1 why=$2 runs="" failed=""
  [[ -s $work/runs ]] && runs=$(<"$work/runs")
  [[ -s $work/runs.failed ]] && failed=$(tr '\n' ' ' <"$work/runs.failed")
  rm -f "$work/runs" "$work/runs.failed"
  if [[ -n $failed && -z $why ]]; then
    why="a host run exited with code ${failed% }"
  fi
  if [[ -z $why ]]; then
    echo "ok   $what"
    return 0
  fi
  echo "FAILED: $what: $why"
  [[ -z $runs ]] || echo "$runs"
  failures=$((failures + 1))
}

# expect_match <what> <output> <pattern (grep -E)>: some line of the output matches.
expect_match() {
  if grep -Eq "$3" <<<"$2"; then
    check_done "$1" ""
  else
    check_done "$1" "no line matches '$3' in:"$'\n'"$2"
  fi
}

# expect_output <what> <wanted output> <host arguments...>: the host's whole output is the
# wanted one, and its exit code 0.
expect_output() {
  local what=$1 want=$2
  shift 2
  host_run "$@"
  if [[ $host_out == "$want" ]]; then
    check_done "$what" ""
  else
    check_done "$what" "got '${host_out//$'\n'/ | }', want '${want//$'\n'/ | }'"
  fi
}

# expect_success <what> <host arguments...>: the host's own checks (it prints them) pass, its
# exit code is 0.
expect_success() {
  local what=$1
  shift
  host_run "$@"
  [[ -z $host_out ]] || printf '%s\n' "$host_out"
  if ((host_rc == 0)); then
    check_done "$what" ""
  else
    check_done "$what" "the host's exit code is $host_rc"
  fi
}

# wine_e2e_finish <label>: the summary line; exit code 1 when any expectation failed.
wine_e2e_finish() {
  [[ ! -s $work/runs.failed ]] || check_done "the host runs after the last check" ""
  if ((failures)); then
    echo "$1: $failures failure(s)"
    exit 1
  fi
  echo "$1: passed"
}
