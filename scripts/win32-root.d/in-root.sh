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
for v in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINESERVER DISPLAY VX_WINE_OWN_NETWORK; do
  [ -n "${!v:-}" ] && env+=("$v=${!v}")
done
cmd=(chroot "$root" /usr/bin/env -i "${env[@]}" /usr/bin/env -C "$cwd" "$@")
if [ "$$" -ne 1 ]; then
  # Entered with nsenter into a session: CMD runs as a process group of its own, which a signal
  # to this shell ends (also the end of nsenter, its parent: win32-root gives this shell that
  # parent-death signal). What CMD leaves running when it ends by itself stays (a persistent
  # wineserver of the session).
  setsid "${cmd[@]}" <&0 &
  child=$!
  trap '[ -n "${ended:-}" ] || kill -TERM -- -$child 2>/dev/null' TERM INT HUP
else
  # As the namespace's first process this shell gets no signal it does not handle: it passes
  # them on, and when it ends, everything left in the namespace (a wineserver) ends with it.
  "${cmd[@]}" <&0 &
  child=$!
  trap '[ -n "${ended:-}" ] || kill -TERM $child 2>/dev/null' TERM INT HUP
fi
# CMD has ended when wait names it (wait -p): a trapped signal interrupts wait without a name,
# and CMD runs on. Once it has ended, its pid may be another process's: it is neither signalled
# nor asked about again.
while :; do
  rc=0
  wait -p ended "$child" || rc=$?
  [ -z "${ended:-}" ] && [ "$rc" -gt 128 ] || exit "$rc"
done
