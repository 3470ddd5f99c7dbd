#!/bin/sh
# The manual passes groff with every warning turned on, and man renders it
# with its sections.
set -u
page=$1
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns:"; echo "$warnings"; exit 1
fi
rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>/tmp/keyfit-man-warnings.$$) || { echo "man -l failed"; exit 1; }
man_warnings=$(cat /tmp/keyfit-man-warnings.$$); rm -f /tmp/keyfit-man-warnings.$$
if [ -n "$man_warnings" ]; then
  echo "man warns:"; echo "$man_warnings"; exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION INPUT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  printf '%s\n' "$rendered" | grep -q "^$section\$" || { echo "no $section section"; exit 1; }
done
printf '%s\n' "$rendered" | grep -q 'vvedite visotu matrizi skvagini' || { echo "the prompts are not quoted"; exit 1; }
echo "manual renders cleanly"
