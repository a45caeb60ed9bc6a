#!/usr/bin/env bash
# The generator refuses declarations the table cannot bind, naming the assembly and the member:
# two calls of one full name (overloads), a generic internal call, a struct without a catalogue
# row. A valid declaration generates. Usage: check_errors.sh MCS MONO ICallGen.exe
set -u
mcs=$1 mono=$2 gen=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

expect_error() {
  local name=$1 body=$2 text=$3
  printf 'using System.Runtime.CompilerServices;\nnamespace Bad { public struct Loose { public int a; }\npublic static class Calls {\n%s\n} }\n' "$body" > "$work/$name.cs"
  "$mcs" -nologo -target:library -out:"$work/$name.dll" "$work/$name.cs" >/dev/null || fail "$name does not compile"
  out=$("$mono" "$gen" -out "$work/out-$name" -function F "$work/$name.dll" 2>&1) && fail "$name was accepted"
  printf '%s\n' "$out" | grep -qF "$name.dll: Bad.Calls::" || fail "$name: no file and member in: $out"
  printf '%s\n' "$out" | grep -qF "$text" || fail "$name: expected '$text' in: $out"
}

icall='[MethodImpl(MethodImplOptions.InternalCall)]'
expect_error Duplicate "$icall public static extern int F(int a); $icall public static extern int F(string a);" "a second internal call of this full name"
expect_error Generic "$icall public static extern T G<T>();" "generic internal call"
expect_error NoRow "$icall public static extern void H(Loose value);" "has no row in the shared-record catalogue"

printf 'using System.Runtime.CompilerServices;\nnamespace Good { public static class Outer { public static class Inner {\n[MethodImpl(MethodImplOptions.InternalCall)] public static extern bool Ok(ref float f, string s, int[] a);\n} } }\n' > "$work/Good.cs"
"$mcs" -nologo -target:library -out:"$work/Good.dll" "$work/Good.cs" >/dev/null || fail "Good does not compile"
"$mono" "$gen" -out "$work/good" -function F "$work/Good.dll" || fail "a valid declaration was refused"
grep -qF 'MonoBoolean ICall_Good_Outer_Inner_Ok(float* f, MonoString* s, MonoArray* a);' "$work/good/ICallPrototypes.gen.h" || fail "prototype: $(cat "$work/good/ICallPrototypes.gen.h")"
grep -qF 'RegisterInternalCall("Good.Outer/Inner::Ok"' "$work/good/ICallTable.gen.cpp" || fail "nested name: $(cat "$work/good/ICallTable.gen.cpp")"
grep -qF 'Good.Outer/Inner::Ok' "$work/good/ICallManifest.gen.txt" || fail "manifest"
echo "ICallGen errors: ok"
