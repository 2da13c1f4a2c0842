#!/bin/sh
# The manual pages: free of mandoc and groff warnings, rendered by man(1), and holding the
# sections a reader looks for. Usage: man_pages_test.sh MANDIR
set -u
mandir=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

for page in "$mandir"/jex.1 "$mandir"/jexsetup.1; do
    [ -f "$page" ] || { fail "$page is missing"; continue; }
    lint=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc -T lint: $page"
    [ -z "$lint" ] || fail "mandoc warnings in $page:
$lint"
    warnings=$(groff -ww -man -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warnings in $page:
$warnings"
    text=$(MANWIDTH=80 man -l -P cat "$page" 2>&1) || fail "man -l cannot render $page"
    for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
        printf '%s\n' "$text" | grep -q "^$section\$" || fail "$page has no $section section"
    done
    printf '%s\n' "$text" | grep -Eq '^(KEYS|COMMANDS)$' || fail "$page has no KEYS or COMMANDS"
done
exit $status
