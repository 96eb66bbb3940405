#!/usr/bin/env bash
# Does everything on a fresh Debian 12 machine: checks the layers of the sources' includes, installs
# the packages, checks the format, configures, builds and runs every test. Tests that need a display
# use the virtual X server started here (2560x1440, 24-bit) unless they start their own.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layers first: it reads the sources only, and a loop between sub-folders fails in a second.
bash tools/include-arrows.sh
bash tools/install-deps.sh
bash tools/format.sh --check
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

cd build
# -noreset: a server that resets whenever its last client leaves drops (or never serves) a test
# that connects during the reset.
xvfb-run -a -s "-screen 0 2560x1440x24 -nolisten tcp -noreset" \
  ctest --output-on-failure --timeout 600 -j "$(nproc)"

# The suite again under AddressSanitizer + UndefinedBehaviorSanitizer, the tests of the threaded
# parts under ThreadSanitizer, and every fuzz target for 5000 inputs from a fixed seed, after its
# committed seeds (the ASan tree has built them): the same inputs on every run, so the verdict does
# not depend on the machine's speed or on chance. Longer exploration: tools/fuzz.sh --time.
cd ..
bash tools/sanitize.sh
bash tools/fuzz.sh --no-build --runs 5000 --seed 1
