#!/usr/bin/env bash
# Starts Lumora from the build folder (and the simulated recorder beside it when built).
set -u
build=${1:-build}; shift || true
sim_pid=""
if [ -x "$build/tools/korvane-sim/korvane-sim" ]; then
  "$build/tools/korvane-sim/korvane-sim" --port 8443 &
  sim_pid=$!
  sleep 1
  echo "Enregistreur simulé : https://127.0.0.1:8443 (et http://127.0.0.1:8080)"
  # Without arguments, straight to the recorder's live page and its overlay.
  if [ $# -eq 0 ]; then
    set -- --url=http://127.0.0.1:8080/live.php
    echo "Page en direct : http://127.0.0.1:8080/live.php"
  fi
fi
# The standalone settings (external/config.conf behind the external path) live
# under the build folder, never in the source tree.
run_dir="$(cd "$build" && pwd)/run/"
mkdir -p "${run_dir}external"
set -- "--external_path=${run_dir}" "$@"
# The web engine refuses its sandbox to root; only this script, never the
# program, switches it off, and only for a root session.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
  echo "Session root : bac à sable du moteur web désactivé pour ce lancement"
fi
"$build/lumora" "$@"
rc=$?
[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
exit $rc
