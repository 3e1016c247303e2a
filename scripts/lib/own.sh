# shellcheck shell=bash
# What the run scripts (scripts/test, scripts/demo) do to own their run; sourced.

# own_processes [SPARE]: marks every process this script starts from now on (a variable of this
# run's own in their environment) and starts scripts/lib/reaper.py, which ends the marked ones
# once this script has ended, however it ends (SIGKILL too). SPARE: see reaper.py.
own_processes() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  own_mark=VX_OWNED_$$_${EPOCHREALTIME/[.,]/}
  export "$own_mark=1"
  setsid /usr/bin/python3 "$here/reaper.py" "$$" "$own_mark=1" ${1:+"$1"} \
    </dev/null >/dev/null 2>&1 &
}

# hold_build FOLDER WHAT: holds the lock of the build folder FOLDER for as long as this script
# (and what it starts) runs, so that a second run from the same checkout cannot remove or
# replace what this one builds and counts; when another run holds it, says which and fails.
hold_build() {
  local folder=$1 what=$2 note=$1/.run.holder
  mkdir -p "$folder" || return 1
  exec {build_lock}>>"$folder/.run.lock" || return 1
  if ! flock -n "$build_lock"; then
    echo "$what: another run uses $folder: $(cat "$note" 2>/dev/null || echo "one that left no note");" \
      "this one stops (wait for it to end, or end it)" >&2
    exec {build_lock}>&-
    return 1
  fi
  echo "$what (pid $$, started $(date '+%F %T %Z'))" >"$note"
}

# in_background CMD [ARGS...]: runs CMD and waits for it, so that a signal to this script is
# handled at once (a trap waits for a command in the foreground to end first).
in_background() {
  "$@" &
  wait "$!"
}
