# keyfit built by zig 0.11's C++ compiler: for macOS on x86-64 and arm64 (no
# test can run there; the check of the C library reads the Mach-O objects),
# and for Linux on x86-64 and arm64 as static programs with musl, whose whole
# suite runs, natively and under qemu-aarch64, before each is packed into
# keyfit-VERSION-linux-ARCH-static.tar.gz. The static tarballs of a second
# build, in another folder, are then the same byte for byte. zig comes from
# the npm registry, checked against its recorded integrity
# (.ci/fetch_zig.sh), and is used for these builds alone.
set -euo pipefail
source .ci/clone_again.sh

zig_dir=$(.ci/fetch_zig.sh)
export PATH="$zig_dir:$PATH"
# zig's caches (the C libraries and libc++ it builds for each target), outside
# the repository and shared by the builds of this step.
cache=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/keyfit-zig
export ZIG_GLOBAL_CACHE_DIR=$cache/global ZIG_LOCAL_CACHE_DIR=$cache/local
echo "zig $(zig version) from $zig_dir"

presets=(macos-x86_64 macos-arm64 linux-static-x86_64 linux-static-arm64)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The four at once, each with a log of its own, shown whole when it fails.
started=$SECONDS
for preset in "${presets[@]}"; do
  (
    preset_started=$SECONDS
    status=0
    cmake --workflow --preset "$preset" >"$logs/$preset.log" 2>&1 || status=$?
    echo "$((SECONDS - preset_started))" >"$logs/$preset.time"
    exit $status
  ) &
  echo $! >"$logs/$preset.pid"
done
status=0
for preset in "${presets[@]}"; do
  if wait "$(cat "$logs/$preset.pid")"; then
    echo "$preset: passed in $(cat "$logs/$preset.time") s"
    grep -E "tests passed|CPack: - package: " "$logs/$preset.log" | sed 's/^/  /' || true
    # What the C library check found, which ctest shows only on a failure.
    grep -h -e "^keyfit takes from the C library" -e "^and the compiler calls on its own" \
      "build-$preset/Testing/Temporary/LastTest.log" | sed 's/^/  /' || true
  else
    status=1
    echo "$preset: failed after $(cat "$logs/$preset.time") s" >&2
    cat "$logs/$preset.log" >&2
  fi
done
echo "the four builds: $((SECONDS - started)) s"
((status == 0)) || exit 1

# No warning from zig's compiler or linker in any of the four. zig's own
# sources of musl, which it compiles once into its cache, are not keyfit's:
# one of musl's start files (dlstart.c, for the static position-independent
# program) draws a warning of clang 16's that musl's C does not heed.
if grep -h "warning:" "$logs"/*.log | grep -v -e "^$zig_dir/lib/libc/" -e "^[0-9]* warnings* generated\.$" >&2; then
  echo "zig's compiler or linker warned" >&2
  exit 1
fi
# Each program for its system and processor.
check_file() {
  file -b "$1" | grep -q "$2" || { echo "$1 is not $2: $(file -b "$1")" >&2; exit 1; }
  echo "$1: $(file -b "$1" | cut -d, -f1-3)"
}
check_file build-macos-x86_64/keyfit "Mach-O 64-bit x86_64 executable"
check_file build-macos-arm64/keyfit "Mach-O 64-bit arm64 executable"
check_file build-linux-static-x86_64/keyfit "ELF 64-bit LSB.*x86-64.*static"
check_file build-linux-static-arm64/keyfit "ELF 64-bit LSB.*ARM aarch64.*static"

# The tarballs: what they hold, and the same from a second build.
tarballs=()
for arch in x86_64 arm64; do
  tarball=$(ls build-linux-static-$arch/keyfit-*-linux-$arch-static.tar.gz)
  tarballs+=("$tarball")
  folder=$(basename "$tarball" .tar.gz)
  listing=$(tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')
  want=""
  for entry in LICENSE README.md docs/development.md docs/packaging.md docs/performance.md docs/portability.md \
    keyfit keyfit.1; do
    want+="$folder/$entry "
  done
  [ "$listing" = "$want" ] || { echo "$tarball holds $listing, not $want" >&2; exit 1; }
  # Every link of its README into docs/ leads to a page it holds.
  for link in $(tar -xzOf "$tarball" "$folder/README.md" | grep -o '](docs/[^)#]*' | sed 's/^](//' | sort -u); do
    [[ " $listing " == *" $folder/$link "* ]] || { echo "$tarball: the README links to $link, not held" >&2; exit 1; }
  done
  echo "$tarball: $listing"
done
again=$(mktemp -d)
trap 'rm -rf "$logs" "$again"' EXIT
echo "+ the same commit built again in $again/keyfit-built-again"
(
  clone_again "$again"
  for arch in x86_64 arm64; do
    # keyfit alone, packed only to be compared: the tests ran in the first
    # build, and their build changes nothing in the tarball.
    (cmake --preset linux-static-$arch -DBUILD_TESTING=OFF -DKEYFIT_PACK_UNTESTED=ON &&
      cmake --build --preset linux-static-$arch &&
      cpack --preset linux-static-$arch) >"$logs/again-$arch.log" 2>&1 &
    echo $! >"$logs/again-$arch.pid"
  done
  for arch in x86_64 arm64; do
    wait "$(cat "$logs/again-$arch.pid")" || { cat "$logs/again-$arch.log" >&2; exit 1; }
  done
)
status=0
for tarball in "${tarballs[@]}"; do
  if cmp "$tarball" "$again/keyfit-built-again/$tarball"; then
    echo "$tarball: the same byte for byte"
  else
    status=1
    diffoscope --text - "$tarball" "$again/keyfit-built-again/$tarball" | head -200 || true
  fi
done
echo "zig_builds: $((SECONDS - started)) s after zig was at hand"
exit $status
