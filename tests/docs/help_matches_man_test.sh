#!/bin/sh
# `jex --help` and `jexsetup --help` name the same options and environment variables as the
# manual pages, and --version gives the version the pages are written for.
# Usage: help_matches_man_test.sh JEX JEXSETUP MANDIR
set -u
status=0
fail() { echo "FAIL: $*"; status=1; }

# The long options a text names, one a line, sorted.
options_of_help() { grep -Eo -- '(^|[[:space:]])--[a-z-]+' | tr -d ' \t' | sort -u; }
options_of_page() { grep -Eo -- '\\-\\-[a-z-]+' "$1" | sed 's/\\//g' | sort -u; }

check() {
    program=$1 page=$2
    help=$("$program" --help) || fail "$program --help exits with an error"
    if [ "$(printf '%s\n' "$help" | options_of_help)" != "$(options_of_page "$page")" ]; then
        fail "$program --help and $page name different options:
--help: $(printf '%s\n' "$help" | options_of_help | tr '\n' ' ')
page:   $(options_of_page "$page" | tr '\n' ' ')"
    fi
    for variable in $(printf '%s\n' "$help" | grep -Eo '\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b' | sort -u); do
        grep -q "$variable" "$page" || fail "$page does not describe $variable"
    done
    version=$("$program" --version) || fail "$program --version exits with an error"
    number=$(printf '%s\n' "$version" | grep -Eo '[0-9]+\.[0-9]+' | head -n 1)
    grep -E '^\.TH ' "$page" | grep -q "$number" || fail "$page is not for version $number"
}

check "$1" "$3/jex.1"
check "$2" "$3/jexsetup.1"
exit $status
