#!/usr/bin/env bash
# Builds the program and starts it on the default program folder ./run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
mkdir -p run
cd run
exec ../build/app/zvrental
