#!/usr/bin/env bash
# Builds the program and starts it on the default program folder ./run, which gets
# the default report layouts and programs (files a user already changed are kept).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
mkdir -p run
for folder in rpt prg; do
  mkdir -p "run/$folder"
  cp -rn "$folder/." "run/$folder/"
done
cd run
exec ../build/app/zvrental
