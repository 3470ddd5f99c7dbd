#!/bin/sh
# The layers include one way: text <- transform <- core/search, text <- core
# <- core/search <- dialogue, text <- console <- dialogue <- main.cpp (the
# top of core/, the matrix and the orientations, never includes its search);
# and only console/ includes the operating system's headers. Every entry of
# src/ must be one of the layers or main.cpp, and every layer must be there,
# so that a renamed or a new folder fails here rather than going unchecked.
# Usage: check_layers.sh SOURCE_DIR (the folder holding src/).
cd "$1/src" 2>/dev/null || {
  echo "$1/src: no such folder"
  exit 2
}
root=$(pwd -P)

layers="text transform core core/search console dialogue"

# layer_of PATH: the layer of a path relative to src/: core/search for the
# search's files, else the entry of src/ it lies in (the file's own name for
# a file at the top of src/).
layer_of() {
  case "$1" in
    core/search/*) echo core/search ;;
    */*) echo "${1%%/*}" ;;
    *) echo "$1" ;;
  esac
}

# folder_of FILE NAME QUOTED: the layer that `#include NAME` in FILE reaches
# (the file's own name for a file at the top of src/), searched as
# the compiler does: beside FILE for a quoted name, then in src/. Prints
# nothing for a header from outside src/, and "?" for a quoted name found
# nowhere or out of src/.
folder_of() {
  case "$1" in
    */*) dir=${1%/*} ;;
    *) dir=. ;;
  esac
  bases=.
  [ "$3" = quoted ] && bases="$dir ."
  for base in $bases; do
    [ -f "$base/$2" ] || continue
    path=$base/$2
    case "$path" in
      ../* | */../* | */./* | */.. | */.)
        # Where the path really leads.
        real=$(cd "$(dirname "$path")" && pwd -P)
        case "$real/" in
          "$root"/*) relative=${real#"$root"} relative=${relative#/} ;;
          *) relative="?" ;;  # out of src/
        esac
        if [ -z "$relative" ]; then basename "$path"; else layer_of "$relative/$(basename "$path")"; fi
        ;;
      *)
        layer_of "${path#./}"
        ;;
    esac
    return
  done
  [ "$3" = quoted ] && echo "?"
}

# check WHO FILE ALLOWED...: every include of FILE, which is WHO's, reaches
# a file of one of the ALLOWED layers, or a header from outside src/.
check() {
  who=$1
  file=$2
  shift 2
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\(.*\)$/\1/p' "$file" | while read -r included; do
    case "$included" in
      \"*\"*) quoted=quoted name=${included#\"} name=${name%%\"*} ;;
      \<*\>*) quoted=angled name=${included#<} name=${name%%>*} ;;
      *)
        echo "$file includes $included, which names no header"
        continue
        ;;
    esac
    folder=$(folder_of "$file" "$name" "$quoted")
    case "$folder" in
      "") ;;
      "?") echo "$file includes \"$name\", which is no file of src/" ;;
      *)
        case " $* " in
          *" $folder "*) ;;
          *) echo "$file includes $name, from $folder, which $who may not use" ;;
        esac
        ;;
    esac
  done
}

# The headers of POSIX and Windows that only console/ may include.
system_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|termios|fcntl|signal|poll|pty|utmp|util|libutil|pthread|sched|spawn|dlfcn|dirent|windows|winbase|wincon|consoleapi|processenv|io|conio|direct|process|sys/[a-z_]+)\.h>'

report=$( (
  for layer in $layers; do
    if [ ! -d "$layer" ]; then
      echo "src/$layer/ is missing: the layer's files must be there"
      continue
    fi
    # The search's files are its own layer, not core's.
    if [ "$layer" = core ]; then
      files=$(find core -path core/search -prune -o -type f -print | sort)
    else
      files=$(find "$layer" -type f | sort)
    fi
    [ -n "$files" ] || echo "src/$layer/ holds no files"
    case $layer in
      text) allowed="text" ;;
      transform) allowed="text transform" ;;
      core) allowed="text core" ;;
      core/search) allowed="text transform core core/search" ;;
      console) allowed="text console" ;;
      dialogue) allowed="text core core/search console dialogue" ;;
    esac
    printf '%s\n' "$files" | while read -r file; do
      [ -n "$file" ] || continue
      check "$layer/" "$file" $allowed
      [ "$layer" = console ] || grep -l -E "$system_headers" "$file" | sed 's/$/ includes an operating-system header/'
    done
  done
  if [ -f main.cpp ]; then
    check main.cpp main.cpp dialogue console
    grep -l -E "$system_headers" main.cpp | sed 's/$/ includes an operating-system header/'
  else
    echo "src/main.cpp is missing"
  fi
  # Anything else in src/ would go unchecked; of core/, only its search is a
  # layer of its own.
  find core -mindepth 1 -maxdepth 1 -type d | while read -r entry; do
    [ "$entry" = core/search ] || echo "src/$entry/ is no layer this check knows (core/search): add it here"
  done
  ls -A | while read -r entry; do
    case " text transform core console dialogue main.cpp " in
      *" $entry "*) ;;
      *)
        if [ -d "$entry" ]; then
          echo "src/$entry/ is no layer this check knows (text, transform, core, console, dialogue): add it here"
        else
          echo "src/$entry is neither main.cpp nor in a layer's folder"
        fi
        ;;
    esac
  done
) 2>&1)
if [ -n "$report" ]; then
  echo "$report"
  exit 1
fi
echo "every include of src/ runs one way: text <- transform, core <- core/search, console <- dialogue <- main.cpp"
