#!/usr/bin/env bash
# Installs what is missing, builds the program (only the program and the libraries it links:
# no tests, no benchmarks) and starts it. A second start checks the packages again only when
# scripts/packages.txt or the installed packages changed since the last check, and configures
# only when the build folder has not been configured yet (the build itself configures again
# when a CMakeLists.txt changed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
checked="$build/.packages-checked"
if [[ ! -f "$checked" || "$root/scripts/packages.txt" -nt "$checked" ||
    /var/lib/dpkg/status -nt "$checked" ]]; then
    "$root/scripts/install-deps.sh"
    mkdir -p "$build"
    touch "$checked"
fi
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKA_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "${KA_JOBS:-$(nproc)}" --target kat
exec "$build/src/app/kat" "$@"
