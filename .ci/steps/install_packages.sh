# Installs what a fresh Debian machine lacks for the steps of CI.
set -euo pipefail

# The build, the tests and the Debian package.
packages=(g++ cmake libgtest-dev groff-base man-db dpkg-dev file)
# The code's checks: its format, and the complexity of its functions.
packages+=(clang-format clang-tidy)
# The fuzz build (clang and its fuzzer runtime, for Debian 12's clang 14) and
# the package check.
packages+=(clang libclang-rt-14-dev lintian)
# The Windows build: MinGW-w64, and Wine with Python and unzip for its tests
# and the ZIP check.
packages+=(g++-mingw-w64-x86-64-posix wine wine64 python3 unzip)
# The check of reproducible packages: a second clone, and diffoscope to show
# a difference.
packages+=(git diffoscope)
# The Linux builds for other processors: Debian's cross compilers, and
# qemu-user for their tests.
packages+=(g++-i686-linux-gnu g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user)
# The builds with zig: npm, which .ci/fetch_zig.sh fetches zig with (Debian's
# own where the machine has none of its own), llvm-nm, which reads the macOS
# programs' Mach-O objects, and llvm-strip, which strips the static arm64
# program.
packages+=(llvm-14)
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "+ installing ${missing[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "every package is installed"
fi
