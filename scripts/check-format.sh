#!/usr/bin/env bash
# Checks that every C++ file of the program, its tests, benchmarks and tools is formatted with
# the repository's .clang-format; lists the files that are not and fails. Changes nothing.
# Usage: scripts/check-format.sh [files...]   (default: all of src, tests, bench and tools)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! command -v clang-format >/dev/null; then
    echo "clang-format is missing (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

if [[ $# -gt 0 ]]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
        'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')
fi

# One clang-format process per batch of files; its messages name each file that would change.
rc=0
report="$(printf '%s\0' "${files[@]}" |
    xargs -0 -n 64 -P "${KA_JOBS:-2}" clang-format --style=file --dry-run --Werror 2>&1)" || rc=$?
mapfile -t bad < <(grep -oE '^[^:[:space:]]+:[0-9]+:[0-9]+: (error|warning)' <<<"$report" |
    cut -d: -f1 | sort -u)

if [[ $rc -ne 0 && ${#bad[@]} -eq 0 ]]; then
    echo "clang-format failed:" >&2
    echo "$report" >&2
    exit 2
fi
if [[ ${#bad[@]} -gt 0 ]]; then
    echo "Not formatted with .clang-format (fix with: clang-format -i FILE):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "Formatting: ${#files[@]} files checked, all formatted."
