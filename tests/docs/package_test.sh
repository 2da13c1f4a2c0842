#!/bin/sh
# CPack builds the Debian package; unpacked into a temporary root it holds both programs and
# both manual pages, names the shared libraries it needs, and the jex inside starts.
# Usage: package_test.sh CPACK BUILD_DIR
set -u
cpack=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: cpack made no .deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libtinfo6; do
    printf '%s\n' "$depends" | grep -q "$library" || fail "the package does not depend on $library"
done
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
. "$(dirname "$0")/installed_tree_checks.sh"
check_installed_tree "$work/root/usr"
exit $status
