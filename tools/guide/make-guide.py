#!/usr/bin/python3
"""make-guide.py <guide text> <screenshots folder> <output pdf>

Turns the administrator's guide, written in a small subset of Markdown, into a PDF with
DejaVu fonts (the PDF's built-in fonts have no Cyrillic letters):
  "# ", "## ", "### "  title and headings      blank line   ends a paragraph
  "- "                 list item               "    text"   preformatted line
  ![caption](file.png) a screenshot from the screenshots folder, with its caption
  `code` and **bold** inside a paragraph.
"""
import html
import os
import re
import sys

from reportlab.lib import colors
from reportlab.lib.enums import TA_CENTER
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import (Image, KeepTogether, ListFlowable, ListItem, PageBreak, Paragraph,
                                Preformatted, SimpleDocTemplate, Spacer)

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
FONTS = {"Sans": "DejaVuSans.ttf", "Sans-Bold": "DejaVuSans-Bold.ttf", "Mono": "DejaVuSansMono.ttf"}


def register_fonts():
    for name, file in FONTS.items():
        pdfmetrics.registerFont(TTFont(name, os.path.join(FONT_FOLDER, file)))
    pdfmetrics.registerFontFamily("Sans", normal="Sans", bold="Sans-Bold", italic="Sans", boldItalic="Sans-Bold")


def styles():
    body = ParagraphStyle("body", fontName="Sans", fontSize=10, leading=14, spaceAfter=5)
    return {
        "body": body,
        "title": ParagraphStyle("title", parent=body, fontName="Sans-Bold", fontSize=20, leading=26,
                                alignment=TA_CENTER, spaceAfter=14),
        "h2": ParagraphStyle("h2", parent=body, fontName="Sans-Bold", fontSize=14, leading=18, spaceBefore=10,
                             spaceAfter=6, textColor=colors.HexColor("#1f3b73")),
        "h3": ParagraphStyle("h3", parent=body, fontName="Sans-Bold", fontSize=11, leading=15, spaceBefore=6),
        "caption": ParagraphStyle("caption", parent=body, fontSize=8.5, leading=11, alignment=TA_CENTER,
                                  textColor=colors.HexColor("#444444"), spaceAfter=10),
        "pre": ParagraphStyle("pre", parent=body, fontName="Mono", fontSize=8.5, leading=11, leftIndent=8,
                              backColor=colors.HexColor("#f2f2f2"), spaceAfter=6),
    }


def inline(text):
    text = html.escape(text, quote=False)
    text = re.sub(r"\*\*(.+?)\*\*", r"<b>\1</b>", text)
    return re.sub(r"`(.+?)`", r'<font face="Mono">\1</font>', text)


def screenshot(path, caption, style, width):
    picture = Image(path)
    scale = min(1.0, width / picture.imageWidth)
    picture.drawWidth = picture.imageWidth * scale
    picture.drawHeight = picture.imageHeight * scale
    return KeepTogether([picture, Paragraph(inline(caption), style)])


def build(source, shots, output):
    register_fonts()
    st = styles()
    doc = SimpleDocTemplate(output, pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm, topMargin=18 * mm,
                            bottomMargin=18 * mm, title="Ebrodex: руководство администратора", author="Korvath",
                            lang="ru-RU")
    story, paragraph, items, pre, headings = [], [], [], [], []

    def add(flowable, heading=False):
        # Headings wait for what follows them and go onto its page with it, so none is
        # left alone at a page's foot; so does a paragraph that ends in a colon, which
        # introduces what follows it.
        if heading:
            headings.append(flowable)
        elif headings:
            story.append(KeepTogether(headings + [flowable]))
            headings.clear()
        else:
            story.append(flowable)

    def flush():
        if paragraph:
            text = " ".join(paragraph)
            add(Paragraph(inline(text), st["body"]), heading=text.endswith(":"))
            paragraph.clear()
        if items:
            add(ListFlowable([ListItem(Paragraph(inline(i), st["body"]), leftIndent=12) for i in items],
                             bulletType="bullet", bulletFontName="Sans", start="•", leftIndent=12))
            items.clear()
        if pre:
            add(Preformatted("\n".join(pre), st["pre"]))
            pre.clear()

    with open(source, encoding="utf-8") as text:
        lines = text.read().splitlines()
    for line in lines:
        if line.startswith("    ") and not paragraph and not items:
            pre.append(line[4:])
            continue
        if pre:
            flush()
        stripped = line.strip()
        picture = re.fullmatch(r"!\[(.*)\]\((.+)\)", stripped)
        if not stripped:
            flush()
        elif stripped == "---":
            flush()
            story.append(PageBreak())
        elif line.startswith("# "):
            flush()
            add(Paragraph(inline(line[2:]), st["title"]), heading=True)
        elif line.startswith("## "):
            flush()
            add(Paragraph(inline(line[3:]), st["h2"]), heading=True)
        elif line.startswith("### "):
            flush()
            add(Paragraph(inline(line[4:]), st["h3"]), heading=True)
        elif picture:
            flush()
            add(screenshot(os.path.join(shots, picture.group(2)), picture.group(1), st["caption"], doc.width))
        elif line.startswith("- "):
            if paragraph:
                flush()
            items.append(line[2:])
        elif items and line.startswith("  "):
            items[-1] += " " + stripped
        else:
            paragraph.append(stripped)
    flush()
    story.extend(headings)

    def page_number(canvas, document):
        canvas.setFont("Sans", 8)
        canvas.drawRightString(A4[0] - 20 * mm, 10 * mm, "Ebrodex — %d" % document.page)

    doc.build(story, onFirstPage=page_number, onLaterPages=page_number)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    build(sys.argv[1], sys.argv[2], sys.argv[3])
