#!/bin/bash
# Runs a command on the current X display under a real window manager (openbox), as on a
# user's desktop: the manager is started, waited for until it has taken the display, and
# ended when the command is over. The command's status is the script's.
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true' EXIT
# A manager announces itself on the root window once it manages the display.
for _ in $(seq 1 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.05
done
"$@"
