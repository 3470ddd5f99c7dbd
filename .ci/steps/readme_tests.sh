# The README's test command, exactly as a user would run it.
set -euo pipefail

test_command=$(grep -m1 -E '^ +cmake --workflow --preset test$' README.md | sed 's/^ *//')
[ -n "$test_command" ] || { echo "no test command in README.md" >&2; exit 1; }
echo "+ $test_command"
bash -c "$test_command"
