#!/usr/bin/env bash
# soak.sh [minutes] [sample seconds] [visit seconds] [warm-up minutes]
# The kiosk for an hour (default) or a day on the simulated devices with a scripted visit
# every few seconds: the kiosk_soak_e2e test, run long. Every sample (handles, committed
# private memory, threads, the kiosk's own GDI and GDI+ counts, visits and verdicts) is
# printed as it is taken and kept in build/soak/soak-<UTC time>.txt.
# It builds and runs a build tree of its own (build/soak: its own Wine prefix, display and
# simulated testers), so the test suites can run beside it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tree=${EBX_SOAK_TREE:-$root/build/soak}
minutes=${1:-60}
export EBX_SOAK_MINUTES=$minutes EBX_SOAK_SAMPLE_SECONDS=${2:-60} EBX_SOAK_VISIT_SECONDS=${3:-5}
export EBX_SOAK_WARMUP_MINUTES=${4:-5}

# The test's time-out is the run's length and a quarter of an hour for start and end.
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake" \
      -DEBX_SOAK_TIMEOUT=$((minutes * 60 + 900)) >/dev/null
cmake --build "$tree" --target kiosk_soak_e2e Ebrodex ftd2xx_sim_full camera_sim devmgr_sim -- -j "${EBX_SOAK_JOBS:-4}"
record="$tree/soak-$(date -u +%Y%m%d-%H%M%S).txt"
echo "Soak: $minutes minutes, a sample every $EBX_SOAK_SAMPLE_SECONDS s, a visit at most every" \
     "$EBX_SOAK_VISIT_SECONDS s, warm-up $EBX_SOAK_WARMUP_MINUTES minutes; record: $record"
ctest --test-dir "$tree" -R '^kiosk_soak_e2e$' --output-on-failure -V 2>&1 | tee "$record"
