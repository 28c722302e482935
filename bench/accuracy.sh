#!/usr/bin/env bash
# The accuracy report: builds dravel and bench/accuracy.cc, checks that the
# in-process allocation is the program's own, runs every table of
# bench/accuracy_tables over many seeds against the exact probabilities of
# being best, and writes docs/accuracy.md and docs/accuracy.png.
#
#   bench/accuracy.sh [SEEDS [FIRST_SEED]]
#
# SEEDS (default 10000) consecutive seeds from FIRST_SEED (default
# 1767225600, 2026-01-01 00:00:00 UTC): what that many runs a second apart
# would get from the clock. Run by hand, as root if tools are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seeds=${1:-10000}
first_seed=${2:-1767225600}
build=build/accuracy
out=$build/results

# The battery, in report order: file name in bench/accuracy_tables, then
# what the table is there to show.
tables=(
  "zero_counts|No data at all against no successes in 50 trials: two shape-0.5 posteriors, unbounded densities at the ends."
  "zero_successes|Four arms with zero counts: 0/0, 0/50, 1/50 and 0/10."
  "small_samples|A handful of trials per arm and one unknown arm."
  "small_counts|Trials 0, 0, 1, 2, 5 and 10 (successes 0, 0, 1, 1, 2, 3): shapes 0.5 to 7.5, and 1 of 1, whose density is unbounded at 1."
  "new_arms|Ten new arms, every count 0: each is best with probability exactly 1/10."
  "near_tie|A near-tie: 50 against 51 successes in 1,000 trials."
  "near_tie_5|Five arms within 3 successes of each other in 2,000 trials."
  "equal_20|Twenty identical arms (10/100): each is best with probability exactly 1/20."
  "leader|One clear leader (6 %) against 4 % and 3.5 % arms: probabilities near 1 and near 0.01."
  "tiny|A leader and trailing arms down to p = 0.001 and 0.0002, where one round (1/5,000 = 0.0002) is a fifth of the value or all of it."
  "dominant|One dominant arm, 200/1000 against five of 20/1000: the others' probabilities are about 1e-43."
  "realistic_20|A realistic 20-arm table: 95 to 5,600 trials, rates of 0 to 6 %, one arm without data; probabilities from 3e-6 to 0.84."
)

# --- tools -----------------------------------------------------------------
need=()
for p in cmake ninja-build g++ libboost-dev gnuplot-nox faketime; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' ||
    need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "accuracy: installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# --- build -----------------------------------------------------------------
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DDRAVEL_BENCH=ON >/dev/null
cmake --build "$build" --target dravel bench_accuracy >/dev/null
accuracy=$build/bench/accuracy
dravel=$build/dravel

# --- the in-process runs are the program's ---------------------------------
# dravel seeds from the clock: with the clock frozen at FIRST_SEED its report
# must be the in-process one for that seed, byte for byte.
clock=$(TZ=UTC date -d "@$first_seed" '+%Y-%m-%d %H:%M:%S')
for entry in "${tables[@]}"; do
  name=${entry%%|*}
  table=bench/accuracy_tables/$name.txt
  if ! cmp -s <(TZ=UTC faketime -f "$clock" "$dravel" "$table") \
              <("$accuracy" report "$table" "$first_seed"); then
    echo "accuracy: $table: dravel's report at seed $first_seed differs" \
         "from the in-process one" >&2
    exit 1
  fi
done

# --- runs: one process per table, in parallel ------------------------------
rm -rf "$out"
mkdir -p "$out"
started=$(date +%s)
pids=()
for entry in "${tables[@]}"; do
  name=${entry%%|*}
  "$accuracy" stats "bench/accuracy_tables/$name.txt" "$first_seed" "$seeds" \
    >"$out/$name.tsv" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
elapsed=$(( $(date +%s) - started ))

# --- docs/accuracy.md ------------------------------------------------------
mkdir -p docs
commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD -- random command tests/reference bench || commit="$commit (with local changes)"
machine="$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs, $(uname -sr), Debian $(cat /etc/debian_version), $(g++ --version | head -1)"
date_utc=$(date -u '+%Y-%m-%d %H:%M UTC')

descriptions=$out/descriptions.txt
: >"$descriptions"
for entry in "${tables[@]}"; do
  printf '%s\t%s\n' "${entry%%|*}" "${entry#*|}" >>"$descriptions"
done
files=()
for entry in "${tables[@]}"; do files+=("$out/${entry%%|*}.tsv"); done

awk -v seeds="$seeds" -v first_seed="$first_seed" -v commit="$commit" \
     -v machine="$machine" -v date_utc="$date_utc" -v elapsed="$elapsed" \
     -v clock="$clock" -v plotdata="$out/plot.dat" \
     -v descriptions="$descriptions" -f bench/accuracy_report.awk \
     "${files[@]}" >docs/accuracy.md

# --- docs/accuracy.png -----------------------------------------------------
# One colour per table; twelve that stay apart on white.
colours=('#1f77b4' '#ff7f0e' '#2ca02c' '#d62728' '#9467bd' '#8c564b'
         '#e377c2' '#17becf' '#bcbd22' '#000000' '#7f7f7f' '#aec7e8')
plots_linear=() plots_log=()
index=0
for entry in "${tables[@]}"; do
  name=${entry%%|*}
  colour=${colours[$((index % ${#colours[@]}))]}
  style="with yerrorbars pt 7 ps 0.7 lc rgb '$colour'"
  plots_linear+=("'$out/plot.dat' index $index using 1:2:3:4 $style title '$name' noenhanced")
  plots_log+=("'$out/plot.dat' index $index using 1:2:5:4 $style notitle")
  index=$((index + 1))
done
join_plots() { local IFS=','; echo "$*"; }
gnuplot <<EOF
set terminal pngcairo size 1500,700 font ",11"
set output 'docs/accuracy.png'
set multiplot layout 1,2 title "dravel's mean share over $seeds seeds (bars: ±2 sd of one run) against the exact probability of being best"
set key top left font ",9"
set grid
set xlabel 'exact probability of being best'
set ylabel "dravel's share"
set xrange [0:1]
set yrange [0:1]
set size square
set title 'linear (every arm)' font ',10'
plot x with lines dt 2 lc rgb '#808080' title 'y = x', $(join_plots "${plots_linear[@]}")
set logscale xy
set xrange [1e-6:1]
set yrange [1e-6:1.5]
set format x '10^{%L}'
set format y '10^{%L}'
set title 'log-log (arms with p >= 1e-6)' font ',10'
plot x with lines dt 2 lc rgb '#808080' notitle, $(join_plots "${plots_log[@]}")
unset multiplot
EOF
echo "accuracy: wrote docs/accuracy.md and docs/accuracy.png ($seeds seeds, ${elapsed}s)"
