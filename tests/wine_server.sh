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
    # The server and the processes that wineboot leaves running must not hold
    # the test run's output open, or it would wait for them.
    log="$WINEPREFIX/wine_server.log"
    # One already running for this prefix (status 2) serves as well.
    wineserver -p </dev/null >"$log" 2>&1 || [ $? = 2 ]
    # No Mono or Gecko for a new prefix: the tests need neither.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot </dev/null >>"$log" 2>&1
    ;;
  stop)
    wineserver -k || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
