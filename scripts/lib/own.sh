# shellcheck shell=bash
# What the run scripts (scripts/test, scripts/demo) do to own their run, and how they and
# scripts/win32-root remember the processes they start; sourced.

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

# A process of this script's is remembered by its pid and its start time: once it has ended, bash
# has reaped it and its pid may belong to any new process, which has a later start time.

# remember_child VAR PID: sets VAR to "PID START" for PID, a child of this shell just started
# with &, or to "" when it has ended already (or its pid is another process's now, no child of
# this shell). Runs no other process, so no child of this shell can take that pid meanwhile.
remember_child() {
  local stat f
  printf -v "$1" ''
  { read -r stat <"/proc/$2/stat"; } 2>/dev/null || return 0
  read -r -a f <<<"${stat##*) }"
  # f: state, parent, ... start time (fields 3, 4 and 22 of /proc/PID/stat)
  [ "${f[0]}" != Z ] && [ "${f[1]}" = "$BASHPID" ] && printf -v "$1" '%s %s' "$2" "${f[19]}"
  return 0
}

# child_runs ID: whether the process that ID (from remember_child) names still runs.
child_runs() {
  local pid=${1% *} born=${1#* } stat f
  [ -n "$1" ] || return 1
  { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || return 1
  read -r -a f <<<"${stat##*) }"
  [ "${f[0]}" != Z ] && [ "${f[19]}" = "$born" ]
}

# end_child ID [SIGNAL]: sends SIGNAL (SIGTERM) to the process that ID names, when it still runs.
end_child() {
  child_runs "$1" && kill -"${2:-TERM}" "${1% *}" 2>/dev/null
  return 0
}
