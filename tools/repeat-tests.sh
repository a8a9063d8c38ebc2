#!/usr/bin/env bash
# Runs the tests again and again on a few CPUs, to find the ones that fail only sometimes.
#   tools/repeat-tests.sh [-n RUNS] [-c CPUS] [-t TREE]... [REGEX]
#   -n RUNS  how many runs in a row (default 5)
#   -c CPUS  how many CPUs (taken from the first ones this shell may use), or a list such
#            as 4,5 or 6-7 (default 2); ctest runs as many tests at once as there are CPUs
#   -t TREE  a build tree: i686, x86_64 or a path (default: both trees, as tools/test.sh)
#   REGEX    only the tests whose names match (ctest -R); their fixtures run too
# Builds the trees first (on every CPU), then runs ctest under taskset. Stops at the first
# run that fails and keeps its output; every run's output and the summary (seconds per
# run) stay in build/repeat-tests/<start time>-<process id>/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5 cpus=2 trees=() regex=()
while getopts "n:c:t:h" option; do
  case "$option" in
    n) runs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    t) trees+=("$OPTARG") ;;
    *) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] || regex=(-R "$1")
[ ${#trees[@]} -gt 0 ] || trees=(i686 x86_64)

allowed_cpus() {  # the CPUs this shell may run on, one per line
  local part
  for part in $(sed -n 's/^Cpus_allowed_list:\s*//p' /proc/self/status | tr ',' ' '); do
    if [[ "$part" == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
if [[ "$cpus" =~ ^[0-9]+$ ]]; then
  list=$(allowed_cpus | head -n "$cpus" | paste -sd,)
  [ "$(echo "$list" | tr ',' '\n' | wc -l)" -eq "$cpus" ] || { echo "only $(allowed_cpus | wc -l) CPUs here" >&2; exit 2; }
else
  list=$cpus
fi
count=$(taskset -c "$list" nproc)

tree_dir() {
  case "$1" in
    i686 | x86_64) echo "$root/build/$1" ;;
    *) (cd "$1" && pwd) ;;
  esac
}
for tree in "${trees[@]}"; do
  case "$tree" in
    i686 | x86_64) "$root/tools/build.sh" "$tree" ;;
    *) cmake --build "$(tree_dir "$tree")" ;;
  esac
done

# A run needs the tree's display and Wine server to itself (and started under taskset): a
# server lingers a minute after its last program, so wait for that; anything longer is a
# run in progress.
cache_of() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
tree_idle() {
  [ -z "$(env WINEPREFIX="$(cache_of "$1" EBX_WINEPREFIX)" DISPLAY="$(cache_of "$1" EBX_DISPLAY)" \
            "$root/tools/harness/wine-prefix.sh" running)" ]
}
wait_idle() {
  local _
  for _ in $(seq 1 90); do
    tree_idle "$1" && return 0
    sleep 1
  done
  echo "$1: its Wine server or display still runs (a test run in progress?); tools/harness/wine-prefix.sh down ends them" >&2
  return 1
}

out=$root/build/repeat-tests/$(date +%Y%m%d-%H%M%S)-$$
mkdir -p "$out"
summary=$out/summary.txt
echo "runs $runs, CPUs $list, trees ${trees[*]}${regex:+, tests ${regex[1]}}" | tee "$summary"
for run in $(seq 1 "$runs"); do
  for tree in "${trees[@]}"; do
    dir=$(tree_dir "$tree")
    name=$(basename "$dir")
    log=$out/run-$run-$name.log
    wait_idle "$dir"
    started=$(date +%s)
    status=0
    taskset -c "$list" ctest --test-dir "$dir" --output-on-failure -j "$count" --timeout 600 "${regex[@]}" \
      >"$log" 2>&1 || status=$?
    seconds=$(( $(date +%s) - started ))
    if [ "$status" -ne 0 ]; then
      cp "$dir/Testing/Temporary/LastTest.log" "$out/run-$run-$name.LastTest.log" 2>/dev/null || true
      echo "run $run/$runs $name: FAILED after $seconds s" | tee -a "$summary"
      grep -E '^\s+[0-9]+ - |tests passed' "$log" | tee -a "$summary" || true
      echo "output: $log (and run-$run-$name.LastTest.log beside it)" | tee -a "$summary"
      exit 1
    fi
    echo "run $run/$runs $name: passed in $seconds s ($(grep -o 'failed out of [0-9]*' "$log" | grep -o '[0-9]*$') tests)" |
      tee -a "$summary"
  done
done
echo "all $runs runs passed; output in $out" | tee -a "$summary"
