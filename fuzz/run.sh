#!/usr/bin/env bash
# Short fuzz pass: fuzz/run.sh BUILD_FUZZ_DIR [SECONDS]
# Every target replays its seeds (fuzz/corpus/<target>/) one by one, then fuzzes
# for SECONDS from them. The targets run side by side; new inputs and crash
# artifacts go to a scratch folder, never into the committed seeds.
set -u
bin=$1
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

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
  mkdir -p "$work/$t.corpus" "$work/$t.crash"
  {
    "$bin/$t" "${dict[@]}" "$seeds"/* &&
    "$bin/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$t.crash/" "$work/$t.corpus" "$seeds"
  } >"$log" 2>&1
}

pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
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
exit $failed
