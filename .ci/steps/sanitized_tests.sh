# The tests with AddressSanitizer and UndefinedBehaviorSanitizer; a report ends
# the program that made it, so a test fails.
set -euo pipefail

echo "+ cmake --workflow --preset sanitize"
cmake --workflow --preset sanitize
