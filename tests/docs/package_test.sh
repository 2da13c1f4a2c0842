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
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
# Every shared library the programs load is named by a dependency (jex may be linked
# statically, jexsetup needs the C++ runtime).
depends=$(dpkg-deb -f "$deb" Depends)
needed=$(objdump -p "$work/root/usr/bin/jex" "$work/root/usr/bin/jexsetup" | awk '/NEEDED/ {print $2}')
for pair in libc.so:libc6 libstdc++.so:libstdc++6; do
    soname=${pair%%:*} package=${pair#*:}
    if printf '%s\n' "$needed" | grep -q "^$soname"; then
        printf '%s\n' "$depends" | grep -q "$package" || fail "the package does not depend on $package"
    fi
done
. "$(dirname "$0")/installed_tree_checks.sh"
check_installed_tree "$work/root/usr"
exit $status
