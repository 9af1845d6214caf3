#!/usr/bin/env bash
# Runs a command with one private Xvfb server, silent audio and no Mesa disk cache. The
# server never resets: a reset as one program ends would refuse the next one's connection.
set -euo pipefail
tmp=$(mktemp -d)
# XVFB_OPTIONS: more options for the server (word-split).
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset ${XVFB_OPTIONS:-} 3>"$tmp/display" \
    2>"$tmp/xvfb.log" &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export MESA_SHADER_CACHE_DISABLE=true
"$@"
