#!/bin/sh
# Runs a program on a hand-written transcript as a user runs it: in a new
# session with no controlling terminal, so the closing key wait returns at
# once, and under a timeout. It must answer with NAME.out byte for byte,
# write nothing to standard error and end with status 0.
#
# Usage: run_transcript.sh NAME COMMAND...
set -u
name=$1
shift
transcripts=$(dirname "$0")/transcripts
work=$(mktemp -d)
status=0
setsid -w timeout 60 "$@" <"$transcripts/$name.in" >"$work/got" 2>"$work/errors" || status=$?
if [ "$status" != 0 ] || [ -s "$work/errors" ] || ! cmp -s "$work/got" "$transcripts/$name.out"; then
  {
    echo "$*: ended with status $status and answered $name.in with:"
    cat -A "$work/got"
    cat "$work/errors"
  } >&2
  rm -rf "$work"
  exit 1
fi
rm -rf "$work"
echo "$name: answered byte for byte"
