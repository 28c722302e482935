#!/usr/bin/env bash
# Packs one build tree twice with CPack as two builders far apart would:
# into different folders (the second on tmpfs where /dev/shm is one, whose
# directories list their entries in another order and have other sizes
# than ext4's), under different umasks, time zones and clocks (the second
# a year and a day later), with one SOURCE_DATE_EPOCH. The two packages
# must be the same bytes; every member, and every ar member of a .deb, must
# carry that time and (in a .deb) root as owner and group, a .zip no owner
# at all; and no file in the package may name the build or source tree.
#
# Usage: tests/reproducible.sh BUILD_DIR SOURCE_DIR deb|zip
set -uo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR deb|zip" >&2
  exit 2
fi
build=$(realpath "$1")
source=$(realpath "$2")
kind=$3
case "$kind" in
deb) generator=DEB ;;
zip) generator=ZIP ;;
*) echo "$0: unknown package kind $kind" >&2; exit 2 ;;
esac
work=$(mktemp -d)
other=$work
[ -d /dev/shm ] && [ -w /dev/shm ] && other=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work" "$other"' EXIT
failed=0
passed=0
fail() {
  echo "FAIL $1" >&2
  failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }

# A time that no clock of a build reads: 2001-09-09 01:46:40 UTC, an even
# second, which a zip's DOS time (2 s steps) holds exactly.
export SOURCE_DATE_EPOCH=1000000000
tar_time=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
ar_time=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M %Y')
zip_time=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y%m%d.%H%M%S')

# pack DIR UMASK TZ FAKETIME_OFFSET: one package of the build tree into DIR.
pack() {
  (umask "$2" && cd "$build" &&
   TZ=$3 NO_FAKE_STAT=1 faketime -f "$4" cpack -G "$generator" -B "$1") \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack into $1"; }
}
pack "$work/first" 022 UTC0 +0
# A POSIX zone string, which needs no time zone database: UTC+13:45.
pack "$other/second run" 077 XYZ-13:45 +366d

shopt -s nullglob
first=("$work/first"/*."$kind")
second=("$other/second run"/*."$kind")
shopt -u nullglob
if [ ${#first[@]} -ne 1 ] || [ ${#second[@]} -ne 1 ]; then
  fail "want one .$kind from each run, got: ${first[*]} | ${second[*]}"
  echo "reproducible: $passed passed, $failed failed"
  exit 1
fi
package=${first[0]}
if cmp "$package" "${second[0]}" >&2; then pass; else
  fail "the two runs' packages differ"
  if [ "$kind" = deb ]; then
    diff <(TZ=UTC0 ar tv "$package"; dpkg-deb -I "$package"; TZ=UTC0 dpkg-deb -c "$package") \
         <(TZ=UTC0 ar tv "${second[0]}"; dpkg-deb -I "${second[0]}"; TZ=UTC0 dpkg-deb -c "${second[0]}") >&2
  else
    diff <(TZ=UTC0 zipinfo -v "$package") <(TZ=UTC0 zipinfo -v "${second[0]}") | head -40 >&2
  fi
fi

# members NAME FILE PATTERN: every line of FILE (one a member) has PATTERN.
members() {
  local odd
  odd=$(grep -v -F -e "$3" "$2")
  if [ -s "$2" ] && [ -z "$odd" ]; then pass; else
    fail "$1 without '$3': ${odd:-none listed}"; fi
}
root=$work/root
case "$kind" in
deb)
  TZ=UTC0 ar tv "$package" >"$work/ar"
  members "ar members" "$work/ar" "0/0 "
  members "ar members" "$work/ar" "$ar_time"
  TZ=UTC0 dpkg-deb --ctrl-tarfile "$package" | tar -tv --full-time >"$work/control"
  TZ=UTC0 dpkg-deb --fsys-tarfile "$package" | tar -tv --full-time >"$work/data"
  for list in control data; do
    members "$list members" "$work/$list" " root/root "
    members "$list members" "$work/$list" "$tar_time"
  done
  dpkg-deb -x "$package" "$root"
  ;;
zip)
  TZ=UTC0 zipinfo -T "$package" | grep -E '^[-d]' >"$work/members"
  members "zip members" "$work/members" "$zip_time"
  ids=$(zipinfo -v "$package" | grep -c 'UID/GID')
  [ "$ids" -eq 0 ] && pass || fail "$ids zip members record a user and group"
  unzip -q "$package" -d "$root"
  ;;
esac
named=$(grep -r -l -a -F -e "$build" -e "$source" "$root")
[ -z "$named" ] && pass || fail "the build or source path is named in: $named"

echo "reproducible: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
