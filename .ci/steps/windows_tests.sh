# keyfit.exe cross-built with MinGW-w64, and its tests run under Wine. A test
# that fails is run once more (the windows test preset): on a loaded machine
# Wine itself fails now and then, with "wine client error" on a Ctrl-C or a
# test program that ends with no output at all, where the same test passes
# on its next run; a fault of keyfit's fails both runs.
set -euo pipefail

echo "+ cmake --workflow --preset windows"
cmake --workflow --preset windows
