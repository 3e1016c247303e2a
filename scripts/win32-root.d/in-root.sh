#!/usr/bin/env bash
# Runs CMD inside the i386 root, in the folder CWD (the caller's), with a plain environment plus
# Wine's variables. Run in a namespace of scripts/win32-root: as its first process (pid 1) or
# entered with nsenter.
#
#   in-root.sh ROOT CWD CMD [ARGS...]
set -euo pipefail
root=$1 cwd=$2
shift 2
{ : <&0; } 2>/dev/null || exec </dev/null # a caller without stdin (CI)
env=(PATH=/usr/local/bin:/usr/bin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb)
for v in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINESERVER DISPLAY; do
  [ -n "${!v:-}" ] && env+=("$v=${!v}")
done
if [ "$$" -ne 1 ]; then
  # Entered with nsenter: CMD ends when nsenter (this process's parent) ends, however it ends.
  exec setpriv --pdeathsig KILL chroot "$root" /usr/bin/env -i "${env[@]}" /usr/bin/env -C "$cwd" "$@"
fi
# As the namespace's first process this shell gets no signal it does not handle: it passes
# them on, and when it ends, everything left in the namespace (a wineserver) ends with it.
chroot "$root" /usr/bin/env -i "${env[@]}" /usr/bin/env -C "$cwd" "$@" <&0 &
child=$!
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
while :; do
  rc=0
  wait "$child" || rc=$?
  kill -0 "$child" 2>/dev/null || exit "$rc"
done
