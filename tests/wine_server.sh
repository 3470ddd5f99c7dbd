#!/bin/sh
# Starts or stops the one Wine server that the Windows tests share, for the
# prefix in WINEPREFIX: Wine is slow to start, a running server makes each
# test's start quick. The first start makes the prefix.
# Usage: wine_server.sh start|stop
set -e
export WINEDEBUG=-all DISPLAY=
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    wineserver -p
    # No Mono or Gecko for a new prefix: the tests need neither.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot
    ;;
  stop)
    wineserver -k || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
