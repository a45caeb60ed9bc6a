#!/usr/bin/env bash
# Builds the whole tree and runs every test: the release build (native, managed, tools) and the
# sanitizer build of the loaders and core services.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vorel_install_deps

jobs=$(vorel_jobs)
build=${VOREL_BUILD_DIR:-build}
asan=${VOREL_ASAN_BUILD_DIR:-build-asan}
tsan=${VOREL_TSAN_BUILD_DIR:-build-tsan}

start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
built=$(date +%s)
echo "release build: $((built - start)) s"

ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 900
tested=$(date +%s)
echo "release tests: $((tested - built)) s"

# Sanitizer build: only the native tests labelled "sanitize" (core services and loaders).
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_SANITIZE=ON \
  -DVOREL_MANAGED=OFF -DVOREL_BENCHMARKS=OFF
cmake --build "$asan" -j "$jobs"
ctest --test-dir "$asan" -j "$jobs" -L sanitize --output-on-failure --timeout 900
echo "sanitizer build and tests: $(( $(date +%s) - tested )) s"

# ThreadSanitizer build: the tests that run code on several threads (threads, jobs, log, the
# loading thread, the instance-ID map, shared names).
tsan_start=$(date +%s)
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_TSAN=ON \
  -DVOREL_MANAGED=OFF -DVOREL_BENCHMARKS=OFF
cmake --build "$tsan" -j "$jobs" --target CoreTests ObjectsTests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$tsan/bin/CoreTests" --gtest_color=no \
  --gtest_filter='JobScheduler.*:Workers/JobSchedulerWorkersTest.*:Thread.*:ThreadPriority.*:Targets/ThreadPriorityTest.*:Mutex.*:LockExclusionTest/*:Semaphore.*:LogTest.*'
"$tsan/bin/ObjectsTests" --gtest_color=no \
  --gtest_filter='Persistent*:*Unpersist*:Remapper*:*Spans*:UserLists*:ModuleRegistry*:*Boxes*:LoadingThread*:*PreallocationRefusal*:*LockOrder*:*Unused*:*Prefab*:InstanceIDMap.*:SharedNameString.*'
echo "thread sanitizer build and tests: $(( $(date +%s) - tsan_start )) s"
