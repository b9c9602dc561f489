#!/usr/bin/env bash
# Builds and runs every test twice: in build/, then with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/; then the tests of the code that
# starts threads (loader, boot step, sound, wave-out, SDL sink) once more with
# ThreadSanitizer in build-tsan/, where any report fails its test. Exits
# non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh
lumo_install_packages || exit 1

jobs="$(nproc)"
declare -A result

# run_pass NAME DIR [lint|no-lint] CMAKE-OPTIONS...
run_pass() {
  local name="$1" dir="$2" lint="$3"
  shift 3
  echo "=== ${name}: configure and build in ${dir}/"
  if ! cmake -S . -B "$dir" "$@"; then
    result[$name]="configure failed"
    return 1
  fi
  if ! cmake --build "$dir" -j"$jobs"; then
    result[$name]="build failed"
    return 1
  fi
  if [ "$lint" = lint ]; then
    echo "=== ${name}: lint the content in ${dir}/game/data/"
    if ! "$dir/tools/lint/lint" --data-dir "$dir/game/data" --tables "$dir/generated/content_tables.txt" \
         --index "$dir/generated/content_index.gen.cpp" --no-stubs; then
      result[$name]="content lint failed"
      return 1
    fi
  fi
  echo "=== ${name}: ctest in ${dir}/"
  if ! (cd "$dir" && ctest -j"$jobs" --output-on-failure); then
    result[$name]="tests failed"
    return 1
  fi
  result[$name]="passed"
}

# The fuzz targets: a clang build of the engine and the targets only, whose
# CTest runs each target a few seconds on its seeds.
run_fuzz_pass() {
  local dir=build-fuzz
  echo "=== fuzz: configure and build in ${dir}/"
  if ! CC=clang CXX=clang++ cmake -S . -B "$dir" -DLUMO_FUZZ=ON -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF; then
    result[fuzz]="configure failed"
    return 1
  fi
  if ! cmake --build "$dir" -j"$jobs"; then
    result[fuzz]="build failed"
    return 1
  fi
  echo "=== fuzz: ctest in ${dir}/"
  if ! (cd "$dir" && ctest --output-on-failure); then
    result[fuzz]="fuzz targets failed"
    return 1
  fi
  result[fuzz]="passed"
}

status=0
run_pass plain build lint || status=1
run_pass sanitized build-asan lint -DLUMO_SANITIZE=ON -DLUMO_BENCH=OFF || status=1
# A report ends its test program with a failure at once.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
run_pass threads build-tsan no-lint -DLUMO_TSAN=ON -DLUMO_BENCH=OFF || status=1
unset TSAN_OPTIONS
result[fuzz]="skipped (no clang)"
if command -v clang++ >/dev/null 2>&1; then
  run_fuzz_pass || status=1
fi

echo
echo "=== Summary"
echo "  build/      (plain):          ${result[plain]}"
echo "  build-asan/ (ASan + UBSan):   ${result[sanitized]}"
echo "  build-tsan/ (TSan, threads):  ${result[threads]}"
echo "  build-fuzz/ (libFuzzer):      ${result[fuzz]}"
if [ "$status" -ne 0 ]; then
  echo "FAILED"
else
  echo "ALL PASSED"
fi
exit "$status"
