# The packages are reproducible: the same commit built again in a folder of
# another name, later, in another time zone and with another umask, gives the
# Debian package, the source package and the Windows ZIP byte for byte the
# same. On a difference diffoscope shows where. The source package also builds
# and passes every test on its own, as a distribution builds it.
set -euo pipefail
source .ci/clone_again.sh

echo "+ cpack --preset source"
cpack --preset source >/dev/null
packages=(build/keyfit_*_amd64.deb build/keyfit-*.tar.gz build-windows/keyfit-*-win64.zip)
for package in "${packages[@]}"; do
  [ -f "$package" ] || { echo "no $package: the earlier steps make it" >&2; exit 1; }
done

again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
echo "+ the same commit built again in $again/keyfit-built-again"
(
  clone_again "$again"
  cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
  cpack --preset release >/dev/null && cpack --preset source >/dev/null
  cmake --preset windows >/dev/null && cmake --build --preset windows >/dev/null
  cpack --preset windows >/dev/null
)

status=0
for package in "${packages[@]}"; do
  if cmp "$package" "$again/keyfit-built-again/$package"; then
    echo "$package: the same byte for byte"
  else
    status=1
    diffoscope --text - "$package" "$again/keyfit-built-again/$package" | head -200 || true
  fi
done
((status == 0)) || exit 1

# The source package holds what git tracks, and builds and passes its tests.
source_package=$(ls build/keyfit-*.tar.gz)
tar -tzf "$source_package" | grep -v '/$' | sed 's|^[^/]*/||' | diff - <(git ls-files | LC_ALL=C sort) >&2 ||
  { echo "$source_package does not hold the files git tracks" >&2; exit 1; }
mkdir "$again/unpacked"
tar -xzf "$source_package" -C "$again/unpacked"
echo "+ cmake --workflow --preset test, in the unpacked $source_package"
(cd "$again"/unpacked/keyfit-* && cmake --workflow --preset test >"$again/source-build.log" 2>&1) ||
  { tail -40 "$again/source-build.log"; exit 1; }
tail -3 "$again/source-build.log"
