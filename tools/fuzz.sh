#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer over AddressSanitizer + UndefinedBehaviorSanitizer, in
# build-asan/, the tree tools/sanitize.sh also uses) and runs every target for a given time on its
# seeds (fuzz/corpus/<target>/), a few at a time. New inputs collect in build-asan/fuzz-out/<target>/
# corpus/; a crash, a hang or a leak leaves its input beside it and fails the script. Prints, per
# target, the executions and the time run.
#
# With --runs (and --seed) each target runs that many inputs from that random seed instead of for a
# time: the same exploration on any machine, as the test command wants it (a run for a time finds
# more on a faster machine, and so can fail one day and pass the next).
#
# Usage: tools/fuzz.sh [--time SECONDS (default 30) | --runs N [--seed S (default 1)]] [--jobs N (default 2)]
#                      [--no-build] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/sanitizers/clang_tree.sh

seconds=30 runs=0 seed=1 jobs=2 build=1 targets=()
while (($#)); do
  case $1 in
    --time) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
((${#targets[@]})) || targets=($(cd fuzz && ls -- *_fuzzer.cpp | sed 's/\.cpp$//'))

if ((build)); then
  configure_clang_tree "$asan_tree" address,undefined -DQELD_FUZZ=ON
  cmake --build "$asan_tree" -j2 --target "${targets[@]}"
fi

# Scratch folders in memory where there is such a file system: the settings and the registry are
# written with fsync, which would otherwise bound those targets to the disk's pace.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm

# run_target NAME: one libFuzzer run; its log is fuzz-out/NAME/log, its exit status fuzz-out/NAME/status.
run_target() {
  local name=$1 out=$asan_tree/fuzz-out/$1 code=0
  mkdir -p "$out/corpus"
  rm -f "$out"/{crash,leak,timeout,oom,slow-unit}-*  # what an earlier run found
  local extent=(-max_total_time="$seconds")
  ((runs)) && extent=(-runs="$runs" -seed="$seed")
  # -timeout: an input that takes this long is a hang. -rss_limit_mb: libFuzzer's default; memory
  # really used beyond it is a finding. -malloc_limit_mb: the picture decoder (a system library)
  # reserves whatever size a PNG chunk claims, up to 4 GiB, before it finds the data missing; the
  # reservation is never touched and costs nothing outside the sanitizer.
  "$asan_tree/fuzz/$name" "${extent[@]}" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=4608 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus" "fuzz/corpus/$name" > "$out/log" 2>&1 || code=$?
  echo "$code" > "$out/status"
}

for name in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  rm -f "$asan_tree/fuzz-out/$name/status"
  run_target "$name" &
done
wait

failed=0
printf '%-28s %12s %8s  %s\n' target executions seconds result
for name in "${targets[@]}"; do
  out=$asan_tree/fuzz-out/$name
  result=ok
  [[ $(cat "$out/status" 2>/dev/null) == 0 ]] || { result=FAILED; failed=1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$out/log" | tail -1)
  printf '%-28s %12s %8s  %s\n' "$name" "${runs:--}" "${took:--}" "$result"
  if [[ $result != ok ]]; then
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$out/log" | head -20 | sed 's/^/    /'  || true
  fi
done
exit $failed
