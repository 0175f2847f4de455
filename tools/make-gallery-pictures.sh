#!/usr/bin/env bash
# Draws the template gallery's pictures in a real WebKit window under Xvfb:
# gallery/pictures from gallery/picture-src, then gallery/previews and
# gallery/thumbs from each template's index.html, and records in
# gallery/rendered.json the sources they were drawn from. The pages are
# served by the program's own preview answer, fonts and all. Commit the
# result; the build only checks it.
#
#   bash tools/make-gallery-pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 8 --target gallery-render

jobs=$(mktemp)
trap 'rm -f "$jobs"' EXIT
node tools/content/gallery.mjs jobs > "$jobs"
mkdir -p gallery/pictures gallery/previews gallery/thumbs
# Pictures and thumbs of templates that are gone would fail the build.
node -e '
  const fs = require("fs");
  const want = new Set(fs.readFileSync(process.argv[1], "utf8").trim().split("\n").flatMap((l) => l.split("\t").slice(2)).filter((f) => f.startsWith("/") && f.endsWith(".webp")));
  for (const dir of ["gallery/pictures", "gallery/previews", "gallery/thumbs"])
    for (const name of fs.readdirSync(dir)) if (!want.has(require("path").resolve(dir, name))) fs.rmSync(`${dir}/${name}`);
' "$jobs"
echo "Drawing $(wc -l < "$jobs") pictures and pages"
xvfb-run -a -s "-screen 0 1600x1000x24" build/gallery-render "$jobs" "$PWD/gallery"
node tools/content/gallery.mjs stamp
echo "Done: commit gallery/pictures, gallery/previews, gallery/thumbs and gallery/rendered.json"
