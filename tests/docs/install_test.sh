#!/bin/sh
# `cmake --install` into a temporary root: both programs and both manual pages are there, the
# installed jex starts, and JEXSETUP still finds the settings block in it.
# Usage: install_test.sh CMAKE BUILD_DIR
set -u
cmake=$1 build=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null || { echo "FAIL: install"; exit 1; }
. "$(dirname "$0")/installed_tree_checks.sh"
check_installed_tree "$root/usr"
exit $status
