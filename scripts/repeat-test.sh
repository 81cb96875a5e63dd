#!/usr/bin/env bash
# Runs one test program many times to catch a rare failure, each run in its own
# fresh HOME (as cmake/run-test.sh makes it), several copies at once if asked,
# and keeps the output of every failing run.
#
#   scripts/repeat-test.sh [-n RUNS] [-j COPIES] [-x] [-w] [-o DIR] PROGRAM [ARGS...]
#     -n  runs in all (default 40)
#     -j  copies running at once (default 1)
#     -x  under xvfb-run, as the XVFB tests are
#     -w  with the web engine's test environment, as the WEB tests are
#     -o  folder for the logs of failing runs (default: a new one under /tmp)
#
# Run it through scripts/offline.sh for a loopback-only network. Extra
# environment (MALLOC_PERTURB_=..., QT_FATAL_WARNINGS=1) passes through.
# Exit status: 0 when every run passed, 1 otherwise.
set -u
runs=40 copies=1 xvfb=0 web=0 out=""
while getopts "n:j:xwo:" option; do
  case $option in
    n) runs=$OPTARG ;;
    j) copies=$OPTARG ;;
    x) xvfb=1 ;;
    w) web=1 ;;
    o) out=$OPTARG ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n '2,16p' "$0"; exit 2; }
program=$(readlink -f "$1"); shift
[ -x "$program" ] || { echo "not a program: $program" >&2; exit 2; }
[ -n "$out" ] || out=$(mktemp -d /tmp/repeat-test.XXXXXX)
mkdir -p "$out"

export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/lumora-test-bus
if [ $web = 1 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
fi
[ $xvfb = 1 ] || export QT_QPA_PLATFORM=offscreen

# One run: its number in $1; its log stays only when it fails.
one_run() {
  local number=$1 home log status
  shift
  home=$(mktemp -d /tmp/repeat-test-home.XXXXXX)
  log="$out/run-$number.log"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  (
    export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
           XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
    cd "$home" || exit 2
    if [ $xvfb = 1 ]; then
      exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
    else
      exec "$program" "$@"
    fi
  ) > "$log" 2>&1
  status=$?
  rm -rf "$home"
  if [ $status = 0 ]; then
    rm -f "$log"
  else
    echo "run $number: status $status (log $log)"
  fi
}

pids=()
for run in $(seq 1 "$runs"); do
  one_run "$run" "$@" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$copies" ]; do wait -n; done
done
wait "${pids[@]}" 2>/dev/null
failed=$(find "$out" -name 'run-*.log' | wc -l)
echo "$((runs - failed)) of $runs runs passed; logs of failing runs in $out"
[ "$failed" = 0 ]
