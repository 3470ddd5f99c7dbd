# The Windows ZIP package: it holds one folder, keyfit-VERSION-win64/, with
# keyfit.exe, the README, the LICENSE and the pages of docs/, every link of the
# README into docs/ leads to a page it holds, its keyfit.exe loads only the
# system's DLLs, and unpacked it answers a dialogue under Wine.
set -euo pipefail

echo "+ cpack --preset windows"
cpack --preset windows >/dev/null
zip=$(ls build-windows/keyfit-*-win64.zip)
folder=$(basename "$zip" .zip)
contents=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
want_contents=""
for entry in LICENSE README.md docs/ docs/development.md docs/packaging.md docs/performance.md docs/portability.md \
  keyfit.exe; do
  want_contents+="$folder/$entry "
done
[ "$contents" = "$want_contents" ] || { echo "$zip holds: $contents" >&2; exit 1; }
unpacked=$(mktemp -d)
unzip -q "$zip" -d "$unpacked"
for link in $(grep -o '](docs/[^)#]*' "$unpacked/$folder/README.md" | sed 's/^](//' | sort -u); do
  [ -f "$unpacked/$folder/$link" ] || { echo "$zip: the README links to $link, which it does not hold" >&2; exit 1; }
done
sh tests/check_windows_dlls.sh x86_64-w64-mingw32-objdump "$unpacked/$folder/keyfit.exe"
wine_prefix="$PWD/build-windows/wineprefix"
WINEPREFIX="$wine_prefix" sh tests/wine_server.sh start
# crlf_line_ends.in ends its lines in CR LF, as typed on Windows; the answer
# has LF alone.
status=0
sh tests/run_transcript.sh crlf_line_ends env WINEPREFIX="$wine_prefix" WINEDEBUG=-all wine "$unpacked/$folder/keyfit.exe" ||
  status=$?
WINEPREFIX="$wine_prefix" sh tests/wine_server.sh stop
((status == 0)) || exit 1
rm -rf "$unpacked"
echo "$zip: holds $folder/ with keyfit.exe, README.md, LICENSE and docs/, and answers a dialogue"
