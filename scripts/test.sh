#!/usr/bin/env bash
# README command 2: install what is needed, build, run the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${QRS_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)" "$@"

# The Debian package from a Release build of its own (QRS_PACKAGE_BUILD_DIR,
# default build-package/), checked by package.sh itself (lintian, the file
# list, the dependencies), then installed, upgraded, removed and purged in a
# throwaway root. QRS_SKIP_PACKAGE=1 leaves this out of a local run.
if [ -z "${QRS_SKIP_PACKAGE:-}" ]; then
  "$root/scripts/package-check.sh" --chroot
fi

# The ODBC layer, the keyset statement and the grid once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build directory of
# their own (QRS_SANITIZE_BUILD_DIR) holding only those libraries and their
# tests; any report stops its test and fails the run. QRS_SKIP_SANITIZE=1
# leaves this out of a local run.
if [ -n "${QRS_SKIP_SANITIZE:-}" ]; then exit 0; fi
san=${QRS_SANITIZE_BUILD_DIR:-$root/build-sanitize}
tests=(test_odbc_text test_odbc test_grid_controls test_grid_bound test_keyed_writes test_keyset_parts)
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" >/dev/null
cmake --build "$san" -j"$(nproc)" --target "${tests[@]}"
# Leaks count in our code only: the driver manager, the drivers and Qt keep
# allocations for the life of the process.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/sanitizer-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$san"
ctest --output-on-failure -R "^($(IFS='|'; echo "${tests[*]}"))\$"
