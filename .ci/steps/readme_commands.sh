# The README's two commands, copied as they stand: the first builds and starts
# keyfit, the second builds everything and runs every test. As root without
# sudo, as CI runs, through a pass-through sudo.
set -euo pipefail

commands=$(sed -n '/^## Build and run$/,/^## /p' README.md | sed -n 's/^    //p' | head -2)
run_command=$(sed -n 1p <<<"$commands")
test_command=$(sed -n 2p <<<"$commands")
[[ "$run_command" == *' && ./build/keyfit' ]] || { echo "README.md: the first command does not start ./build/keyfit: $run_command" >&2; exit 1; }
[[ "$test_command" == *' && cmake --workflow --preset test' ]] ||
  { echo "README.md: the second command does not run the tests: $test_command" >&2; exit 1; }
pass_through=
command -v sudo >/dev/null || pass_through='sudo() { "$@"; }; '

rm -rf build
log=$(mktemp)
echo "+ $run_command"
# keyfit in a session of its own with no terminal, so the key wait ends at once.
setsid timeout 600 bash -c "$pass_through$run_command" >"$log" 2>&1 || { cat "$log"; exit 1; }
grep -q '^vvedite visotu matrizi skvagini$' "$log" || { cat "$log"; echo "keyfit did not start" >&2; exit 1; }
[ ! -e build/keyfit_tests ] || { echo "the first command built the tests too" >&2; exit 1; }
tail -3 "$log"
rm "$log"

echo "+ $test_command"
bash -c "$pass_through$test_command"
