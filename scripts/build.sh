#!/usr/bin/env bash
# Configures and builds into a build folder.
# Usage: scripts/build.sh <build-dir> [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; shift
jobs="${KA_JOBS:-$(nproc)}"
cmake -S "$root" -B "$dir" -G Ninja "$@"
cmake --build "$dir" -j "$jobs"
