#!/usr/bin/env bash
# Runs a test of the web page with node, or skips it (exit 77) with one line naming what to
# install when something it needs is missing; under CI=true a missing tool fails it instead.
# Usage: run.sh PAGE_DIR module|page TEST.cjs ARGUMENT...
set -euo pipefail
page=$1 kind=$2
shift 2
web=$(cd "$(dirname "$0")/.." && pwd)

missing() {
  echo "SKIPPED: $1"
  [ "${CI:-}" = true ] && { echo "CI=true: the web tests must run"; exit 1; }
  exit 77
}
command -v node >/dev/null || missing "node is missing: install it (apt-get install -y nodejs)"
[ -f "$page/tools.wasm" ] ||
  missing "the page is not built: install emscripten (apt-get install -y emscripten), configure again and build"
if [ "$kind" = page ]; then
  command -v chromium >/dev/null ||
    missing "chromium is missing: install it (apt-get install -y chromium)"
  [ -d "$web/node_modules/playwright-core" ] ||
    missing "the npm package playwright-core is missing: install it (npm ci --prefix web)"
fi
exec node "$@" "$page"
