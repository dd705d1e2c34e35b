#!/usr/bin/python3
"""Checks morvane_readme.pdf against the manual it was made from, the way a reader uses it.

  check_pdf.py <manual.md> <morvane_readme.pdf> <morvane> <folder for page images>

- every long option that `morvane --help` lists, and every word of every code block and code
  span, is in the PDF's text whole (not split by a line break); every code line too, once the
  continuation marks of a broken line are taken out;
- the outline (bookmarks) holds every heading, in order and nested as the headings are, and
  each bookmark leads to the page that shows its heading;
- the table of contents lists every chapter and section with the page the bookmark leads to,
  and links to it; every link inside the document leads to a destination that exists;
- no text runs past the right margin (a code line or a table too wide), no page ends with a
  heading, no page but the last is less than half full, the last page carries its number;
- every page is rendered to PNG into the folder given, to be looked at.

Tools: pdftotext, pdfinfo and pdftoppm (poppler-utils), qpdf.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from manual_pdf import heading_anchors, markdown_parser  # noqa: E402

MIN_PAGES, MAX_PAGES = 12, 80
# A page other than the last is filled at least this far down its text area.
MIN_FILL = 0.5
PAGE_IMAGE_DPI = 72

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout.decode("utf-8")


def normalise(text):
    return " ".join(text.split())


def manual_parts(path):
    """The manual's headings (level, text, anchor), code lines, code spans and the anchors it
    links to."""
    with open(path, encoding="utf-8") as f:
        tokens = markdown_parser().parse(f.read())
    headings = [(level, normalise(text), slug) for level, text, slug, _ in heading_anchors(tokens)]
    code_lines, code_spans, links = [], [], []
    for token in tokens:
        if token.type in ("fence", "code_block"):
            code_lines += [normalise(line) for line in token.content.split("\n") if line.strip()]
        for child in token.children or []:
            if child.type == "code_inline":
                code_spans.append(child.content)
            elif child.type == "link_open" and child.attrGet("href").startswith("#"):
                links.append(child.attrGet("href")[1:])
    return headings, code_lines, code_spans, links


def page_lines(pdf):
    """Per page: its size and its lines (y top, y bottom, x left, x right, text), from
    pdftotext's word boxes."""
    root = ElementTree.fromstring(run("pdftotext", "-bbox-layout", pdf, "-"))
    ns = {"x": "http://www.w3.org/1999/xhtml"}
    pages = []
    for page in root.iterfind(".//x:page", ns):
        lines = []
        for line in page.iterfind(".//x:line", ns):
            words = [w.text or "" for w in line.iterfind("x:word", ns)]
            lines.append((float(line.get("yMin")), float(line.get("yMax")),
                          float(line.get("xMin")), float(line.get("xMax")), " ".join(words)))
        lines.sort(key=lambda line: (round(line[0], 1), line[2]))
        pages.append((float(page.get("width")), float(page.get("height")), lines))
    return pages


def outline_entries(pdf):
    """The bookmarks in order: (depth, title, page)."""
    data = json.loads(run("qpdf", "--json=2", "--json-key=outlines", pdf))
    entries = []

    def walk(items, depth):
        for item in items:
            entries.append((depth, normalise(item["title"]), item["destpageposfrom1"]))
            walk(item["kids"], depth + 1)

    walk(data["outlines"], 0)
    return entries


