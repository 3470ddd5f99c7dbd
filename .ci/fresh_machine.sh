#!/usr/bin/env bash
# The README's two commands, copied as they stand, on a freshly made Debian 12
# or 13 (debootstrap --variant=minbase): no compiler, no CMake, no sudo. Not a
# step of CI, as it needs the network and a few minutes; run it as root:
#   .ci/fresh_machine.sh [--suite SUITE] FOLDER [BASE]
# SUITE is Debian's name for the release, bookworm (Debian 12, the default) or
# trixie (Debian 13). FOLDER is made and holds the chroot; BASE, if given, is
# a minbase chroot of that suite made before, copied instead of running
# debootstrap again. The chroot sees the
# host's /dev, /dev/pts and /proc through bind mounts in a mount namespace of
# its own, so they go away when the script ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
if [ "${1:-}" = --suite ]; then
  suite=$2
  shift 2
fi
root=$1
base=${2:-}

[ ! -e "$root" ] || { echo "$root exists" >&2; exit 1; }
if [ -n "$base" ]; then
  cp -a "$base" "$root"
else
  debootstrap --variant=minbase "$suite" "$root" http://deb.debian.org/debian
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The tracked files only, as a clone would have them.
mkdir "$root/root/keyfit"
git -C "$top" ls-files -z | (cd "$top" && xargs -0 tar -cf - --) | tar -xf - -C "$root/root/keyfit"

commands=$(sed -n '/^## Build and run$/,/^## /p' "$top/README.md" | sed -n 's/^    //p' | head -2)
printf '%s\n' "$commands" >"$root/root/commands"
cat >"$root/root/try" <<'TRY'
set -u
cd /root/keyfit
n=0
while IFS= read -r command; do
  n=$((n + 1))
  echo "=== command $n: $command"
  started=$SECONDS
  status=0
  # No sudo on a minbase chroot: the README's pass-through. keyfit, in a
  # session of its own, has no terminal, so its key wait ends at once.
  setsid bash -c "sudo() { \"\$@\"; }; $command" </dev/null || status=$?
  echo "=== command $n: status $status after $((SECONDS - started)) s"
done </root/commands
TRY
unshare --mount --propagation private bash -c '
  root=$1
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t proc proc "$root/proc"
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    /bin/bash /root/try
' - "$root"
