#!/usr/bin/env python3
"""Checks the documentation site that doxygen wrote, as a reader would meet it.

Usage: check_site.py HTML_DIR DOXYFILE GUIDE_DIR

Fails (one line per fault, exit status 1) on
- a page of GUIDE_DIR that the Doxyfile's INPUT leaves out, or a guide page
  without its HTML page: the site would be missing it;
- a link or image in any page that leads nowhere: a relative href or src
  whose file does not exist, or whose #fragment names no id in it (doxygen
  leaves a Markdown link it cannot resolve, such as page.md#section, as it
  stands);
- a qualified name in a code span of a guide page (orvik_kernel::fsDistance)
  that doxygen did not link to its reference: the name does not exist, or is
  not documented, or is spelled wrong;
- Markdown emphasis left as text on the front page or a guide page: a `**`
  in the prose, as doxygen leaves bold around a code span it links.
"""

import html.parser
import re
import sys
from pathlib import Path
from urllib.parse import unquote, urlsplit


class Page(html.parser.HTMLParser):
    def __init__(self) -> None:
        super().__init__(convert_charrefs=True)
        self.ids: set[str] = set()
        self.links: list[tuple[str, int]] = []
        # Code spans: whether an <a> opened inside the innermost <code>, and its text.
        self.code_stack: list[list] = []
        self.unlinked: list[str] = []
        self.in_fragment = 0
        # Text outside code, scripts and styles that still holds "**".
        self.raw_code = 0
        self.stray_markup: list[tuple[str, int]] = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ("id", "name"):
            if a.get(key):
                self.ids.add(a[key])
        for key in ("href", "src"):
            if a.get(key) is not None and not (tag == "script" and key == "src" and a[key].startswith("javascript:")):
                self.links.append((a[key], self.getpos()[0]))
        if tag == "div" and "fragment" in (a.get("class") or "").split():
            self.in_fragment += 1
        elif tag == "div" and self.in_fragment:
            self.in_fragment += 1
        if tag in ("script", "style", "pre", "code"):
            self.raw_code += 1
        if tag == "code" and not self.in_fragment:
            self.code_stack.append([False, ""])
        elif tag == "a" and self.code_stack:
            self.code_stack[-1][0] = True

    def handle_endtag(self, tag):
        if tag in ("script", "style", "pre", "code") and self.raw_code:
            self.raw_code -= 1
        if tag == "div" and self.in_fragment:
            self.in_fragment -= 1
        if tag == "code" and self.code_stack:
            linked, text = self.code_stack.pop()
            if not linked and re.fullmatch(r"orvik_(kernel|gpu)::\w+(::\w+)*(\(\))?", text.strip()):
                self.unlinked.append(text.strip())

    def handle_data(self, data):
        if not self.raw_code and not self.in_fragment and "**" in data:
            self.stray_markup.append((data.strip()[:60], self.getpos()[0]))
        if self.code_stack:
            self.code_stack[-1][1] += data


def listed_inputs(doxyfile: Path) -> list[str]:
    text = doxyfile.read_text(encoding="utf-8").replace("\\\n", " ")
    for line in text.splitlines():
        m = re.match(r"\s*INPUT\s*=(.*)", line)
        if m:
            return m.group(1).split()
    return []


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    html_dir, doxyfile, guide_dir = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    faults: list[str] = []

    inputs = listed_inputs(doxyfile)
    for page in sorted(guide_dir.glob("*.md")):
        if page.as_posix() not in inputs:
            faults.append(f"{page}: not in the INPUT of {doxyfile}, so the site leaves it out")
        # doxygen names a page after its path, '-' and '/' as '_'.
        expected = html_dir / ("md_" + re.sub(r"[^A-Za-z0-9]", "_", page.with_suffix("").as_posix()) + ".html")
        if not expected.exists():
            faults.append(f"{page}: no page {expected.name} in {html_dir}")

    parsed: dict[Path, Page] = {}

    def parse(path: Path) -> Page:
        if path not in parsed:
            p = Page()
            p.feed(path.read_text(encoding="utf-8", errors="replace"))
            parsed[path] = p
        return parsed[path]

    pages = sorted(html_dir.rglob("*.html"))
    for path in pages:
        page = parse(path)
        for link, line in page.links:
            parts = urlsplit(link)
            if parts.scheme or link.startswith("//") or link == "":
                continue  # outside the site (doxygen's own home page, mailto:, javascript:)
            target = (path.parent / unquote(parts.path)).resolve() if parts.path else path.resolve()
            where = f"{path.relative_to(html_dir)}:{line}"
            if not target.exists():
                faults.append(f"{where}: {link} leads nowhere")
            elif parts.fragment and target.suffix == ".html" and parts.fragment not in parse(target).ids:
                faults.append(f"{where}: {link} names no anchor of {target.name}")
        if path.name.startswith("md_docs_guide_") or path.name == "index.html":
            for name in page.unlinked:
                faults.append(f"{path.relative_to(html_dir)}: `{name}` is not linked to the reference")
            for text, line in page.stray_markup:
                faults.append(f"{path.relative_to(html_dir)}:{line}: Markdown's ** shown as text: {text}")

    for fault in faults:
        print(f"docs: {fault}")
    if not faults:
        print(f"docs: {len(pages)} pages, every link and image found, every guide page in the site")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
