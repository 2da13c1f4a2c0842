#!/bin/sh
# The editor reaches the system only through platform/platform.h: no file under editor/ (but
# the program's main.cpp, which builds the POSIX platform) includes the POSIX implementation
# or a system header for files, terminals, processes or signals.
# Usage: editor_includes_test.sh SOURCE_DIR
set -u
cd "$1/editor" || exit 2
forbidden='platform/posix/|<(unistd|fcntl|termios|signal|poll|dirent|pty|util|curses|term|ncurses)\.h>|<sys/|<csignal>|<fstream>|<filesystem>|<iostream>'
found="$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]" --include='*.cpp' --include='*.h' . |
    grep -v '^\./main\.cpp:' | grep -E "$forbidden")"
if [ -n "$found" ]; then
    echo "editor/ reaches the system outside platform.h:" >&2
    echo "$found" >&2
    exit 1
fi
echo "editor/ includes: clean"
