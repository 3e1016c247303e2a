# shellcheck shell=bash
# What scripts/win32-root and its session holder read from /proc about processes; sourced.

# started PID: when the process PID started, in clock ticks since boot (a pid taken again by a
# new process starts later); empty when there is no such process.
started() {
  sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20
}

# caller_started: the start time of the process that started this script ($PPID); empty when
# that process has ended already (this script has another parent then, and $PPID may be another
# process's pid).
caller_started() {
  local born stat f
  born=$(started "$PPID")
  { read -r stat <"/proc/$$/stat"; } 2>/dev/null || return 0
  read -r -a f <<<"${stat##*) }"
  [ "${f[1]}" = "$PPID" ] && echo "$born"
  return 0
}

# wait_user_namespace ID: waits until the process that ID names (a child of this shell, as
# remember_child of scripts/lib/own.sh names it) has left this process's user namespace (unshare
# --user has made its own) or has ended.
wait_user_namespace() {
  local self
  self=$(readlink /proc/self/ns/user)
  while child_runs "$1" && [ "$(readlink "/proc/${1% *}/ns/user" 2>/dev/null)" = "$self" ]; do
    sleep 0.02
  done
}

# namespace_first_process PID: the pid, as the machine sees it, of the first process of the
# namespace that PID's child unshare made (unshare's own child); empty when there is none.
namespace_first_process() {
  local child first=""
  for child in $(cat "/proc/$1/task/"*/children 2>/dev/null); do
    [ "$(cat "/proc/$child/comm" 2>/dev/null)" = unshare ] &&
      first=$(cat "/proc/$child/task/"*/children 2>/dev/null | awk '{print $1}')
  done
  echo "$first"
}
