#!/bin/sh
# The layers include one way: text <- core <- dialogue, text <- console <-
# dialogue <- main; and only console/ includes the operating system's headers.
# Usage: check_layers.sh SOURCE_DIR (the folder holding src/).
cd "$1/src" || exit 2
status=0

# allowed LAYER FOLDERS...: the project folders that files in LAYER may include.
allowed() {
  layer=$1
  shift
  for file in "$layer"/*; do
    grep -o '^#include "[a-z_]*/' "$file" | sed 's/^#include "//; s|/$||' | sort -u | while read -r used; do
      case " $* " in
        *" $used "*) ;;
        *) echo "$file includes $used/, which $layer/ may not use" ;;
      esac
    done
  done
}

report=$( (
  allowed text text
  allowed core text core
  allowed console text console
  allowed dialogue text core console dialogue
  grep -l -E '^#include <(unistd|termios|fcntl|signal|poll|windows|io|conio|pty|sys/[a-z_]+)\.h>' \
    text/* core/* dialogue/* main.cpp | sed 's/$/ includes an operating-system header/'
) )
if [ -n "$report" ]; then
  echo "$report"
  status=1
fi
exit $status
