#!/bin/sh
# The layer check fails, naming the fault, on copies of src/ each broken one
# way: a layer's folder renamed, a folder it does not know, an include that
# runs the wrong way (plainly, through "..", angled, from main.cpp, from a
# subfolder; between the transform, the top of core/ and its search), an
# operating-system header outside console/ and a file at the top of src/;
# and it passes on the copy left as it is.
# Usage: check_layers_test.sh SOURCE_DIR (the folder holding src/ and tests/).
source_dir=$1
check="$source_dir/tests/check_layers.sh"
scratch=$(mktemp -d) || exit 2
trap 'rm -rf "$scratch"' EXIT
status=0

# case_of NAME WANT COMMAND: COMMAND, run in a fresh copy of src/, breaks it;
# the check must then fail with a line holding WANT, or pass for no WANT.
# The cases run side by side, each in a copy of its own, and say what went
# wrong in their .out file.
cases=0
case_of() {
  cases=$((cases + 1))
  tree=$scratch/$cases
  (
    mkdir "$tree" && cp -R "$source_dir/src" "$tree/" || {
      echo "$1: src/ cannot be copied"
      exit 2
    }
    (cd "$tree/src" && eval "$3") || {
      echo "$1: the fault cannot be made"
      exit 2
    }
    report=$(sh "$check" "$tree")
    check_status=$?
    if [ -z "$2" ]; then
      [ "$check_status" -ne 0 ] || exit 0
      echo "$1: the check gives status $check_status:"
    else
      [ "$check_status" -ne 1 ] || ! printf '%s\n' "$report" | grep -qF -- "$2" || exit 0
      echo "$1: the check gives status $check_status and not \"$2\":"
    fi
    printf '%s\n' "$report" | sed 's/^/    /'
  ) >"$tree.out" 2>&1 &
}

case_of "core renamed" "src/core/ is missing" 'mv core kernel'
case_of "core renamed, the new name" "src/kernel/ is no layer" 'mv core kernel'
case_of "a new folder" "src/util/ is no layer" 'mkdir util && echo "int x;" > util/x.h'
case_of "an empty new folder" "src/empty/ is no layer" 'mkdir empty'
case_of "core includes dialogue" "core/matrix.cc includes dialogue/dialogue.h, from dialogue, which core/ may not use" \
  'printf "#include \"dialogue/dialogue.h\"\n" >> core/matrix.cc'
case_of "text includes console through .." "text/input.cc includes ../console/console.h, from console" \
  'printf "#include \"../console/console.h\"\n" >> text/input.cc'
case_of "text includes the search, angled and spaced" \
  "text/output.cc includes core/search/search.h, from core/search" \
  'printf "#  include <core/search/search.h>\n" >> text/output.cc'
case_of "the search renamed" "src/core/search/ is missing" 'mv core/search core/find'
case_of "the search renamed, the new name" "src/core/find/ is no layer" 'mv core/search core/find'
case_of "transform includes core" \
  "transform/fourier.cc includes core/matrix.h, from core, which transform/ may not use" \
  'printf "#include \"core/matrix.h\"\n" >> transform/fourier.cc'
case_of "transform includes the search through .." \
  "transform/fourier.h includes ../core/search/search_cost.h, from core/search, which transform/ may not use" \
  'printf "#include \"../core/search/search_cost.h\"\n" >> transform/fourier.h'
case_of "the top of core includes its search" \
  "core/orientation.h includes core/search/search.h, from core/search, which core/ may not use" \
  'printf "#include \"core/search/search.h\"\n" >> core/orientation.h'
case_of "the top of core includes the transform" \
  "core/matrix.cc includes transform/fourier.h, from transform, which core/ may not use" \
  'printf "#include \"transform/fourier.h\"\n" >> core/matrix.cc'
case_of "the search includes console" \
  "core/search/search.cc includes console/console.h, from console, which core/search/ may not use" \
  'printf "#include \"console/console.h\"\n" >> core/search/search.cc'
case_of "the search includes dialogue through .." \
  "core/search/key_masks.cc includes ../../dialogue/dialogue.h, from dialogue, which core/search/ may not use" \
  'printf "#include \"../../dialogue/dialogue.h\"\n" >> core/search/key_masks.cc'
case_of "dialogue includes the transform" \
  "dialogue/dialogue.cc includes transform/fourier.h, from transform, which dialogue/ may not use" \
  'printf "#include \"transform/fourier.h\"\n" >> dialogue/dialogue.cc'
case_of "the search includes unistd.h" "core/search/search.cc includes an operating-system header" \
  'printf "#include <unistd.h>\n" >> core/search/search.cc'
case_of "main.cpp includes core" "main.cpp includes core/matrix.h, from core, which main.cpp may not use" \
  'printf "#include \"core/matrix.h\"\n" >> main.cpp'
case_of "a subfolder of core includes dialogue" "core/detail/x.h includes dialogue/dialogue.h" \
  'mkdir core/detail && printf "#include \"dialogue/dialogue.h\"\n" > core/detail/x.h'
case_of "an include of no file" "includes \"core/gone.h\", which is no file of src/" \
  'printf "#include \"core/gone.h\"\n" >> core/matrix.cc'
case_of "core includes unistd.h" "core/matrix.cc includes an operating-system header" \
  'printf "#include <unistd.h>\n" >> core/matrix.cc'
case_of "a file at the top of src/" "src/extra.h is neither main.cpp nor in a layer's folder" 'touch extra.h'
case_of "main.cpp gone" "src/main.cpp is missing" 'rm main.cpp'

case_of "the copy left as it is" "" ':'
wait
i=0
while [ "$i" -lt "$cases" ]; do
  i=$((i + 1))
  if [ -s "$scratch/$i.out" ]; then
    cat "$scratch/$i.out"
    status=1
  fi
done
[ "$status" -ne 0 ] || echo "the layer check fails on each broken copy of src/ and passes on the copy left as it is"
exit $status
