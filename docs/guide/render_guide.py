#!/usr/bin/python3
"""Renders the technician's guide from Markdown into one HTML page beside its pictures.

usage: render_guide.py SOURCE.md SCREENSHOT_DIR OUTPUT_DIR

Writes OUTPUT_DIR/index.html and copies the screenshots the guide shows into OUTPUT_DIR/images.
A picture the guide names that the screenshot run did not make fails the build, so a renamed
window cannot leave a hole in the guide.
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


def main(source, shots, out):
    text = Path(source).read_text(encoding="utf-8")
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
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    main(*sys.argv[1:])
