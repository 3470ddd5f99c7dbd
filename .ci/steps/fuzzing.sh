# A bounded fuzzing run of the dialogue, every time: CI fails when the fuzz
# build cannot be made.
set -euo pipefail

clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a | grep -q / ||
  { echo "clang's fuzzer runtime is missing (libclang-rt-14-dev)" >&2; exit 1; }
cmake --preset fuzz >/dev/null || { echo "the fuzz build cannot be configured" >&2; exit 1; }
cmake --build --preset fuzz || { echo "the fuzz build failed" >&2; exit 1; }
echo "+ fuzzing the dialogue for 45 seconds"
corpus=$(mktemp -d)
cp fuzz/corpus/* "$corpus"/
log=$(mktemp)
if ! build-fuzz/dialogue_fuzz -max_total_time=45 -max_len=2048 -timeout=10 -print_final_stats=1 "$corpus" \
  >"$log" 2>&1; then
  tail -60 "$log"
  # The check that failed and its input, which the tail may have lost.
  grep -A1 '^dialogue_fuzz.cc:[0-9]*: check failed' "$log" || true
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+DONE|^Done|^stat::(number_of_executed_units|new_units_added)' "$log"
rm -rf "$corpus" "$log"
