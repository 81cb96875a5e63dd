#!/usr/bin/env bash
# Starts Lumora from the build folder, beside the simulated recorder when it is built.
set -u
build=${1:-build}; shift || true
here="$(cd "$(dirname "$0")/.." && pwd)"

# The standalone settings (external/config.conf behind the external path) live
# under the build folder, never in the source tree; beside them, what a
# deployed installation has: its logo, its icon and its colours.
run_dir="$(cd "$build" && pwd)/run/"
settings="${run_dir}external/config.conf"
mkdir -p "${run_dir}external"
cp "$here/resources/demo/external/logo.png" "$here/resources/demo/external/icon.png" \
   "$here/resources/demo/external/app.conf" "${run_dir}external/"

# The maker's servers of this launch only: the [maintenance] group of the
# settings file goes again when Lumora ends.
drop_maintenance() {
  [ -f "$settings" ] || return 0
  awk '/^\[/ { skip = ($0 == "[maintenance]") } !skip' "$settings" > "$settings.tmp" && mv "$settings.tmp" "$settings"
}

sim_pid=""
cleanup() {
  drop_maintenance
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
}
trap cleanup EXIT

sim="$build/tools/korvane-sim/korvane-sim"
if [ -x "$sim" ]; then
  sim_log="${run_dir}korvane-sim.log"
  : > "$sim_log"
  "$sim" --port 8443 --http-port 8080 > >(tee "$sim_log") 2>&1 &
  sim_pid=$!
  # It writes its recordings and certificates first, then says it is ready.
  for _ in $(seq 600); do
    grep -q '^korvane-sim: prêt' "$sim_log" && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^korvane-sim: prêt' "$sim_log"; then
    echo "L'enregistreur simulé n'a pas démarré (voir ${sim_log})" >&2
    exit 1
  fi
  authority=$(sed -n 's/^korvane-sim: autorité de test //p' "$sim_log")
  drop_maintenance
  if [ -s "$settings" ] && [ -n "$(tail -c1 "$settings")" ]; then echo >> "$settings"; fi
  printf '[maintenance]\napps_url=https://127.0.0.1:8443/wzapps/\ncrash_report_url=https://127.0.0.1:8443/traitement\nmaker_ca_file=%s\n' \
    "$authority" >> "$settings"
  echo "Mises à jour et rapports de plantage : l'enregistreur simulé, pour ce lancement (${settings})"
  # Without arguments, straight to the recorder's live page and its overlay,
  # over TLS as a recorder's session is: the banner reads its tiles from the
  # session's server only on an https address (over http, on port 79).
  if [ $# -eq 0 ]; then
    set -- --url=https://127.0.0.1:8443/live.php
    echo "Page en direct : https://127.0.0.1:8443/live.php (accepter le certificat de l'enregistreur ;"
    echo "son menu mène aux autres routes, voir README.md)"
  fi
fi
set -- "--external_path=${run_dir}" "$@"
# The web engine refuses its sandbox to root; only this script, never the
# program, switches it off, and only for a root session.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
  echo "Session root : bac à sable du moteur web désactivé pour ce lancement"
fi
"$build/lumora" "$@"
exit $?
