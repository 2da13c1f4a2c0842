#!/bin/sh
# Installs the Debian packages that building and testing JEX need, and any packages named as
# arguments, when any is missing.
#     scripts/install-deps.sh [PACKAGE...]
set -e
# ncurses-base holds the xterm-256color terminfo entry that the end-to-end tests run under;
# libbenchmark-dev serves the benchmarks (bench/, built with -DJEX_BUILD_BENCH=ON).
# man-db, mandoc and groff-base check the manual pages; dpkg-dev and file serve CPack's Debian
# package (its shared-library dependencies), binutils' objdump the package test; clang and
# libclang-rt-14-dev build the fuzz targets (fuzz/, libFuzzer); clang-format checks the format;
# lld links jex with its hot code first (scripts/link_order.txt).
packages="cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev ncurses-base libbenchmark-dev man-db mandoc groff-base dpkg-dev file binutils clang libclang-rt-14-dev clang-format lld $*"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
fi