def links_by_page(pdf):
    """The destination names of the internal links on each page (1-based)."""
    data = json.loads(run("qpdf", "--json=2", pdf))
    objects = data["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    result = {}
    for number, page in enumerate(data["pages"], 1):
        annotations = value(value(page["object"]).get("/Annots", [])) or []
        names = []
        for ref in annotations:
            annotation = value(ref)
            if annotation.get("/Subtype") != "/Link":
                continue
            target = annotation.get("/Dest")
            action = value(annotation.get("/A")) or {}
            if target is None and action.get("/S") == "/GoTo":
                target = action.get("/D")
            if isinstance(target, str):
                names.append(target[2:] if target.startswith(("u:", "b:")) else target)
            elif target is not None:
                names.append(target)
        result[number] = names
    return result


def named_destinations(pdf):
    destinations = {}
    for line in run("pdfinfo", "-dests", pdf).splitlines():
        match = re.match(r'\s*(\d+)\s+\[.*\]\s+"(.*)"$', line)
        if match:
            destinations[match.group(2)] = int(match.group(1))
    return destinations


def page_fill(pdf, pages):
    """How far down its text area each page is inked (0 to 1), from a small grey rendering:
    text, code backgrounds, table rules and images all count."""
    fills = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-gray", "-r", "24", pdf, os.path.join(folder, "p")],
                       check=True)
        names = sorted(n for n in os.listdir(folder) if n.endswith(".pgm"))
        for name, (_, height_pt, lines) in zip(names, pages):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
            width, height = int(header.group(1)), int(header.group(2))
            pixels = data[header.end():]
            scale = height / height_pt
            top, bottom = body_limits(height_pt, lines)
            lowest = top
            for row in range(int(top * scale), int(bottom * scale)):
                if min(pixels[row * width:(row + 1) * width]) < 235:
                    lowest = row / scale
            fills.append((lowest - top) / (bottom - top))
    return fills


def body_limits(height, lines):
    """The text area of a page: below the running head, above the page number (the margins
    are the same on all sides, so the left edge of the text gives them)."""
    margin = min(line[2] for line in lines)
    return margin, height - margin


