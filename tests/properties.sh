#!/usr/bin/env bash
# Checks what the built program is, beyond what it prints: its file format,
# the libraries or DLLs it loads, its 64-bit clock, its floating point, and
# for Windows its stack, subsystem and manifest; then how its report's lines
# end once they leave the process.
#
#   tests/properties.sh linux64|linux32|linux-arm64|windows PROGRAM TABLE [RUNNER...]
#
# RUNNER runs PROGRAM (scripts/wine-run.sh for windows, qemu for
# linux-arm64). The binutils used
# are $READELF, $OBJDUMP and $WINDRES when set.
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: properties.sh linux64|linux32|linux-arm64|windows PROGRAM TABLE [RUNNER...]" >&2
  exit 2
fi
kind=$1 program=$2 table=$3
shift 3
runner=("$@")

passed=0 failed=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
# check DESCRIPTION COMMAND...: passes when COMMAND succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every element of list file $1 matches the extended regex $2.
all_match() { [ -s "$1" ] && ! grep -Evq "$2" "$1"; }

# The program's reals are SSE2 scalar doubles, not x87 ones. (The i386
# calling convention still returns a double in st(0), so loads and stores
# of the x87 stack are allowed; its arithmetic is not.)
x87_arithmetic='\sf(i?(add|sub|subr|mul|div|divr)p?|sqrt|yl2x|yl2xp1|2xm1|scale|prem1?)\s'
disassemble() {
  "$objdump" -d --no-show-raw-insn --disassemble="$1" "$program" 2>/dev/null |
    sed -n "/<$1>:\$/,\$p" >"$work/asm"
  [ -s "$work/asm" ]
}
# A function of the program that computes with SSE2 and not on the x87.
sse_arithmetic() {
  disassemble "$1" && grep -Eq '\s(add|sub|mul|div|sqrt)sd\s' "$work/asm" &&
    ! grep -Eq "$x87_arithmetic" "$work/asm"
}
# A function of the program that does no x87 arithmetic.
no_x87_arithmetic() {
  disassemble "$1" && ! grep -Eq "$x87_arithmetic" "$work/asm"
}
# report divides each weighted value by the total (weigh sums integers,
# and an int64 reaches a double through the x87's exact load, which is no
# arithmetic); beta_run holds the variates or calls them, and the supply
# forms the shapes and their constants; the variates are
# checked on their own where they are not inlined.
check_floating_point() {
  local prefix=$1 file=$2 symbol
  check "report computes with SSE2, not the x87" sse_arithmetic "${prefix}_Z6reportPKcPK6ArmRowPKiixP${file}"
  check "the rounds loop does no x87 arithmetic" no_x87_arithmetic "${prefix}_Z10run_roundsPK6ArmRowiPi"
  check "the beta draws of a run do no x87 arithmetic" no_x87_arithmetic "${prefix}_Z8beta_runPK7BetaArmiPd"
  check "the arms' constants are formed without x87 arithmetic" no_x87_arithmetic "${prefix}_Z14keep_constantsPK6ArmRowid"
  check "a span's constants are formed without x87 arithmetic" no_x87_arithmetic "${prefix}_Z14span_constantsPK6ArmRowii"
  for symbol in _Z5randnv _Z5randgd _Z6betaFndd; do
    if disassemble "$prefix$symbol"; then
      check "$symbol computes with SSE2, not the x87" sse_arithmetic "$prefix$symbol"
    fi
  done
}

