# Checks shared by the install and package tests; sourced, with fail() defined by the caller.

# check_installed_tree PREFIX: the programs and pages under PREFIX work as installed.
check_installed_tree() {
    prefix=$1
    for file in bin/jex bin/jexsetup; do
        [ -x "$prefix/$file" ] || fail "$file is not installed"
    done
    for page in jex.1 jexsetup.1; do
        [ -f "$prefix/share/man/man1/$page" ] || fail "man1/$page is not installed"
        MANWIDTH=80 man -l -P cat "$prefix/share/man/man1/$page" >/dev/null 2>&1 ||
            fail "the installed $page does not render"
    done
    [ "$("$prefix/bin/jex" --version 2>&1)" = "JEX 1.10" ] || fail "the installed jex --version"
    "$prefix/bin/jexsetup" --help >/dev/null 2>&1 || fail "the installed jexsetup --help"
    # The settings block must survive installation (and stripping): JEXSETUP finds it in a copy
    # of the installed jex and writes the copy back, which then still starts.
    scratch=$(mktemp -d)
    copy=$scratch/jex
    cp "$prefix/bin/jex" "$copy"
    # O, Enter twice, Y for "Default insert on", Enter at the 24 entries left, ESC, S.
    enters=$(printf '%24s' '' | tr ' ' '\r')
    out=$(printf 'o\r\ry%s\033s' "$enters" | "$prefix/bin/jexsetup" "$copy" 2>&1)
    printf '%s\n' "$out" | grep -q 'Default insert on:  N' ||
        fail "jexsetup does not find the settings block in the installed jex: $out"
    out=$(printf 'o\r\r' | "$prefix/bin/jexsetup" "$copy" 2>&1)
    printf '%s\n' "$out" | grep -q 'Default insert on:  Y' ||
        fail "the setting written by jexsetup is not in the copy: $out"
    [ "$("$copy" --version 2>&1)" = "JEX 1.10" ] || fail "the patched copy does not start"
    rm -rf "$scratch"
}
