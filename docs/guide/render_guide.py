#!/usr/bin/python3
"""Renders the technician's guide from Markdown into one HTML page beside its pictures.

usage: render_guide.py [--platform linux|windows] SOURCE.md SCREENSHOT_DIR OUTPUT_DIR

Writes OUTPUT_DIR/index.html and copies the screenshots the guide shows into OUTPUT_DIR/images.
A picture the guide names that the screenshot run did not make fails the build, so a renamed
window cannot leave a hole in the guide.

One source serves both systems: the lines after a "<!-- windows -->" (or "<!-- linux -->") line
up to the next such mark are for that system only, and "<!-- both -->" returns to the common
text (--platform linux when not given).
"""
import html
import re
import shutil
import sys
from pathlib import Path

import markdown
from markdown.extensions.toc import TocExtension, slugify_unicode

STYLE = """
body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.45; }
img { max-width: 100%; border: 1px solid #bbb; margin: 0.5em 0; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.5em; vertical-align: top; text-align: left; }
th { background: #eee; }
code { background: #f3f3f3; padding: 0 0.2em; }
"""


PLATFORMS = ("linux", "windows")
PLATFORM_MARK = re.compile(r"^<!-- (linux|windows|both) -->\s*$")


def for_platform(text, platform, source):
    """The source's lines for one system, without the marks."""
    kept, current = [], "both"
    for number, line in enumerate(text.splitlines(keepends=True), 1):
        mark = PLATFORM_MARK.match(line)
        if not mark:
            if current in ("both", platform):
                kept.append(line)
        elif mark.group(1) == current:  # a mark forgotten or doubled: some text went to the wrong system
            sys.exit(f"render_guide: {source}:{number}: {line.strip()} again, with no other mark between")
        else:
            current = mark.group(1)
    if current != "both":
        sys.exit(f"render_guide: {source}: the passage for {current} is not closed with <!-- both -->")
    return "".join(kept)


def main(source, shots, out, platform="linux"):
    text = for_platform(Path(source).read_text(encoding="utf-8"), platform, source)
    body = markdown.markdown(text, extensions=["tables", TocExtension(slugify=slugify_unicode)])
    title = re.search(r"^# (.+)$", text, re.MULTILINE).group(1)

    images = Path(out) / "images"
    shutil.rmtree(images, ignore_errors=True)
    images.mkdir(parents=True)
    for name in sorted(set(re.findall(r'<img alt="[^"]*" src="images/([^"/]+)"', body))):
        picture = Path(shots) / name
        if not picture.is_file():
            sys.exit(f"render_guide: {source} shows images/{name}, which {shots} does not hold")
        shutil.copyfile(picture, images / name)

    page = (f'<!DOCTYPE html>\n<html lang="ru">\n<head>\n<meta charset="utf-8">\n'
            f'<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n"
            f"{body}\n</body>\n</html>\n")
    Path(out, "index.html").write_text(page, encoding="utf-8")


if __name__ == "__main__":
    args = sys.argv[1:]
    platform = "linux"
    if args[:1] == ["--platform"] and len(args) > 1:
        platform, args = args[1], args[2:]
    if len(args) != 3 or platform not in PLATFORMS:
        sys.exit(__doc__.strip().splitlines()[2])
    main(*args, platform)
