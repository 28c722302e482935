#!/usr/bin/env bash
# Builds the package of a build tree with CPack and checks what it holds:
# for a .deb its architecture, a Depends field of libc6 alone, exactly the
# program, the manual page, the changelog and the licence, the page and the
# changelog as gzip -9n makes them, a changelog of the package's version, a
# program that runs and links only the C and math libraries, and not one
# error or warning from lintian; for a .zip the program, README and licence.
#
# Usage: tests/packages.sh BUILD_DIR SOURCE_DIR PROGRAM deb ARCH [RUNNER...]
#        tests/packages.sh BUILD_DIR SOURCE_DIR PROGRAM zip [RUNNER...]
# PROGRAM is the program's file name; RUNNER, if given, runs a program of
# another machine (an emulator). OBJDUMP, if set, is the objdump that reads
# the target's programs.
set -uo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR PROGRAM deb ARCH [RUNNER...] | zip [RUNNER...]" >&2
  exit 2
fi
build=$(realpath "$1")
source=$(realpath "$2")
program=$3
kind=$4
shift 4
if [ "$kind" = deb ]; then
  arch=$1
  shift
fi
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

fail() {
  echo "FAIL $1" >&2
  failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }

# same NAME FILE EXPECTED_FILE
same() {
  if cmp -s "$2" "$3"; then pass; else fail "$1: $2 differs from $3"; fi
}

# runs NAME PROGRAM_PATH: the packaged program prints a report of one line
# per arm of the example table.
runs() {
  local out
  out=$("${runner[@]}" "$2" "$source/examples/arms.txt" | sed 's/\r$//')
  local status=$?
  if [ "$status" -ne 0 ]; then fail "$1: exit $status"; return; fi
  if [ "$(printf '%s\n' "$out" | grep -Ec '^[0-9]+ [0-9]+\.[0-9]{6}$')" -ne \
       "$(grep -c . "$source/examples/arms.txt")" ]; then
    fail "$1: report $out"
    return
  fi
  pass
}

# A .deb is built under a umask that lets no one else read, so that a mode
# it would take from the builder's umask rather than from the build shows
# up in lintian's report.
mask=$(umask)
[ "$kind" = deb ] && mask=077
(umask "$mask" && cd "$build" && cpack -G "$(echo "$kind" | tr a-z A-Z)" -B "$work/out") \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }

case "$kind" in
deb)
  debs=("$work"/out/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "want one .deb, got: ${debs[*]}"
  else
    deb=${debs[0]}
    [ "$(dpkg-deb -f "$deb" Package)" = dravel ] && pass || fail "Package: $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] && pass ||
      fail "Architecture: $(dpkg-deb -f "$deb" Architecture), want $arch"
    depends=$(dpkg-deb -f "$deb" Depends)
    if [[ $depends =~ ^libc6\ \(\>=\ [0-9][0-9.]*\)$ ]]; then pass; else
      fail "Depends: '$depends', want libc6 alone"; fi

    want=("./usr/bin/$program" ./usr/share/doc/dravel/copyright
          ./usr/share/doc/dravel/changelog.gz ./usr/share/man/man1/dravel.1.gz)
    [ "$program" != dravel ] && want+=("./usr/share/man/man1/$program.1.gz")
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
    printf '%s\n' "${want[@]}" | sort >"$work/want"
    if cmp -s "$work/files" "$work/want"; then pass; else
      fail "files: $(tr '\n' ' ' <"$work/files"), want $(tr '\n' ' ' <"$work/want")"; fi

    root=$work/root
    dpkg-deb -x "$deb" "$root"
    same "licence" "$root/usr/share/doc/dravel/copyright" "$source/LICENSE"
    # gzip -9n of the source, byte for byte: the right text, the highest
    # level, and no file name or time in the header.
    gzip -9n -c "$source/docs/dravel.1" >"$work/dravel.1.gz"
    same "manual page" "$root/usr/share/man/man1/dravel.1.gz" "$work/dravel.1.gz"
    gzip -9n -c "$source/debian/changelog" >"$work/changelog.gz"
    same "changelog" "$root/usr/share/doc/dravel/changelog.gz" "$work/changelog.gz"
    if [ "$program" != dravel ]; then
      target=$(readlink "$root/usr/share/man/man1/$program.1.gz")
      [ "$target" = dravel.1.gz ] && pass ||
        fail "$program.1.gz links to '$target', want dravel.1.gz"
    fi
    for page in "$root"/usr/share/man/man1/*; do
      warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] && pass || fail "man warnings in $(basename "$page"): $warnings"
    done
    version=$(dpkg-deb -f "$deb" Version)
    logged=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
    [ "$logged" = "$version" ] && pass ||
      fail "debian/changelog's latest entry is $logged, the package $version"

    # --fail-on makes lintian's status count warnings as well as errors; the
    # tags it printed are shown either way, information ones included.
    lintian --display-info --fail-on error,warning "$deb" \
      >"$work/lintian" 2>"$work/lintian.err"
    status=$?
    [ -s "$work/lintian" ] && sed 's/^/lintian: /' "$work/lintian" >&2
    if [ "$status" -ne 0 ] || grep -Eq '^[EW]: ' "$work/lintian"; then
      fail "lintian: exit $status: $(grep -E '^[EW]: ' "$work/lintian" | tr '\n' ' ')(stderr: $(tr '\n' ' ' <"$work/lintian.err"))"
    else
      pass
    fi

    bin=$root/usr/bin/$program
    # ELF class byte: 1 for 32-bit (i386), 2 for 64-bit (amd64, arm64).
    class=$(od -An -tu1 -j4 -N1 "$bin" | tr -d ' ')
    want_class=2
    [ "$arch" = i386 ] && want_class=1
    [ "$class" = "$want_class" ] && pass || fail "ELF class $class for $arch"
    needed=$("${OBJDUMP:-objdump}" -p "$bin" | awk '$1 == "NEEDED" { print $2 }' | sort | tr '\n' ' ')
    [ "$needed" = "libc.so.6 libm.so.6 " ] || [ "$needed" = "libc.so.6 " ] && pass ||
      fail "links $needed, want the C and math libraries only"
    runs "packaged program" "$bin"
  fi
  ;;
zip)
  zips=("$work"/out/*.zip)
  if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
    fail "want one .zip, got: ${zips[*]}"
  else
    zip=${zips[0]}
    top=$(basename "$zip" .zip)
    unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/files"
    printf '%s\n' "$top/$program" "$top/LICENSE" "$top/README.md" | sort >"$work/want"
    if cmp -s "$work/files" "$work/want"; then pass; else
      fail "files: $(tr '\n' ' ' <"$work/files"), want $(tr '\n' ' ' <"$work/want")"; fi
    unzip -q "$zip" -d "$work/root"
    same "licence" "$work/root/$top/LICENSE" "$source/LICENSE"
    same "README" "$work/root/$top/README.md" "$source/README.md"
    [ "$(head -c 2 "$work/root/$top/$program")" = MZ ] && pass || fail "$program is not a PE image"
    runs "packaged program" "$work/root/$top/$program"
  fi
  ;;
*)
  echo "$0: unknown package kind $kind" >&2
  exit 2
  ;;
esac

echo "packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
