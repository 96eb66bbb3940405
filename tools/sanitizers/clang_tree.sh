# Sourced by tools/sanitize.sh and tools/fuzz.sh: configuring a clang build tree with sanitizers,
# and the run-time options every sanitized program gets.

# The tree with AddressSanitizer + UndefinedBehaviorSanitizer and the fuzzer's coverage: it builds
# the whole test suite and the fuzz targets at once. -O1 with line tables keeps compiling and
# running fast while reports still name files and lines.
asan_tree=build-asan
tsan_tree=build-tsan

# configure_clang_tree DIR SANITIZERS [CMAKE ARGUMENTS...]
configure_clang_tree() {
  local dir=$1 sanitizers=$2
  shift 2
  local flags="-O1 -gline-tables-only -DNDEBUG" log=$dir/configure.log
  mkdir -p "$dir"  # the log lives inside the tree, which git ignores
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DQELD_SANITIZE="$sanitizers" -DQELD_BUILD_BENCHMARKS=OFF -DQELD_BUILD_SCREENSHOT_TOOLS=OFF "$@" > "$log" ||
    { cat "$log"; return 1; }
}

supp=$(pwd)/tools/sanitizers
# Any report ends the program with an error, so a test or a fuzz run that triggers one fails.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
