#!/usr/bin/env bash
# Builds the whole tree and runs every test: the release build (native, managed, tools), the
# ASan + UBSan build of the native tests labelled "sanitize", and the TSan build of the threaded tests.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vorel_install_deps

jobs=$(vorel_jobs)
build=${VOREL_BUILD_DIR:-build}
asan=${VOREL_ASAN_BUILD_DIR:-build-asan}
tsan=${VOREL_TSAN_BUILD_DIR:-build-tsan}

# Every suite run below adds to these counts; the last line of the output sums them up.
passed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
count_ctest() {
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${n:-0}))
}

start=$(date +%s)
# Includes point down the layers (Docs/Architecture.md, "Layers"): checked before anything builds.
python3 scripts/check_layers.py
python3 scripts/check_bullet_includes.py
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
built=$(date +%s)
echo "release build: $((built - start)) s"

# The tests labelled "sanitize" run once, in the ASan + UBSan tree below; the release tree has
# built them, and runs the rest: the managed and tool tests, and those labelled
# "sanitize-and-release" that must see release code (the player's runs, the content builder, the
# hosted managed runtime).
ctest --test-dir "$build" -j "$jobs" -LE '^sanitize$' --output-on-failure --timeout 900 | tee "$log"
count_ctest
tested=$(date +%s)
left=$(ctest --test-dir "$build" -N -L '^sanitize$' | sed -n 's/^Total Tests: //p')
echo "release tests: $((tested - built)) s (${left:-0} more run in the sanitizer tree only)"

# The sanitizer trees reuse the release tree's PVRTC reference decoding instead of making their own.
pvrtc_reference="$(cd "$build" && pwd)/Classes/pvrtc_reference.txt"

# Sanitizer build: only the tests labelled "sanitize" or "sanitize-and-release" (core services,
# loaders, the scripting runtime; the managed build is on because the scripting runtime compiles its
# generated table).
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_SANITIZE=ON \
  -DVOREL_MANAGED=ON -DVOREL_BENCHMARKS=OFF -DVOREL_PVRTC_REFERENCE_FILE="$pvrtc_reference"
cmake --build "$asan" -j "$jobs" --target sanitize-tests
ctest --test-dir "$asan" -j "$jobs" -L sanitize --output-on-failure --timeout 900 | tee "$log"
count_ctest
echo "sanitizer build and tests: $(( $(date +%s) - tested )) s"

# ThreadSanitizer build: the tests that run code on several threads (threads, jobs, log, the
# loading thread, the instance-ID map, shared names, asynchronous-operation reference counts,
# the platform clock, the GameCenter queue and the GameKit stand-in, CPU skinning, texture IDs,
# the preload manager and level loads, camera frames, the procedural-material worker).
tsan_start=$(date +%s)
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_TSAN=ON \
  -DVOREL_MANAGED=OFF -DVOREL_BENCHMARKS=OFF -DVOREL_PVRTC_REFERENCE_FILE="$pvrtc_reference"
# The executables labelled "tsan", each built from only the sources of the tests run below.
cmake --build "$tsan" -j "$jobs" --target tsan-tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# Camera textures: the "cameraQueue" frame copies against the main thread's uploads; the video
# player's key loads finishing on worker threads. The longest of these runs (ten thousand frames
# under TSan), so it runs beside the others; its output follows theirs.
video_log=$(mktemp)
LIBGL_ALWAYS_SOFTWARE=1 "$tsan/bin/VideoTests" --gtest_color=no --gtest_brief=1 \
  --gtest_filter='VideoCaptureConcurrency.*:VideoPlayerTest.*' >"$video_log" 2>&1 &
video_pid=$!
trap '[ -z "$video_pid" ] || kill "$video_pid" 2>/dev/null || true; rm -f "$log" "$video_log"' EXIT
"$tsan/bin/CoreTests" --gtest_color=no --gtest_brief=1 \
  --gtest_filter='JobScheduler.*:Workers/JobSchedulerWorkersTest.*:Thread.*:ThreadPriority.*:Targets/ThreadPriorityTest.*:Mutex.*:LockExclusionTest/*:Semaphore.*:LogTest.*:ThreadSharedObject.*'
"$tsan/bin/ObjectsTests" --gtest_color=no --gtest_brief=1 \
  --gtest_filter='Persistent*:*Unpersist*:Remapper*:*Spans*:UserLists*:ModuleRegistry*:*Boxes*:LoadingThread*:*PreallocationRefusal*:*LockOrder*:*Unused*:*Prefab*:InstanceIDMap.*:SharedNameString.*:AsyncOperationThreads.*'
# The platform clock; the GameCenter callback queue fed from eight threads and the GameKit
# stand-in's worker threads.
"$tsan/bin/PlatformTests" --gtest_color=no --gtest_brief=1 --gtest_filter='PlatformClock.*:GameCenterQueue*:GameKit*'
# CPU skinning jobs on the scheduler's workers.
"$tsan/bin/GfxDeviceTests" --gtest_color=no --gtest_brief=1 --gtest_filter='SkinningTest.*:GfxDeviceIDs.*'
# Textures queued by a loading thread while the main thread drains and destroys them.
"$tsan/bin/ImageTests" --gtest_color=no --gtest_brief=1 --gtest_filter='Texture2DQueue.*'
# The loading thread "VorelPreload" and its operations.
"$tsan/bin/PlayerTests" --gtest_color=no --gtest_brief=1 \
  --gtest_filter='PreloadManagerTest.*:Priorities/PreloadBudgetTest.*'
"$tsan/bin/LevelLoadingTests" --gtest_color=no --gtest_brief=1
# Web streams: feeder, worker, frame updates and the loading thread's wait; bundles opened from
# bytes on the loading thread and their assets loaded there; the download cache: its scanner
# thread, two web-stream workers committing, main-thread script calls, and cached downloads opened
# on the loading thread.
"$tsan/bin/AssetBundleTests" --gtest_color=no --gtest_brief=1 \
  --gtest_filter='WebStreamConcurrency.*:WebStreamTests.LargeFeed*:AssetBundleTest.LookupsByPath*:AssetBundleTest.AsyncLoads*:AssetBundleTest.CreateRequest*:CacheFixture.*:DiskCacheStreamTest.*:AssetBundleTest.CachedDownload*:AssetBundleTest.CachedOpen*'
# Motion sensors: the sensor thread against frame reads.
"$tsan/bin/InputTests" --gtest_color=no --gtest_brief=1 --gtest_filter='MotionSensorTest.*:*/SensorCompensation.*:*/AccelerometerFrequency.*'
# Downloads: the operation queue's thread, web streams fed by downloads, waits on downloads.
"$tsan/bin/PlatformServiceTests" --gtest_color=no --gtest_brief=1 \
  --gtest_filter='DownloadRequestTest.AsynchronousRequest*:DownloadStreamTest.*:DownloadWaitTest.*'
# The procedural-material worker against the main and the loading thread: values travelling with
# their jobs, removal during a computation, cancel, lost wake-ups, 1,000 shutdowns under signals,
# 10^4 random operations from both threads.
"$tsan/bin/ProceduralMaterialsTests" --gtest_color=no --gtest_brief=1 --gtest_filter='SubstanceSystemTest.*'
video_status=0
wait "$video_pid" || video_status=$?
video_pid=""
cat "$video_log"
if [ "$video_status" -ne 0 ]; then
  echo "VideoTests under ThreadSanitizer failed ($video_status)"
  exit "$video_status"
fi
passed=$((passed + 12))
echo "thread sanitizer build and tests: $(( $(date +%s) - tsan_start )) s"
echo "suites: $passed passed, 0 failed"
