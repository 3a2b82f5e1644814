#!/usr/bin/env bash
# Builds everything and runs the whole test suite without a display. The server
# tests get a private PostgreSQL cluster for the run, stopped again at the end.
# Arguments go to cmake's configure step; ZV_BUILD_DIR names another build folder and
# ZV_CTEST_ARGS adds arguments to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh "$@"
pg_env=$(bash tools/pgserver.sh start)
eval "$pg_env"
trap "bash '$PWD/tools/pgserver.sh' stop" EXIT
cd "${ZV_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest -j "$(nproc)" --output-on-failure ${ZV_CTEST_ARGS:-}
