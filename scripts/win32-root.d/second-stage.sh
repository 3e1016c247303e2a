#!/usr/bin/env bash
# The part of making an i386 root that runs inside it, through qemu-i386, in a namespace of
# scripts/win32-root: debootstrap's second stage, the root's apt sources, wine and wine32.
#
#   second-stage.sh ROOT URI SUITE
set -euo pipefail
root=$1 uri=$2 suite=$3
# In a user namespace no device node can be made; the ones of /dev are mounted instead.
# "container=lxc" tells debootstrap so.
container=lxc chroot "$root" /debootstrap/debootstrap --second-stage >/dev/null 2>&1 || {
  tail -n 20 "$root/debootstrap/debootstrap.log" >&2 2>/dev/null
  echo "win32-root: debootstrap (second stage) failed" >&2
  exit 1
}
printf 'deb %s %s main\ndeb %s %s-updates main\n' "$uri" "$suite" "$uri" "$suite" \
  >"$root/etc/apt/sources.list"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  sh -c "apt-get -qq update && apt-get install -y -qq --no-install-recommends \
         wine wine32 >/dev/null && apt-get clean" || {
  echo "win32-root: installing wine32 in the root failed" >&2
  exit 1
}
