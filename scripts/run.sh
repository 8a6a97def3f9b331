#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop to show the window on: give it a virtual screen, so the
  # program still starts (look at it with: import -display :99 -window root shot.png).
  export DISPLAY=:99
  if [ ! -S /tmp/.X11-unix/X99 ]; then
    Xvfb :99 -screen 0 1280x800x24 >/dev/null 2>&1 &
    sleep 1
  fi
  echo "No display found: Quenda runs on the virtual screen :99." >&2
fi
exec ./build/src/quenda
