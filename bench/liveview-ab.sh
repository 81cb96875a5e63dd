#!/bin/sh
# Interleaves two builds of bench_liveview, A B A B, and prints each run and the
# medians: ./liveview-ab.sh <bench A> <bench B> <pairs> <width> <height> <buffer ms> <seconds>
set -e
A=$1; B=$2; PAIRS=${3:-5}; shift 3
out=$(mktemp -d)
i=0
while [ "$i" -lt "$PAIRS" ]; do
    "$A" "$@" | tee -a "$out/a"
    "$B" "$@" | tee -a "$out/b"
    i=$((i + 1))
done
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
for k in a b; do
    fps=$(sed 's/.*shown \([0-9.]*\) fps.*/\1/' "$out/$k" | median)
    cpu=$(sed 's/.*CPU \([0-9.]*\) ms.*/\1/' "$out/$k" | median)
    rss=$(sed 's/.*RSS \([0-9.-]*\) MB.*/\1/' "$out/$k" | median)
    echo "median $k: shown $fps fps, CPU $cpu ms per shown frame, view RSS $rss MB"
done
rm -rf "$out"
