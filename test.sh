#!/usr/bin/env bash
# Builds the whole tree and runs every test: the release build (native, managed, tools), the
# ASan + UBSan build of the native tests labelled "sanitize", and the TSan build of the threaded tests.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vorel_install_deps
vorel_runtime_dir

jobs=$(vorel_jobs)
build=${VOREL_BUILD_DIR:-build}
asan=${VOREL_ASAN_BUILD_DIR:-build-asan}
tsan=${VOREL_TSAN_BUILD_DIR:-build-tsan}

# Every suite run below adds to these counts; the last line of the output sums them up.
passed=0
log=$(mktemp)
count_ctest() {
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${n:-0}))
}
# Runs ctest on a tree (then its arguments) into $log. A failing suite's output can run to thousands
# of lines; on a failure the run ends with what failed, so the end of the output names it.
run_ctest() {
  local status=0
  ctest --test-dir "$1" "${@:2}" --output-on-failure --timeout 900 | tee "$log" || status=$?
  if [ "$status" -ne 0 ]; then
    python3 scripts/summarize_test_failures.py "$log"
    exit "$status"
  fi
  count_ctest
}

# A test run leaves cores idle (its suites wait on child processes, sockets, files and the GPU
# stand-in; the TSan runs are one executable at a time), a build does not. So once the release tree
# is built, the two sanitizer trees build one after the other in the background while the tests run:
# the TSan tree first (a short build), beside the release tests, then the ASan + UBSan tree, beside
# the rest of the release tests and the TSan runs. The ASan + UBSan tests, which keep every core
# busy, run last. The background builds run at a lower priority, so the tests get the cores as if
# alone and the builds take what they leave; each build writes its own log, printed when the tests
# reach it.
background_pid=""
tsan_log=$(mktemp)
asan_log=$(mktemp)
tsan_built=$(mktemp -u)
builds_failed=$(mktemp -u)
video_pid=""
video_log=$(mktemp)
waiting_pid=""
waiting_log=$(mktemp)
cleanup() {
  # The background builds are their own process group (job control below): stop all of it.
  [ -z "$background_pid" ] || kill -- "-$background_pid" 2>/dev/null || true
  [ -z "$video_pid" ] || kill "$video_pid" 2>/dev/null || true
  [ -z "$waiting_pid" ] || kill -- "-$waiting_pid" 2>/dev/null || true
  rm -f "$log" "$tsan_log" "$asan_log" "$tsan_built" "$builds_failed" "$video_log" "$waiting_log"
}
trap cleanup EXIT

start=$(date +%s)
# Includes point down the layers (Docs/Architecture.md, "Layers"): checked before anything builds.
python3 scripts/check_layers.py
python3 scripts/check_bullet_includes.py
# The release tree leaves out the tests that only the ASan + UBSan tree runs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_RELEASE_BUILDS_SANITIZE_TESTS=OFF
cmake --build "$build" -j "$jobs"
built=$(date +%s)
echo "release build: $((built - start)) s"

