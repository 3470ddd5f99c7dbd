# keyfit.exe cross-built with MinGW-w64, and its tests run under Wine.
set -euo pipefail

echo "+ cmake --workflow --preset windows"
cmake --workflow --preset windows
