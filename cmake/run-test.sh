#!/usr/bin/env bash
# Runs one test in a fresh, empty HOME: run-test.sh HOME COMMAND [ARGS...]
set -u
home=$1; shift
rm -rf "$home"
mkdir -p "$home/run"
chmod 700 "$home/run"
export HOME="$home" LUMORA_TEST_HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
       XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
cd "$home"
exec "$@"
