#!/usr/bin/env bash
# Runs a test of the web page with node, or skips it (exit 77) with a line naming what to
# install for each thing it needs that is missing; under CI=true a missing tool fails it instead
# (tests/optional.sh).
# Usage: run.sh PAGE_DIR module|page TEST.cjs ARGUMENT...
set -euo pipefail
page=$1 kind=$2
shift 2
web=$(cd "$(dirname "$0")/.." && pwd)
. "$web/../tests/optional.sh"

[ "$kind" = page ] && need chromium chromium "the web page cannot be tested in a browser"
need node nodejs "the web page cannot be tested"
need em++ emscripten "the web page cannot be built"
found em++ && [ ! -f "$page/tools.wasm" ] &&
  lack web-page "" "the web page is not built: configure again and build it (cmake --build BUILD --target web)"
[ "$kind" = page ] && [ ! -d "$web/node_modules/playwright-core" ] &&
  lack playwright-core "npm ci --prefix $web" "the npm package playwright-core is missing, so the web page cannot be tested in a browser"
needs_met
exec node "$@" "$page"