# The AVX2 and AVX-512 paths are in the program, and every function that
# keeps a 32- or 64-byte value in its frame first realigns the stack to that
# size (and $-32 or $-64, %esp): an i386 stack is promised 16-byte alignment
# on Linux and only 4 on Windows. The functions are listed in $work/frames.
wide_frames_realigned() {
  "$objdump" -d --no-show-raw-insn "$program" >"$work/all.asm" || return 1
  local ymm zmm
  ymm=$(grep -c '%ymm' "$work/all.asm")
  zmm=$(grep -c '%zmm' "$work/all.asm")
  echo "instructions on ymm: $ymm, on zmm: $zmm"
  [ "$ymm" -gt 0 ] && [ "$zmm" -gt 0 ] || return 1
  awk '
    /^[0-9a-f]+ <.*>:$/ { name = $2; next }
    /\tand +\$0xffffffe0,%esp/ { if (aligned[name] < 32) aligned[name] = 32 }
    /\tand +\$0xffffffc0,%esp/ { aligned[name] = 64 }
    /\(%e[sb]p/ && /%ymm/ { if (needed[name] < 32) needed[name] = 32 }
    /\(%e[sb]p/ && /%zmm/ { needed[name] = 64 }
    END { for (f in needed) print f, needed[f], aligned[f] + 0 }
  ' "$work/all.asm" >"$work/frames"
  sed 's/^/  frame: /' "$work/frames"
  [ -s "$work/frames" ] && awk '$3 < $2 { bad = 1 } END { exit bad }' "$work/frames"
}

# Fused multiply-adds are part of every aarch64 processor, and compilers
# contract a * b + c into one (a single rounding) unless told not to; the
# x86 builds never form them. One seed gives one report on every build only
# if none is formed: no fmadd, fmsub, fnmadd, fnmsub, fmla or fmls anywhere
# in the program, the linked-in C++ library included.
no_fused_multiply_add() {
  "$objdump" -d --no-show-raw-insn "$program" >"$work/asm" && [ -s "$work/asm" ] &&
    ! grep -Eq '\sf(n?m(add|sub)|ml[as])\s' "$work/asm"
}

case $kind in
linux64 | linux32 | linux-arm64)
  readelf=${READELF:-readelf}
  objdump=${OBJDUMP:-objdump}
  case $kind in
  linux64) class=ELF64 machine='Advanced Micro Devices X86-64' ;;
  linux32) class=ELF32 machine='Intel 80386' ;;
  linux-arm64) class=ELF64 machine='AArch64' ;;
  esac
  "$readelf" -h "$program" >"$work/header"
  check "$class executable" grep -Eq "Class:\s+$class\$" "$work/header"
  check "machine $machine" grep -Eq "Machine:\s+$machine\$" "$work/header"

  "$readelf" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' >"$work/needed"
  echo "NEEDED: $(tr '\n' ' ' <"$work/needed")"
  check "NEEDED lists only libc.so.6 and libm.so.6" \
    all_match "$work/needed" '^lib[cm]\.so\.6$'
  check "NEEDED lists libc.so.6" grep -qx libc.so.6 "$work/needed"

  "$readelf" --dyn-syms -W "$program" | awk '$7 == "UND" { print $8 }' |
    sed 's/@.*//' >"$work/imports"
  if [ "$kind" = linux32 ]; then
    # glibc's 64-bit time interface on i386, so the seed outlives 2038.
    check "calls __time64" grep -qx __time64 "$work/imports"
    check "does not call the 32-bit time" bash -c "! grep -qx time '$work/imports'"
    check "opens files with 64-bit offsets (fopen64)" grep -qx fopen64 "$work/imports"
    check_floating_point "" 8_IO_FILES7_
    check "wide paths present; frames with ymm or zmm values realigned" wide_frames_realigned
  fi
  if [ "$kind" = linux-arm64 ]; then
    check "no fused multiply-add instructions" no_fused_multiply_add
  fi

  "${runner[@]}" "$program" "$table" >"$work/report"
  check "report lines end in LF alone" \
    bash -c "[ -s '$work/report' ] && ! grep -q \$'\r' '$work/report'"
  ;;

