#!/bin/sh
# Runs a program of the Windows build: wine-run.sh PREFIX PROGRAM ARG...
# A Wine of the build's own (PREFIX), Japanese as the program's users'
# Windows is (ANSI code page 932), so that a run depends on nothing of the
# user's. The Wine server stays up for a while after the last program, so
# that no program starts while the server of the one before shuts down.
prefix="$1"
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# Its own output elsewhere: whoever reads ours would wait for the server.
wineserver -p30 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
