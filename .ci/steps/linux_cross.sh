# keyfit cross-built for 32-bit x86, 64-bit Arm and big-endian IBM Z, and its
# tests run under qemu-user.
set -euo pipefail

for arch in i386 arm64 s390x; do
  echo "+ cmake --workflow --preset linux-$arch"
  started=$SECONDS
  cmake --workflow --preset "linux-$arch"
  echo "linux-$arch: $((SECONDS - started)) s"
done
