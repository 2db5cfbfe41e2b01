#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Trials of what streamed, resampled jobs leave at their output names, run
# with the real vexa-cli (not part of the test suite: they take a while and
# kill processes on purpose).
#
#   bench/output_trials.sh BIN_DIR [ROUNDS]
#
# BIN_DIR holds vexa-cli, make_frames and the plug-ins (a build's bin folder).
#  1. Concurrency: four different jobs run alone, then all at once into one
#     folder; every output must be byte-identical to its lone run, and the
#     folder must hold nothing else.
#  2. kill -9: a large job writing over an existing output is killed at a
#     random moment, ROUNDS times (default 10); the output must be the previous
#     file or the whole new one, and nothing else may be left in the folder
#     (on a file system without unnamed files, O_TMPFILE, a killed job's
#     hidden file stays until the next write into the folder, and this trial
#     reports it).
# Exit status 0 when every trial held, 1 otherwise.
set -u

bin=${1:?usage: output_trials.sh BIN_DIR [ROUNDS]}
rounds=${2:-10}
cli="$bin/vexa-cli"
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-output-trials-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir -p "$work/frames" "$work/settings"
"$bin/make_frames" "$work/frames" 6 480 360 >/dev/null || exit 1
frames=("$work"/frames/*.tif)

job() {  # job OUT FLAGS...
  local out=$1
  shift
  "$cli" interlace "${frames[@]}" -o "$out" --settings "$work/settings" --engine stream --quiet \
    "$@" >/dev/null
}

# The same in the background, with `pid` the program's own process id (a
# backgrounded function would be a subshell, and killing that would leave
# the program running).
job_in_background() {  # job_in_background OUT FLAGS...
  local out=$1
  shift
  "$cli" interlace "${frames[@]}" -o "$out" --settings "$work/settings" --engine stream --quiet \
    "$@" >/dev/null &
  pid=$!
}

# ---- 1. Concurrency -------------------------------------------------------------
flags=(
  "--lpi 20 --width 8 --height 6 --resample 300"
  "--lpi 25 --width 6 --height 5 --resample 240"
  "--lpi 20 --width 8 --height 6 --resample 200 --horizontal"
  "--lpi 30 --width 5 --height 7 --resample 360 --no-compression"
)
mkdir -p "$work/alone" "$work/shared"
for i in "${!flags[@]}"; do
  # shellcheck disable=SC2086
  job "$work/alone/out$i.tif" ${flags[$i]} || fail "job $i alone exited $?"
done
pids=()
for i in "${!flags[@]}"; do
  # shellcheck disable=SC2086
  job_in_background "$work/shared/out$i.tif" ${flags[$i]}
  pids+=("$pid")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || fail "job $i, run with the others, exited $?"
done
for i in "${!flags[@]}"; do
  cmp -s "$work/alone/out$i.tif" "$work/shared/out$i.tif" ||
    fail "job $i wrote another file when run with the others"
done
left=$(ls -A "$work/shared" | grep -v '^out[0-3]\.tif$')
[ -z "$left" ] || fail "left in the shared folder: $left"
echo "concurrency: ${#flags[@]} jobs at once checked"

# ---- 2. kill -9 ----------------------------------------------------------------
big=(--lpi 20 --width 10 --height 8 --resample 600)
mkdir -p "$work/killed"
job "$work/killed/out.tif" --lpi 20 --width 2 --height 1 --resample 300 || fail "first output"
cp "$work/killed/out.tif" "$work/previous.tif"
# How long a whole run takes, to spread the kills over it.
start=$(date +%s%N)
job "$work/alone/big.tif" "${big[@]}" || fail "the large job alone exited $?"
span=$((($(date +%s%N) - start) / 1000000))
echo "kill -9: the large job takes ${span} ms; killing it $rounds times"
for round in $(seq 1 "$rounds"); do
  job_in_background "$work/killed/out.tif" "${big[@]}"
  delay=$((RANDOM % (span > 0 ? span : 1)))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  # The output is the previous file, or (when the kill came after the file
  # took its name, or too late) the whole new one; never anything else.
  if cmp -s "$work/killed/out.tif" "$work/alone/big.tif"; then
    echo "round $round: exit $status after ${delay} ms, the new output is in place"
    cp "$work/previous.tif" "$work/killed/out.tif"
  elif cmp -s "$work/killed/out.tif" "$work/previous.tif"; then
    echo "round $round: exit $status after ${delay} ms, the previous output is intact"
    [ "$status" -ne 0 ] || fail "round $round: exit 0 without the new output"
  else
    fail "round $round (exit $status after ${delay} ms): the output is neither file"
  fi
  left=$(ls -A "$work/killed" | grep -v '^out\.tif$')
  [ -z "$left" ] || fail "round $round (killed after ${delay} ms): left behind: $left"
done

if [ "$failures" -eq 0 ]; then
  echo "all trials held"
  exit 0
fi
echo "$failures failure(s)"
exit 1
