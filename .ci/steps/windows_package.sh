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
# Lines ending in CR LF, as typed on Windows; the transcript has LF alone.
printf '2 2 1 2\r\n1 0\r\n0 0\r\n1 1\r\n' >"$unpacked/dialogue"
status=0
setsid timeout 60 env WINEPREFIX="$wine_prefix" WINEDEBUG=-all wine "$unpacked/keyfit.exe" <"$unpacked/dialogue" >"$unpacked/got" \
  2>"$unpacked/errors" || status=$?
WINEPREFIX="$wine_prefix" sh tests/wine_server.sh stop
printf '%s\n' \
  'vvedite visotu matrizi skvagini' \
  'vvedite shirinu matrizi skvagini' \
  'vvedite visotu matrizi klucha' \
  'vvedite shirinu matrizi klucha' \
  'vvod matrizi zamka' \
  'vvedite element [0][0]' \
  'vvedite element [0][1]' \
  'vvedite element [1][0]' \
  'vvedite element [1][1]' \
  'vvod matrizi klucha' \
  'vvedite element [0][0]' \
  'vvedite element [0][1]' \
  'matriza zamka' \
  '1 0 ' \
  '0 0 ' \
  'matriza klucha' \
  '1 1 ' \
  'vpravo na 0, vniz na 1, povorot ne nugen' \
  'povorot na 90 gradusov' \
  '1 ' \
  '1 ' \
  'vpravo na 1, vniz na 0, podxodit' \
  'povorot na 180 gradusov' \
  '1 1 ' \
  'vpravo na 0, vniz na 1, podxodit' \
  'povorot na 270 gradusov' \
  '1 ' \
  '1 ' \
  'vpravo na 1, vniz na 0, podxodit' >"$unpacked/want"
if [ "$status" != 0 ] || [ -s "$unpacked/errors" ] || ! cmp -s "$unpacked/got" "$unpacked/want"; then
  {
    echo "the packaged keyfit.exe ended with status $status and answered:"
    cat -A "$unpacked/got"
    cat "$unpacked/errors"
  } >&2
  exit 1
fi
rm -rf "$unpacked"
echo "$zip: holds keyfit.exe, README.md and LICENSE, and answers a dialogue"
