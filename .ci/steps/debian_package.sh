# The Debian package of the release build, unpacked into a temporary root: its
# manual renders and its keyfit answers a dialogue.
set -euo pipefail

echo "+ cpack --preset release"
cpack --preset release >/dev/null
deb=$(ls build/keyfit_*_amd64.deb)
dpkg-deb -f "$deb" Depends | grep -q libc6 || { echo "no computed dependencies in $deb" >&2; exit 1; }
root=$(mktemp -d)
dpkg -x "$deb" "$root"
MANPATH="$root/usr/share/man" MANWIDTH=80 man keyfit | grep -q '^NAME$'
sh tests/run_transcript.sh one_tooth_beside_a_solid_cell "$root/usr/bin/keyfit"
rm -rf "$root"
echo "$deb: installs and answers a dialogue"
