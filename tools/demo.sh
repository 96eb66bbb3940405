#!/usr/bin/env bash
# Does everything on a fresh Debian 12 machine: installs the packages, builds, and runs the
# launcher. With no display it runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" build/app/qeld-launcher "$@"
fi
exec build/app/qeld-launcher "$@"
