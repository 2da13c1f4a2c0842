#!/bin/sh
# Builds JEX and starts it on the file named (if any).
set -e
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" >&2
cmake -S "$here" -B "$here/build" >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target jex >/dev/null
exec "$here/build/jex" "$@"
