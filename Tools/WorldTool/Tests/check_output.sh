#!/usr/bin/env bash
# WorldTool end to end under a Turkish locale: numbers print with "." and no digit grouping, "host" serves a
# world of the game's configuration, and a missing configuration is a clear error, not a silent fallback. Usage: check_output.sh MONO WorldTool.exe CONFIG_DIR
set -u
mono=$1 tool=$2 config=$3
export LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8
fail() { echo "FAIL: $*"; exit 1; }

out=$("$mono" "$tool" generate --preset small --config "$config" 2>&1) || fail "generate failed: $out"
rows=$(printf '%s\n' "$out" | grep -cE '^  [A-Za-z]+ +[0-9]+ +[0-9]+\.[0-9]{2}%$')
[ "$rows" -ge 3 ] || fail "histogram rows are not culture-invariant: $out"
printf '%s\n' "$out" | grep -qE '^Generated in [0-9]+ ms over [0-9]+ frames' || fail "timing line: $out"
printf '%s\n' "$out" | grep -qE '[0-9],[0-9]' && fail "a number with a comma: $out"

empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
out=$("$mono" "$tool" demo --preset small --config "$config" --out "$empty/demo" --updates 10 2>&1) || fail "demo failed: $out"
printf '%s\n' "$out" | grep -qE '^Saved .* \([0-9]+ bytes\) in [0-9]+ ms' || fail "save line is grouped or localised: $out"
printf '%s\n' "$out" | grep -qE '^Cells changed .*: [0-9]+ of [0-9]+$' || fail "cell count line is grouped: $out"
printf '%s\n' "$out" | grep -qE '^[0-9]+ updates: [0-9]+\.[0-9]{2} ms per frame' || fail "update timing is localised: $out"
# The generator and the size preset are named separately: every generator preset saves at another size.
for pair in "small medium" "medium small" "large small" "islands small" "flat small" "islands medium" "flat medium"; do
  set -- $pair
  out=$("$mono" "$tool" demo --preset "$1" --size "$2" --config "$config" --out "$empty/$1-$2" --updates 2 2>&1) ||
    fail "demo of generator $1 at size $2 failed: $out"
  printf '%s\n' "$out" | grep -qE "world \\($2\\), game mode .*, generator $1\$" || fail "demo of $1 at $2: $out"
  [ -s "$empty/$1-$2/world.sav" ] || fail "demo of $1 at $2 saved nothing"
done
err=$("$mono" "$tool" demo --config "$empty" --out "$empty/out" 2>&1)
rc=$?
[ $rc -eq 2 ] || fail "demo without a configuration exited $rc: $err"
printf '%s\n' "$err" | grep -q "no configuration in" || fail "demo without a configuration: $err"
err=$(cd "$empty" && "$mono" "$tool" info "$empty/none.sav" --config "$empty" 2>&1)
[ $? -eq 2 ] || fail "info without a configuration: $err"

out=$("$mono" "$tool" host --bind 127.0.0.1 --port 0 --preset flat --size small --config "$config" --seconds 0 </dev/null 2>&1) ||
  fail "host failed: $out"
printf '%s\n' "$out" | grep -qE '^Hosting "flat" on a 64 x 64 x 64 world \(small\)' || fail "host's world line: $out"
printf '%s\n' "$out" | grep -qE '^listening [0-9]+ world 64 64 64$' || fail "host's listening line: $out"
for command in "host --port 0 --bind 127.0.0.1 --seconds 0" "join 127.0.0.1 --seconds 0"; do
  err=$("$mono" "$tool" $command --config "$empty" </dev/null 2>&1)
  rc=$?
  [ $rc -eq 2 ] || fail "$command without a configuration exited $rc: $err"
  printf '%s\n' "$err" | grep -q "no configuration in" || fail "$command without a configuration: $err"
done
echo "ok"
