#!/usr/bin/env bash
# The tests, benchmarks, fuzz corpora and scripts read nothing beside the checkout: a clone
# in an empty folder must pass. Fails on a test data folder outside the source tree, or on a
# source that reaches for a folder above it.
set -euo pipefail
src=$(cd "$1" && pwd -P)
data=$(cd "$2" && pwd -P)
case "$data/" in
  "$src"/*) ;;
  *) echo "test data folder $data lies outside the source tree $src"; exit 1 ;;
esac
cd "$src"
# A path climbing out of the tree, the team's shared folder, or a walk up from the build folder.
pattern='\.\./\.\./\.\.|\.\./shared|bench-data|parent_path\(\) */ *"shared"'
if hits=$(grep -rnE "$pattern" tests bench fuzz scripts cmake CMakeLists.txt Makefile .ci \
            --exclude=self_contained.sh 2>/dev/null); then
  echo "paths outside the checkout:"
  echo "$hits"
  exit 1
fi
echo "self-contained"
