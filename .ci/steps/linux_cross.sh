# keyfit cross-built for 32-bit x86, 64-bit Arm and big-endian IBM Z, and its
# tests run under qemu-user. The three run at once, each into a log of its
# own, shown whole when it ends; the step fails when any of them does.
set -euo pipefail

logs=$(mktemp -d)
pids=()
for arch in i386 arm64 s390x; do
  (
    started=$SECONDS
    status=0
    cmake --workflow --preset "linux-$arch" >"$logs/$arch" 2>&1 || status=$?
    echo "linux-$arch: status $status after $((SECONDS - started)) s" >>"$logs/$arch"
    exit "$status"
  ) &
  pids+=("$!")
done
failed=0
for i in 0 1 2; do
  arch=$(echo i386 arm64 s390x | cut -d' ' -f$((i + 1)))
  wait "${pids[$i]}" || failed=1
  echo "+ cmake --workflow --preset linux-$arch"
  cat "$logs/$arch"
done
rm -rf "$logs"
exit "$failed"
