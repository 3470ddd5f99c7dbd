# Installing the release build puts the program, its gzipped manual, the
# copyright file and the changelog in place and nothing else; the README's
# command to uninstall, run as it stands, removes those four files and leaves
# the folders, emptied, as the README says.
set -euo pipefail

echo "+ cmake --install build --prefix DIR"
prefix=$(mktemp -d)
cmake --install build --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
want_installed="./bin/keyfit ./share/doc/keyfit/changelog.gz ./share/doc/keyfit/copyright ./share/man/man1/keyfit.1.gz "
[ "$installed" = "$want_installed" ] || { echo "installed: $installed" >&2; exit 1; }
echo "installed: $installed"

uninstall=$(sed -n '/^## Installing and uninstalling$/,/^## /p' README.md | sed -n 's/^    sudo \(xargs .*install_manifest.txt\)$/\1/p')
[ -n "$uninstall" ] || { echo "README.md: no command to uninstall by the manifest" >&2; exit 1; }
echo "+ $uninstall"
bash -c "$uninstall"
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
want_left="./bin ./share ./share/doc ./share/doc/keyfit ./share/man ./share/man/man1 "
[ "$left" = "$want_left" ] || { echo "left after uninstalling: $left" >&2; exit 1; }
grep -q 'This leaves the folders, emptied: `share/doc/keyfit`, and under a fresh' README.md ||
  { echo "README.md no longer says which folders uninstalling leaves" >&2; exit 1; }
rm -rf "$prefix"
echo "left after uninstalling: $left"
