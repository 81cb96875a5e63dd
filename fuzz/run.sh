#!/usr/bin/env bash
# Short fuzz pass: fuzz/run.sh BUILD_FUZZ_DIR [SECONDS [JOBS]]
# Every target replays its seeds (fuzz/corpus/<target>/) one by one, then fuzzes
# for SECONDS from them. JOBS targets (default: one per core) run side by side,
# so that each has a core for its SECONDS however many targets there are; new
# inputs and crash artifacts go to a scratch folder, never into the committed
# seeds.
set -u
bin=$1
seconds=${2:-20}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-fuzz.XXXXXX")
# The files the targets write themselves (the settings store, the hash journal
# and its lock) go to their own TMPDIR, in memory when the machine has a RAM
# folder: the program flushes them to disk at every save, which would set
# those targets' pace.
ram=/dev/shm
[ -d "$ram" ] && [ -w "$ram" ] || ram=${TMPDIR:-/tmp}
files=$(mktemp -d "$ram/lumora-fuzz-files.XXXXXX")
trap 'rm -rf "$work" "$files"' EXIT

targets=()
for exe in "$bin"/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$(basename "$exe")")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no target in $bin" >&2
  exit 1
fi

run_one() {
  local t=$1 seeds=$here/corpus/$1 log=$work/$1.log
  local dict=()
  [ -f "$here/${t#fuzz_}.dict" ] && dict=(-dict="$here/${t#fuzz_}.dict")
  if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "$t: no seeds under fuzz/corpus/$t" >"$log"
    return 1
  fi
  mkdir -p "$work/$t.corpus" "$work/$t.crash" "$files/$t"
  {
    TMPDIR=$files/$t "$bin/$t" "${dict[@]}" "$seeds"/* &&
    TMPDIR=$files/$t "$bin/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$t.crash/" "$work/$t.corpus" "$seeds"
  } >"$log" 2>&1
}

start=$SECONDS
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  { run_one "$t"; echo $? >"$work/$t.rc"; } &
done
wait

failed=0
for t in "${targets[@]}"; do
  if [ "$(cat "$work/$t.rc" 2>/dev/null)" = 0 ]; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$')
    echo "fuzz: $t ok (${runs:-?} runs)"
  else
    failed=1
    echo "fuzz: $t FAILED" >&2
    tail -n 60 "$work/$t.log" >&2
    for a in "$work/$t.crash"/*; do
      [ -f "$a" ] && { echo "--- $(basename "$a") (base64)" >&2; base64 "$a" | head -c 4000 >&2; echo >&2; }
    done
  fi
done
echo "fuzz: ${#targets[@]} targets, $jobs at a time, $((SECONDS - start)) s"
exit $failed
