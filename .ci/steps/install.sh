# Installing the release build puts the program, its gzipped manual, the
# copyright file and the changelog in place and nothing else.
set -euo pipefail

echo "+ cmake --install build --prefix DIR"
prefix=$(mktemp -d)
cmake --install build --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
want_installed="./bin/keyfit ./share/doc/keyfit/changelog.gz ./share/doc/keyfit/copyright ./share/man/man1/keyfit.1.gz "
[ "$installed" = "$want_installed" ] || { echo "installed: $installed" >&2; exit 1; }
rm -rf "$prefix"
echo "installed: $installed"
