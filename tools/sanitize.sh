#!/usr/bin/env bash
# Runs the test suite under clang's sanitizers:
#   - the whole suite with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/; the same tree
#     builds the fuzz targets, see tools/fuzz.sh);
#   - the tests of the threaded parts with ThreadSanitizer (build-tsan/): message queues and
#     cross-thread sends, timers, the download and extraction callbacks, the channel server, the
#     browser's reader.
# Any report fails the test that caused it. Suppressions (tools/sanitizers/*.supp) hold only what
# belongs to a system library, each with its reason.
#
# Usage: tools/sanitize.sh [--no-build] [--asan-only | --tsan-only]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/sanitizers/clang_tree.sh

build=1 asan=1 tsan=1
for option in "$@"; do
  case $option in
    --no-build) build=0 ;;
    --asan-only) tsan=0 ;;
    --tsan-only) asan=0 ;;
    *) echo "unknown option $option" >&2; exit 2 ;;
  esac
done

tsan_tests=(message_queue_test window_test window_manager_messages_test debug_output_test download_tool_test
            arc7z_tool_test arriving_archive_test download_while_unpacking_test game_check_test
            channel_and_progress_test web_socket_server_test browser_test page_test)
xvfb=(xvfb-run -a -s "-screen 0 2560x1440x24 -nolisten tcp -noreset")

if ((asan)); then
  if ((build)); then
    configure_clang_tree "$asan_tree" address,undefined -DQELD_FUZZ=ON
    cmake --build "$asan_tree" -j2
  fi
  (cd "$asan_tree" && "${xvfb[@]}" ctest --output-on-failure --timeout 900 -j2)
fi

if ((tsan)); then
  if ((build)); then
    configure_clang_tree "$tsan_tree" thread
    cmake --build "$tsan_tree" -j2 --target "${tsan_tests[@]}"
  fi
  failed=()
  for test in "${tsan_tests[@]}"; do
    echo "== $test (ThreadSanitizer)"
    path=$(find "$tsan_tree/tests" -name "$test" -type f -executable | head -1)
    (cd "$tsan_tree" && QELD_TEST_TMP="$PWD/test-scratch" "${xvfb[@]}" "$OLDPWD/$path" --gtest_brief=1) ||
      failed+=("$test")
  done
  if ((${#failed[@]})); then
    echo "ThreadSanitizer: failed: ${failed[*]}"
    exit 1
  fi
  echo "ThreadSanitizer: ${#tsan_tests[@]} test programs passed"
fi
