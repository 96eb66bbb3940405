#!/usr/bin/env bash
# Formats every C and C++ file the repository tracks with .clang-format, or with --check lists the
# files that differ from it and fails. clang-format 14 is the one CI installs: another version may
# break lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
command -v "$formatter" > /dev/null || { echo "format.sh: $formatter is not installed (tools/install-deps.sh)" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h')

case "${1:-}" in
  --check)
    unformatted=()
    for file in "${files[@]}"; do
      "$formatter" --dry-run -Werror "$file" > /dev/null 2>&1 || unformatted+=("$file")
    done
    if ((${#unformatted[@]})); then
      printf 'not formatted (run tools/format.sh): %s\n' "${unformatted[@]}" >&2
      exit 1
    fi
    echo "format: ${#files[@]} files as .clang-format has them"
    ;;
  "") printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
