#!/usr/bin/env bash
# The browser build: emscripten and Chromium installed, the WebAssembly libraries built once
# (scripts/web-deps.sh), then the game, its page and assets built into build/web.
#   scripts/web.sh build                       build only
#   scripts/web.sh serve [--lan] [--port N]    build, then serve build/web (127.0.0.1 unless --lan)
#   scripts/web.sh test                        build, then the browser test (scripts/web_test.py)
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
export JOBS="${JOBS:-$(nproc)}"
cmd="${1:-serve}"
[ $# -gt 0 ] && shift

build() {
  scripts/web-deps.sh
  [ -f build/web-obj/build.ninja ] || cmake --preset web > /dev/null
  cmake --build build/web-obj -j "$JOBS"
  python3 - <<'PY'
import gzip, os
total = 0
for f in ("rimfire.wasm", "rimfire.js", "rimfire.data", "index.html"):
    raw = open(os.path.join("build/web", f), "rb").read()
    z = len(gzip.compress(raw, 9))
    total += z
    print(f"  {f:14s} {len(raw) / 1048576:6.2f} MB  gzipped {z / 1048576:6.2f} MB")
print(f"  download gzipped: {total / 1048576:.2f} MB")
PY
}

case "$cmd" in
  build) build ;;
  serve)
    bind=127.0.0.1 port=8080
    while [ $# -gt 0 ]; do
      case "$1" in
        --lan) bind=0.0.0.0 ;;
        --port) port="$2"; shift ;;
        *) echo "web: unknown option $1 (use --lan, --port N)" >&2; exit 2 ;;
      esac
      shift
    done
    build
    if [ "$bind" = 0.0.0.0 ]; then
      echo "Serving on the local network: http://$(hostname -I 2>/dev/null | awk '{print $1}'):$port/ (Ctrl-C stops)"
    else
      echo "Serving: http://127.0.0.1:$port/ (Ctrl-C stops; --lan serves it to a phone on this network)"
    fi
    exec python3 -m http.server "$port" --bind "$bind" --directory build/web
    ;;
  test)
    # A machine that cannot get the libraries' sources skips the browser test, loudly, rather
    # than failing the native suite that has already passed.
    rc=0; scripts/web-deps.sh || rc=$?
    if [ "$rc" = 3 ]; then echo "browser test SKIPPED: the WebAssembly libraries' sources are not available here" >&2; exit 0; fi
    [ "$rc" = 0 ] || exit "$rc"
    build; exec python3 scripts/web_test.py "$@" ;;
  *) echo "web: unknown command $cmd" >&2; exit 2 ;;
esac
