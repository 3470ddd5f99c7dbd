# The Windows ZIP package: it holds keyfit.exe, the README and the LICENSE,
# its keyfit.exe loads only the system's DLLs, and unpacked it answers a
# dialogue under Wine.
set -euo pipefail

echo "+ cpack --preset windows"
cpack --preset windows >/dev/null
zip=$(ls build-windows/keyfit-*-win64.zip)
contents=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$contents" = "LICENSE README.md keyfit.exe " ] || { echo "$zip holds: $contents" >&2; exit 1; }
unpacked=$(mktemp -d)
unzip -q "$zip" -d "$unpacked"
sh tests/check_windows_dlls.sh x86_64-w64-mingw32-objdump "$unpacked/keyfit.exe"
wine_prefix="$PWD/build-windows/wineprefix"
WINEPREFIX="$wine_prefix" sh tests/wine_server.sh start
# crlf_line_ends.in ends its lines in CR LF, as typed on Windows; the answer
# has LF alone.
status=0
sh tests/run_transcript.sh crlf_line_ends env WINEPREFIX="$wine_prefix" WINEDEBUG=-all wine "$unpacked/keyfit.exe" ||
  status=$?
WINEPREFIX="$wine_prefix" sh tests/wine_server.sh stop
((status == 0)) || exit 1
rm -rf "$unpacked"
echo "$zip: holds keyfit.exe, README.md and LICENSE, and answers a dialogue"
