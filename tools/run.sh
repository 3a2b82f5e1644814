#!/usr/bin/env bash
# Builds the program alone (not the tests) and starts it on the default program
# folder ./run; the program writes its default report layouts and programs there
# when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
ZV_TARGETS=zvrental bash tools/setup.sh
mkdir -p run
cd run
exec ../build/app/zvrental
