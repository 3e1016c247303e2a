#!/usr/bin/env bash
# The first process of a namespace that scripts/win32-root makes (its in_namespace): a new user,
# mount and pid namespace whose root is the machine's root. Once the parent has written the id
# maps, it registers qemu-i386 in the namespace's own binfmt_misc instance, mounts the i386 root's
# proc, dev and dev/shm and every folder of VX_WIN32_NS_BINDS (colon separated) at the same path
# inside the root, brings up the loopback of a network of its own (VX_WIN32_OWN_NET=1), and then
# becomes CMD.
#
#   namespace.sh ROOT QEMU BINFMT CMD [ARGS...]
#
# Exit code 97: binfmt_misc cannot be mounted in a user namespace (Linux before 6.7).
set -euo pipefail
until grep -q . /proc/self/uid_map; do sleep 0.05; done
root=$1 qemu=$2 binfmt=$3
shift 3
mkdir -p "$binfmt"
mount -t binfmt_misc binfmt_misc "$binfmt" || {
  echo "win32-root: cannot mount binfmt_misc in a user namespace (Linux 6.7 or later needed)" >&2
  exit 97
}
# i386 ELF executables: their magic and the mask of the bytes that must match.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":qemu-i386:M::$magic:$mask:$qemu:FP" >"$binfmt/register"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
IFS=: read -r -a binds <<<"${VX_WIN32_NS_BINDS:-}"
for b in "${binds[@]}"; do
  [ -n "$b" ] && [ -d "$b" ] || continue
  mkdir -p "$root$b"
  mount --rbind "$b" "$root$b"
done
# A network of its own (VX_WIN32_OWN_NET=1) starts with its loopback down.
if [ "${VX_WIN32_OWN_NET:-}" = 1 ]; then
  PATH=$PATH:/usr/sbin:/sbin ip link set lo up || {
    echo "win32-root: cannot bring up the namespace's loopback" >&2
    exit 1
  }
fi
# CMD ends when unshare (the parent) ends, however it ends. unshare's --kill-child gave this
# process that signal, but becoming root of the namespace at an exec has cleared it.
exec setpriv --pdeathsig KILL "$@"
