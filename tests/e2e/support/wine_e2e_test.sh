#!/usr/bin/env bash
# The checks of wine_e2e.sh with a stand-in wine runner: a host run that exits non-zero in the
# middle of a runner fails its check, which says what ran, the exit code and the output, and the
# runner goes on to its other checks and its summary.
set -euo pipefail
support=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vx-wine-e2e-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The stand-in runner: `echo WORDS...` prints each word on a line of its own (CR LF, as Wine's
# console does); `crash` prints a line, an error line and exits with 3.
cat >"$tmp/fake-wine-run" <<'RUNNER'
#!/usr/bin/env bash
shift 2 # the host and the DLL's folder
case $1 in
  echo) shift; printf '%s\r\n' "$@" ;;
  crash) printf 'half a line\r\n'; echo "page fault at 0x0" >&2; exit 3 ;;
esac
RUNNER
cat >"$tmp/runner.sh" <<RUNNER
set -euo pipefail
source "$support/wine_e2e.sh"
wine_e2e_setup stand-in "\$@"
expect_output "before the crash" "a\${nl:=\$'\\n'}b" echo a b
expect_output "the crash, by expect_output" "whatever" crash
expect_output "after the crash" "c" echo c
out=\$(run crash)
expect_match "the crash, by run and expect_match" "\$out" "half a line"
run echo quiet >/dev/null
expect_success "the crash, by expect_success" crash
expect_success "a host that passes" echo d
run crash >/dev/null
wine_e2e_finish "stand-in runner"
RUNNER
: >"$tmp/host.exe"
: >"$tmp/VORLIX.dll"
chmod +x "$tmp/fake-wine-run"

rc=0
out=$(cd "$tmp" && TMPDIR=$tmp VX_WINE_ISOLATED=1 bash "$tmp/runner.sh" "$tmp/host.exe" \
  "$tmp/VORLIX.dll" "$tmp/fake-wine-run" 2>&1) || rc=$?

failed=0
expect() { # expect <what> <pattern (grep -E) that some line of the runner's output matches>
  if ! grep -Eq -- "$2" <<<"$out"; then
    echo "FAILED: $1 (no line matches '$2')"
    failed=1
  fi
}
[[ $rc == 1 ]] || { echo "FAILED: the runner's exit code is $rc, not 1"; failed=1; }
expect "a check before the crash passes" '^ok   before the crash$'
expect "the crash fails its check, with what it got" \
  "^FAILED: the crash, by expect_output: got 'half a line', want 'whatever'$"
expect "the failure says what ran" '^  ran: host\.exe crash$'
expect "the failure gives the exit code" '^  exit code: 3$'
expect "the failure gives the output" '^  \| half a line$'
expect "the failure gives the error output" '^  ! page fault at 0x0$'
expect "the runner goes on after the crash" '^ok   after the crash$'
expect "a crash in \$(run ...) fails the next check" \
  '^FAILED: the crash, by run and expect_match: a host run exited with code 3$'
expect "the host's own exit code fails expect_success" \
  "^FAILED: the crash, by expect_success: the host's exit code is 3$"
expect "a check after a failed one passes" '^ok   a host that passes$'
expect "a crash after the last check is counted" \
  '^FAILED: the host runs after the last check: a host run exited with code 3$'
expect "the summary counts every failure" '^stand-in runner: 4 failure\(s\)$'
if grep -q "^  | quiet" <<<"$out"; then
  echo "FAILED: a passing run's output is shown although its checks passed"
  failed=1
fi
if compgen -G "$tmp/vx-e2e-stand-in.*" >/dev/null; then
  echo "FAILED: the runner's work folder is left behind"
  failed=1
fi
if ((failed)); then
  echo "--- the runner's output:"
  echo "$out"
  exit 1
fi
echo "wine_e2e.sh checks: passed"