def main(argv):
    if len(argv) != 5:
        sys.stderr.write("usage: check_pdf.py <manual.md> <pdf> <morvane> <image folder>\n")
        return 2
    manual, pdf, morvane, image_folder = argv[1:]
    headings, code_lines, code_spans, links = manual_parts(manual)
    pages = page_lines(pdf)
    count = len(pages)
    if not MIN_PAGES <= count <= MAX_PAGES:
        fail("%d pages, expected %d to %d" % (count, MIN_PAGES, MAX_PAGES))

    # The body text of each page, without running head and page number.
    bodies = []
    for width, height, lines in pages:
        top, bottom = body_limits(height, lines)
        bodies.append([line for line in lines if line[0] >= top - 1 and line[1] <= bottom + 1])
    page_texts = ["\n".join(line[4] for line in body) for body in bodies]
    text = "\n".join(page_texts)
    flat = normalise(text)

    # Words of the help, of code blocks and of code spans are never broken by a line end.
    help_options = sorted(set(re.findall(r"--[A-Za-z0-9_]+", run(morvane, "--help"))))
    if len(help_options) < 10:
        fail("morvane --help lists only %d long options" % len(help_options))
    words = set(text.split())
    for option in help_options:
        if not any(option in word for word in words):
            fail("long option %s is not in the PDF's text as one word" % option)
    for token in sorted({t for piece in code_lines + code_spans for t in piece.split()}):
        if not any(token in word for word in words):
            fail("code word %r is not in the PDF's text as one word" % token)
    # A broken code line ends in " \" (a command) or an arrow; taken out, the line is whole.
    joined = normalise(re.sub(r" (\\|\u21a9)\n", " ", text))
    for line in code_lines:
        if line not in joined:
            fail("code line not found whole: %s" % line)

    # Every heading has its GitHub anchor as a destination, on a page that shows the heading.
    destinations = named_destinations(pdf)
    heading_page = {}
    for level, title, slug in headings:
        page = destinations.get(slug)
        heading_page[slug] = page
        if page is None:
            fail("heading %r has no destination #%s" % (title, slug))
        elif not 1 <= page <= count or title not in normalise(page_texts[page - 1]):
            fail("destination #%s is on page %d, which does not show %r" % (slug, page, title))

    # The outline: every heading, in order, nested like the headings, each bookmark leading to
    # the page of its heading.
    outline = outline_entries(pdf)
    expected = []
    open_levels = []
    for level, title, slug in headings:
        while open_levels and open_levels[-1] >= level:
            open_levels.pop()
        expected.append((len(open_levels), title, heading_page[slug]))
        open_levels.append(level)
    found = [entry for entry in outline if entry[1] != "Contents"]
    if found != expected:
        fail("the outline differs from the headings: missing %s, unexpected %s, or out of order"
             % ([e for e in expected if e not in found], [f for f in found if f not in expected]))
    contents_page = next((page for _, title, page in outline if title == "Contents"), None)
    if contents_page is None:
        fail("no bookmark for the table of contents")

    # The table of contents: every chapter and section with the page of its heading, in order,
    # each linked to its heading.
    contents_start = flat.find("Contents")
    position = contents_start
    toc_anchors = []
    for level, title, slug in headings[1:]:
        if level > 2:
            continue
        toc_anchors.append(slug)
        entry = re.compile(re.escape(title) + r"[ .]*%s\b" % heading_page[slug])
        match = entry.search(flat, position) if contents_start >= 0 else None
        if match is None:
            fail("the table of contents has no line %r with page %s" % (title, heading_page[slug]))
        else:
            position = match.end()
    linked = links_by_page(pdf)
    first_chapter = toc_anchors[0] if toc_anchors else None
    toc_pages = range(contents_page or 0, (heading_page.get(first_chapter) or 0) + 1)
    toc_links = {name for page in toc_pages for name in linked.get(page, [])}
    for slug in toc_anchors:
        if slug not in toc_links:
            fail("the table of contents does not link to #%s" % slug)

    # Every internal link leads to a destination that exists; the manual's own links are there.
    for page, names in linked.items():
        for name in names:
            if isinstance(name, str) and name not in destinations:
                fail("a link on page %d leads to %r, which is no destination" % (page, name))
    all_links = {name for names in linked.values() for name in names if isinstance(name, str)}
    for slug in links:
        if slug not in all_links:
            fail("the manual's link to #%s is no link in the PDF" % slug)

    # Geometry: nothing past the right margin, no heading at a page foot.
    heading_texts = {title for _, title, _ in headings}
    for number, ((width, height, lines), body) in enumerate(zip(pages, bodies), 1):
        left = min(line[2] for line in lines)
        for line in lines:
            if line[3] > width - left + 0.5:
                fail("page %d: text runs %.1f pt past the right margin: %s"
                     % (number, line[3] - (width - left), line[4]))
        if body:
            last_one = normalise(body[-1][4])
            last_two = normalise(" ".join(line[4] for line in body[-2:]))
            if last_one in heading_texts or (len(body) > 1 and last_two in heading_texts):
                fail("page %d ends with a heading: %s" % (number, body[-1][4]))
    for number, fill in enumerate(page_fill(pdf, pages)[:-1], 1):
        if fill < MIN_FILL:
            fail("page %d is only %d%% full" % (number, fill * 100))
    width, height, lines = pages[-1]
    if str(count) not in [line[4].strip() for line in lines if line[0] > height / 2]:
        fail("no page number %d at the foot of the last page" % count)

    # Every page as a picture, to be looked at.
    os.makedirs(image_folder, exist_ok=True)
    for name in os.listdir(image_folder):
        if name.startswith("page-") and name.endswith(".png"):
            os.remove(os.path.join(image_folder, name))
    subprocess.run(["pdftoppm", "-png", "-r", str(PAGE_IMAGE_DPI), pdf,
                    os.path.join(image_folder, "page")], check=True)

    if failures:
        print("%d problems in %s" % (len(failures), pdf))
        return 1
    print("OK: %d pages, %d headings in the outline, %d options and %d code lines found whole; "
          "pages in %s" % (count, len(headings), len(help_options), len(code_lines), image_folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
