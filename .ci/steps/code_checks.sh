# The code as it is kept: every C++ file of src/, tests/, bench/ and fuzz/
# formatted as .clang-format says (clang-format --dry-run --Werror), and no
# function of src/ past a cognitive complexity of 40 (clang-tidy's
# readability-function-cognitive-complexity), the POSIX files read as the
# release build compiles them and the Windows ones as the MinGW-w64 build
# does. Each file off its format, and each function past 40 with its figure,
# is named.
set -euo pipefail

cpp_files() { git ls-files -- "$@" | grep -E '\.(cc|cpp|h)$'; }

echo "+ clang-format --dry-run --Werror on src/, tests/, bench/ and fuzz/"
cpp_files src tests bench fuzz | xargs clang-format --dry-run --Werror

most=40
checks="-*,readability-function-cognitive-complexity"
config="{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: $most},
         {key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}"
# Only the compile commands are needed, so only configure; no tests.
build=build-code-checks
windows_build=build-code-checks-windows
rm -rf "$build" "$windows_build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake -S . -B "$windows_build" --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF >/dev/null

# clang reads the MinGW-w64 compiler's commands as a Windows target only when
# told so, with the C++ library headers that compiler searches.
mingw_cxx=$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p' "$windows_build/compile_commands.json" | head -n 1)
windows_args=(--extra-arg=--target=x86_64-w64-mingw32)
while read -r folder; do
  windows_args+=("--extra-arg=-isystem$folder")
done < <("$mingw_cxx" -xc++ -E -v /dev/null -o /dev/null 2>&1 |
  sed -n '/^#include <...> search starts here:/,/^End of search list./p' | sed -n 's|^ \(.*/c++.*\)|\1|p')

tidy() {
  clang-tidy --quiet --header-filter="^$PWD/src/" --checks="$checks" --config="$config" \
    --warnings-as-errors="$checks" "$@"
}

echo "+ clang-tidy: at most $most of cognitive complexity a function, on src/"
status=0
for file in $(cpp_files src); do
  case "$file" in
    *.h) continue ;;  # read through the files that include them
    *_windows.cc) tidy -p "$windows_build" "${windows_args[@]}" "$file" 2>/dev/null || status=1 ;;
    *) tidy -p "$build" "$file" 2>/dev/null || status=1 ;;
  esac
done
if ((status)); then
  echo "a function of src/ is past $most: split it into named steps" >&2
  exit 1
fi
echo "no function of src/ past $most"
