#!/usr/bin/env bash
# Both systems' guides show the same pictures: each system's screenshot run takes every window
# the guide shows, so a picture kept for one system only means the other's run lacks a window.
# Exit 77 (skipped) without python3-markdown, which the renderer imports.
#   guide_pictures_test.sh RENDER_GUIDE.py GUIDE.md
set -uo pipefail
renderer=$1 guide=$2
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c "import markdown" 2>/dev/null || { echo "SKIP: no python3-markdown"; exit 77; }
"$python" - "$renderer" "$guide" <<'PY'
import re
import sys
from pathlib import Path

renderer, guide = Path(sys.argv[1]), sys.argv[2]
sys.path.insert(0, str(renderer.parent))
from render_guide import for_platform  # noqa: E402

text = Path(guide).read_text(encoding="utf-8")
shown = {p: set(re.findall(r"\]\(images/([^)\s]+)\)", for_platform(text, p, guide))) for p in ("linux", "windows")}
if not shown["linux"]:
    sys.exit(f"FAIL: {guide} shows no pictures at all; the picture pattern no longer matches it")
failures = 0
for system, other in (("linux", "windows"), ("windows", "linux")):
    for name in sorted(shown[system] - shown[other]):
        print(f"FAIL: images/{name} is in the {system} guide only", file=sys.stderr)
        failures += 1
if failures:
    sys.exit(1)
print(f"guide pictures: the same {len(shown['linux'])} on both systems")
PY
