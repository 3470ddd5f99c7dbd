# The searches on threads of their own under ThreadSanitizer: the tests that
# run them (the workers, the dialogue in memory with its threads on, the four
# turned searches of one lock at once, the dialogue with its storage refused)
# and keyfit itself on large dialogues, typical and adversarial. A report
# ends the program that made it with status 66, so a test or a run fails.
set -euo pipefail

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
echo "+ cmake --preset tsan"
cmake --preset tsan >/dev/null
echo "+ cmake --build --preset tsan --target all make_dialogue"
cmake --build --preset tsan -j "$(nproc)" --target all make_dialogue >/dev/null
echo "+ ctest --preset tsan"
ctest --preset tsan -j "$(nproc)"

for workload in 1 2 3 A B C D E F G H; do
  started=$SECONDS
  out=$(mktemp)
  echo "+ build-tsan/make_dialogue $workload | setsid timeout 600 build-tsan/keyfit"
  status=0
  build-tsan/make_dialogue "$workload" | setsid timeout 600 build-tsan/keyfit >"$out" || status=$?
  if ((status)); then
    echo "keyfit ended with status $status on dialogue $workload" >&2
    exit 1
  fi
  grep -Eq '^(vpravo na [0-9]+, vniz na [0-9]+, podxodit|pri povorote na 270 gradusov kluch ne podxodit)$' \
    <(tail -1 "$out") || { echo "dialogue $workload: no report for 270 degrees at the end" >&2; exit 1; }
  rm "$out"
  echo "dialogue $workload: $((SECONDS - started)) s"
done