windows)
  objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
  windres=${WINDRES:-i686-w64-mingw32-windres}
  "$objdump" -f "$program" >"$work/header"
  check "PE32 i386 image (pei-i386)" grep -q 'file format pei-i386' "$work/header"
  check "architecture i386" grep -q '^architecture: i386' "$work/header"

  "$objdump" -p "$program" >"$work/private"
  sed -n 's/^\s*DLL Name: //p' "$work/private" >"$work/dlls"
  echo "DLLs: $(tr '\n' ' ' <"$work/dlls")"
  check "imports only KERNEL32.dll and the UCRT (api-ms-win-crt-*, ucrtbase)" \
    all_match "$work/dlls" '^(KERNEL32\.dll|api-ms-win-crt-[a-z]+-l1-1-0\.dll|ucrtbase\.dll)$'
  check "imports KERNEL32.dll" grep -qx KERNEL32.dll "$work/dlls"
  check "imports the UCRT" grep -Eq '^(api-ms-win-crt-.*|ucrtbase\.dll)$' "$work/dlls"
  check "does not import msvcrt.dll" bash -c "! grep -qix msvcrt.dll '$work/dlls'"
  check "no libstdc++, libgcc or winpthread DLL" \
    bash -c "! grep -Eqi '^lib(stdc\+\+|gcc|winpthread)' '$work/dlls'"

  # The import tables list each function as "HINT-RVA HINT NAME".
  awk '/^The Import Tables/ { on = 1 } /^The Export Tables|^PE File Base Relocations|^There is no export/ { on = 0 }
       on && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print $3 }' \
    "$work/private" >"$work/imports"
  check "reads the clock with _time64" grep -qx _time64 "$work/imports"
  check "does not call _time32 or the old time" \
    bash -c "! grep -Eqx '_time32|time' '$work/imports'"
  # Names beyond the ANSI code page: the file opened by its wide name, never
  # by a narrow one. (The runtime's start-up imports the wide and the
  # narrow arguments alike, so the imports cannot tell which main it is.)
  check "opens files by their wide names (_wfopen)" grep -qx _wfopen "$work/imports"
  check "does not open files by narrow names (fopen)" \
    bash -c "! grep -Eqx '_?fopen(_s)?' '$work/imports'"

  check "stack reserve 16 MiB (0x1000000)" \
    grep -Eq '^SizeOfStackReserve\s+0*1000000$' "$work/private"
  check "stack commit 4 KiB (0x1000)" \
    grep -Eq '^SizeOfStackCommit\s+0*1000$' "$work/private"
  check "Windows CUI subsystem (3)" \
    grep -Eq '^Subsystem\s+0*3\s+\(Windows CUI\)$' "$work/private"

  # windres reads the image's resources back as a script.
  "$windres" -i "$program" -J coff -O rc >"$work/resources" 2>"$work/windres.err"
  check "an RT_MANIFEST resource, id 1" grep -Eq '^1 24( |$)' "$work/resources"
  check "manifest requests level asInvoker" \
    grep -q 'requestedExecutionLevel level=""asInvoker""' "$work/resources"
  check "manifest asks for no UI access" grep -q 'uiAccess=""false""' "$work/resources"

  # i686 Windows symbols carry a leading underscore.
  check_floating_point _ 6_iobufS7_
  check "wide paths present; frames with ymm or zmm values realigned" wide_frames_realigned

  "${runner[@]}" "$program" "$table" >"$work/report"
  lines=$(wc -l <"$work/report")
  crlf=$(grep -c $'\r$' "$work/report")
  echo "report: $lines lines, $crlf ending in CRLF"
  check "every report line ends in CRLF (text mode)" \
    bash -c "[ $lines -gt 0 ] && [ $lines -eq $crlf ] && [ \"\$(tail -c 2 '$work/report' | od -An -c | tr -d ' ')\" = '\r\n' ] && ! grep -q \$'\r\r' '$work/report'"
  ;;

*)
  echo "properties: unknown kind $kind" >&2
  exit 2
  ;;
esac

echo "properties: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
