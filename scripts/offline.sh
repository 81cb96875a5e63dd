#!/usr/bin/env bash
# Runs a command with loopback as its only network, so no test can reach
# another address: as root, in a fresh network namespace with only "lo" up.
# Elsewhere (no root, no unshare) the command runs as it is.
set -u
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 && unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up 2>/dev/null || true; exec "$@"' offline "$@"
fi
exec "$@"
