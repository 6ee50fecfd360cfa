#!/usr/bin/env bash
# Builds the fuzzers (preset fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), makes their seeds from the simulated radio and
# runs each from its corpus; fails on any finding (crash, broken rule, hang,
# leak), which libFuzzer keeps in build/fuzz/findings/.
#
# Usage: scripts/run-fuzz.sh [SECONDS] [WORKERS] [RUN]...
#   SECONDS  how long each run fuzzes (default 15: four runs, a minute in all)
#   WORKERS  processes per run, sharing its corpus (default 1)
#   RUN      update-short, update-whole, reply, radio-options (default all four)
# The corpora grow in build/fuzz/corpus/ from one call to the next.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
workers=${2:-1}
shift $(($# < 2 ? $# : 2))
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(update-short update-whole reply radio-options)

scripts/install-deps.sh
cmake --preset fuzz
cmake --build --preset fuzz

build=build/fuzz
bin=$build/fuzz
rm -rf "$build/seeds"
mkdir -p "$build/logs" "$build/findings"
# A recorded conversation that already breaks an update's rule is a finding.
if ! "$bin/selkin-fuzz-seeds" "$build/seeds" >"$build/logs/seeds.log" 2>&1; then
  echo "seeds: FINDING" >&2
  grep ': ' "$build/logs/seeds.log" | grep -v 'replayed 0x[0-9A-F]*$' >&2 || true
  exit 1
fi

# Name, fuzzer, longest input, seeds, extra options. A whole update that
# succeeds needs about 276 KB of what the radio says; the short run stops after
# 4 KB (link-up, set-up, the first blocks) and so makes many more of them.
declare -A fuzzer=([update-short]=selkin-fuzz-update [update-whole]=selkin-fuzz-update
  [reply]=selkin-fuzz-reply [radio-options]=selkin-fuzz-radio-options)
declare -A max_len=([update-short]=4096 [update-whole]=300000 [reply]=1024 [radio-options]=256)
declare -A seeds=([update-short]=update [update-whole]=update [reply]=reply
  [radio-options]=radio-options)
declare -A extra=([radio-options]="-dict=fuzz/radio-options.dict")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for run in "${runs[@]}"; do
  [ -n "${fuzzer[$run]:-}" ] || { echo "error: no run named $run" >&2; exit 2; }
  corpus=$build/corpus/$run
  mkdir -p "$corpus"
  rm -f "$build/logs/$run"-*.log
  pids=()
  for ((w = 1; w <= workers; ++w)); do
    # shellcheck disable=SC2086 # the extra options are words
    "$bin/${fuzzer[$run]}" "$corpus" "$build/seeds/${seeds[$run]}" \
      -max_len="${max_len[$run]}" -max_total_time="$seconds" -timeout=30 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$run-" ${extra[$run]:-} \
      >"$build/logs/$run-$w.log" 2>&1 &
    pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  execs=$(awk '/stat::number_of_executed_units/ {n += $2} END {print n + 0}' "$build/logs/$run"-*.log)
  cov=$(grep -ho 'cov: [0-9]*' "$build/logs/$run"-*.log | awk '{if ($2 > m) m = $2} END {print m + 0}')
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "$run: FINDING (logs: $build/logs/$run-*.log, inputs: $build/findings/)"
    grep -h -m1 -E 'rule broken|radio option|: .*\(result|ERROR:' "$build/logs/$run"-*.log || true
  else
    echo "$run: $execs inputs, cov $cov, no finding"
  fi
done
exit "$failed"