# Both sanitizer trees are compiled by Clang (the release tree by GCC): it compiles the
# instrumented test code about twice as fast and the instrumented engine a quarter to a third
# faster, with the same sanitizer options.
sanitizer_compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
# A tree configured before with another compiler starts from an empty cache: when CMake resets the
# cache for a changed compiler it also drops the options given on its command line, and the tree
# would build without its sanitizer.
configure_sanitizer_tree() {
  local tree=$1 option=$2
  if [ -f "$tree/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$tree/CMakeCache.txt"; then
    rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
  fi
  cmake -S . -B "$tree" -G Ninja "${sanitizer_compilers[@]}" -DCMAKE_BUILD_TYPE=Release "-D$option=ON" "${@:3}" &&
    if ! grep -q "^$option:BOOL=ON$" "$tree/CMakeCache.txt"; then
      echo "$tree is not configured with $option"
      return 1
    fi
}
# ThreadSanitizer build: the executables labelled "tsan", each built from only the sources of the
# tests run below.
build_tsan() {
  configure_sanitizer_tree "$tsan" VOREL_TSAN \
    -DVOREL_MANAGED=OFF -DVOREL_BENCHMARKS=OFF &&
    cmake --build "$tsan" -j "$jobs" --target tsan-tests
}
# Sanitizer build: only the tests labelled "sanitize" or "sanitize-and-release" (core services,
# loaders, the scripting runtime; the managed build is on because the scripting runtime compiles its
# generated table).
build_asan() {
  configure_sanitizer_tree "$asan" VOREL_SANITIZE \
    -DVOREL_MANAGED=ON -DVOREL_BENCHMARKS=OFF &&
    cmake --build "$asan" -j "$jobs" --target sanitize-tests
}
# The two builds in the background (each step checked: set -e does not reach a function called
# with ||); a failure leaves the file $builds_failed.
sanitizer_builds() {
  local begin
  # Ten below the run's own priority (renice sets an absolute value), so a run started at another
  # priority keeps the same order between its tests and its builds.
  renice -n $(( $(nice) + 10 )) -p "$BASHPID" >/dev/null || true
  begin=$(date +%s)
  build_tsan >"$tsan_log" 2>&1 || return 1
  echo "thread sanitizer build: $(( $(date +%s) - begin )) s (started $((begin - start)) s into the run)" >>"$tsan_log"
  touch "$tsan_built"
  begin=$(date +%s)
  build_asan >"$asan_log" 2>&1 || return 1
  echo "sanitizer build: $(( $(date +%s) - begin )) s (started $((begin - start)) s into the run)" >>"$asan_log"
}
# In its own process group (set -m), so that the clean-up stops the compilers too.
set -m
( sanitizer_builds || touch "$builds_failed" ) &
background_pid=$!
set +m

# Prints the logs of the background builds after a failure, and stops.
background_failed() {
  wait "$background_pid" || true
  background_pid=""
  cat "$tsan_log" "$asan_log"
  echo "sanitizer builds failed"
  exit 1
}

# The tests labelled "sanitize" run once, in the ASan + UBSan tree below; the release tree has
# built them, and runs the rest: the managed and tool tests, and those labelled
# "sanitize-and-release" that must see release code (the player's runs, the content builder, the
# hosted managed runtime).
run_ctest "$build" -j "$jobs" -LE '^sanitize$'
tested=$(date +%s)
left=$(ctest --test-dir "$build" -N -L '^sanitize$' | sed -n 's/^Total Tests: //p')
echo "release tests: $((tested - built)) s (${left:-0} more run in the sanitizer tree only)"

# Waits for the TSan tree.
until [ -e "$tsan_built" ]; do
  [ ! -e "$builds_failed" ] || background_failed
  sleep 1
done
cat "$tsan_log"
tsan_start=$(date +%s)
echo "waited for the thread sanitizer build: $((tsan_start - tested)) s"

# ThreadSanitizer runs: the tests that run code on several threads (threads, jobs, log and its
# recorder, the loading thread, the instance-ID map, shared names, asynchronous-operation reference
# counts, the platform clock, the GameCenter queue and the GameKit stand-in, CPU skinning, texture
# IDs, the preload manager and level loads, camera frames, the procedural-material worker).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# Runs one suite of the TSan tree (the executable, then its arguments) and counts it: under set -e a
# failure stops the script.
tsan_suite() {
  "$tsan/bin/$1" --gtest_color=no --gtest_brief=1 "${@:2}"
  passed=$((passed + 1))
}
# Camera textures: the "cameraQueue" frame copies against the main thread's uploads; the video
# player's key loads finishing on worker threads. The longest of these runs (ten thousand frames
# under TSan), so it runs beside the others; its output follows theirs.
LIBGL_ALWAYS_SOFTWARE=1 "$tsan/bin/VideoTests" --gtest_color=no --gtest_brief=1 \
  --gtest_filter='VideoCaptureConcurrency.*:VideoPlayerTest.*' >"$video_log" 2>&1 &
video_pid=$!
tsan_suite CoreTests \
  --gtest_filter='JobScheduler.*:Workers/JobSchedulerWorkersTest.*:Thread.*:ThreadPriority.*:Targets/ThreadPriorityTest.*:Mutex.*:LockExclusionTest/*:Semaphore.*:LogTest.*:LogRecorderTest.*:ThreadSharedObject.*'
tsan_suite ObjectsTests \
  --gtest_filter='Persistent*:*Unpersist*:Remapper*:*Spans*:UserLists*:ModuleRegistry*:*Boxes*:LoadingThread*:*PreallocationRefusal*:*LockOrder*:*Unused*:*Prefab*:InstanceIDMap.*:SharedNameString.*:AsyncOperationThreads.*'
# The platform clock; the GameCenter callback queue fed from eight threads and the GameKit
# stand-in's worker threads.
tsan_suite PlatformTests --gtest_filter='PlatformClock.*:GameCenterQueue*:GameKit*'
# CPU skinning jobs on the scheduler's workers.
tsan_suite GfxDeviceTests --gtest_filter='SkinningTest.*:GfxDeviceIDs.*'
# Textures queued by a loading thread while the main thread drains and destroys them.
tsan_suite ImageTests --gtest_filter='Texture2DQueue.*'
# The loading thread "VorelPreload" and its operations.
tsan_suite PlayerTests \
  --gtest_filter='PreloadManagerTest.*:Priorities/PreloadBudgetTest.*'
tsan_suite LevelLoadingTests
# Web streams: feeder, worker, frame updates and the loading thread's wait; bundles opened from
# bytes on the loading thread and their assets loaded there; the download cache: its scanner
# thread, two web-stream workers committing, main-thread script calls, and cached downloads opened
# on the loading thread.
tsan_suite AssetBundleTests \
  --gtest_filter='WebStreamConcurrency.*:WebStreamTests.LargeFeed*:AssetBundleTest.LookupsByPath*:AssetBundleTest.AsyncLoads*:AssetBundleTest.CreateRequest*:CacheFixture.*:DiskCacheStreamTest.*:AssetBundleTest.CachedDownload*:AssetBundleTest.CachedOpen*'
# Motion sensors: the sensor thread against frame reads.
tsan_suite InputTests --gtest_filter='MotionSensorTest.*:*/SensorCompensation.*:*/AccelerometerFrequency.*'
# Downloads: the operation queue's thread, web streams fed by downloads, waits on downloads.
tsan_suite PlatformServiceTests \
  --gtest_filter='DownloadRequestTest.AsynchronousRequest*:DownloadStreamTest.*:DownloadWaitTest.*'
# The procedural-material worker against the main and the loading thread: values travelling with
# their jobs, removal during a computation, cancel, lost wake-ups, 1,000 shutdowns under signals,
# 10^4 random operations from both threads.
tsan_suite ProceduralMaterialsTests --gtest_filter='SubstanceSystemTest.*'
# The audio kit: eight threads' channel calls against SDL's dummy mixer thread and a user stream.
tsan_suite AudioKitTests --gtest_filter='AudioKitThreads.*'
# The animator maths: threads sharing one constant skeleton, value set, state machine or pose while
# each writes poses, values or skin palettes of its own.
tsan_suite KinemorTests --gtest_filter='Kinemor*Sharing.*'
# The network kit: the engine threads sending, receiving and closing against the service threads.
tsan_suite NetworkKitTests --gtest_filter='KitThreads.*'
# The crowd update's slices on the scheduler's workers (0, 1 and 4), with and without a free job
# group, and a second crowd's update refused while one runs.
tsan_suite NavigationTests --gtest_filter='CrowdUpdate*'
# The mesh collision data built on the workers; the particle systems' update jobs; the physics kit's
# simulation, queries and cooked meshes beside the stepping thread.
tsan_suite MeshesTests
tsan_suite ParticlesTests
tsan_suite PhysicsKitTests
video_status=0
wait "$video_pid" || video_status=$?
video_pid=""
cat "$video_log"
if [ "$video_status" -ne 0 ]; then
  echo "VideoTests under ThreadSanitizer failed ($video_status)"
  exit "$video_status"
fi
passed=$((passed + 1))
echo "thread sanitizer tests: $(( $(date +%s) - tsan_start )) s"

# Waits for the ASan + UBSan tree.
asan_wait=$(date +%s)
wait "$background_pid" || true
[ ! -e "$builds_failed" ] || background_failed
background_pid=""
cat "$asan_log"
asan_start=$(date +%s)
echo "waited for the sanitizer build: $((asan_start - asan_wait)) s"
# The suites labelled "waiting" spend most of their run waiting on loopback peers, their time-outs
# and sound played in real time (the network suites: a few CPU-seconds in one to three minutes):
# they run in a ctest of their own beside the others, so that their waits leave no core idle; its
# output follows the others'. That ctest reads the tree's tests through a folder of its own, which
# keeps its logs and timings (Testing/Temporary) apart from the other run's.
waiting_tests="$asan/WaitingTests"
mkdir -p "$waiting_tests"
echo "subdirs(\"$(cd "$asan" && pwd)\")" >"$waiting_tests/CTestTestfile.cmake"
set -m
ctest --test-dir "$waiting_tests" -L sanitize -L waiting -j "$jobs" --output-on-failure --timeout 900 >"$waiting_log" 2>&1 &
waiting_pid=$!
set +m
run_ctest "$asan" -j "$jobs" -L sanitize -LE waiting
waiting_status=0
wait "$waiting_pid" || waiting_status=$?
waiting_pid=""
cp "$waiting_log" "$log"
cat "$log"
if [ "$waiting_status" -ne 0 ]; then
  python3 scripts/summarize_test_failures.py "$log"
  exit "$waiting_status"
fi
count_ctest
echo "sanitizer tests: $(( $(date +%s) - asan_start )) s"
echo "total: $(( $(date +%s) - start )) s"
echo "suites: $passed passed, 0 failed"
