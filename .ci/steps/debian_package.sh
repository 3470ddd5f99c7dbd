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
got=$(printf '1 2 1 1\n2 0\n1\n' | setsid timeout 10 "$root/usr/bin/keyfit")
want='vvedite visotu matrizi skvagini
vvedite shirinu matrizi skvagini
vvedite visotu matrizi klucha
vvedite shirinu matrizi klucha
vvod matrizi zamka
vvedite element [0][0]
vvedite element [0][1]
vvod matrizi klucha
vvedite element [0][0]
matriza zamka
2 0 
matriza klucha
1 
vpravo na 1, vniz na 0, povorot ne nugen
povorot na 90 gradusov
1 
vpravo na 1, vniz na 0, podxodit
povorot na 180 gradusov
1 
vpravo na 1, vniz na 0, podxodit
povorot na 270 gradusov
1 
vpravo na 1, vniz na 0, podxodit'
[ "$got" = "$want" ] || { echo "the packaged keyfit answered:"; echo "$got"; exit 1; } >&2
rm -rf "$root"
echo "$deb: installs and answers a dialogue"
