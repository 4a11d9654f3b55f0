#!/usr/bin/env python3
"""Reads a callsheet HTML document on stdin with Python's HTML parser and prints its structure as JSON.

The parse is strict about nesting: every end tag must close the element opened last, and every element
must be closed by the end of the document; each violation is listed under "errors". The structure lists
the header, the statistics, the device cards and, per section, the paragraphs and tables that follow its
title, each cell with its text (character references decoded) and attributes.
"""
import json
import sys
from html.parser import HTMLParser

VOID = {"meta", "br", "hr", "img", "link", "input"}


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag = tag
        self.attrs = dict(attrs)
        self.parent = parent
        self.children = []  # Node or str

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def elements(self):
        return [c for c in self.children if isinstance(c, Node)]

    def classes(self):
        return self.attrs.get("class", "").split()


class TreeBuilder(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", [], None)
        self.current = self.root
        self.errors = []
        self.doctype = None

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.current)
        self.current.children.append(node)
        if tag not in VOID:
            self.current = node

    def handle_startendtag(self, tag, attrs):
        self.current.children.append(Node(tag, attrs, self.current))

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if self.current.tag != tag:
            self.errors.append(f"</{tag}> closes <{self.current.tag}>")
            return
        self.current = self.current.parent

    def handle_data(self, data):
        self.current.children.append(data)


def find_all(node, predicate):
    found = []
    for child in node.elements():
        if predicate(child):
            found.append(child)
        found.extend(find_all(child, predicate))
    return found


def cell(node):
    return {
        "tag": node.tag,
        "text": node.text(),
        "class": node.attrs.get("class", ""),
        "style": node.attrs.get("style", ""),
        "colspan": node.attrs.get("colspan", ""),
        "html": [e.tag + "." + ".".join(e.classes()) for e in node.elements()],
    }


def table(node, errors):
    rows = []
    for index, row in enumerate(node.elements()):
        if row.tag != "tr":
            errors.append(f"<{row.tag}> directly in a table")
            continue
        cells = [cell(c) for c in row.elements()]
        want = "th" if index == 0 else "td"
        for c in cells:
            if c["tag"] != want:
                errors.append(f"row {index} holds <{c['tag']}>")
        rows.append({"style": row.attrs.get("style", ""), "cells": cells})
    return rows


def main():
    builder = TreeBuilder()
    builder.feed(sys.stdin.read())
    builder.close()
    errors = builder.errors
    if builder.current is not builder.root:
        errors.append(f"<{builder.current.tag}> never closed")

    htmls = [n for n in builder.root.elements() if n.tag == "html"]
    if len(htmls) != 1:
        print(json.dumps({"errors": errors + ["no single html element"]}))
        return
    html = htmls[0]
    heads = [n for n in html.elements() if n.tag == "head"]
    bodies = [n for n in html.elements() if n.tag == "body"]
    head = heads[0] if heads else Node("head", [], None)
    body = bodies[0] if bodies else Node("body", [], None)

    def by_class(node, name):
        return find_all(node, lambda n: name in n.classes())

    header = by_class(body, "header")
    header_meta = by_class(body, "header-meta")
    stats = [[by_class(s, "stat-value")[0].text(), by_class(s, "stat-label")[0].text()]
             for s in by_class(body, "stat")]
    grids = by_class(body, "devices-grid")
    devices = None
    if grids:
        devices = [[by_class(c, k)[0].text() for k in ("device-name", "device-type", "device-ip")]
                   for c in by_class(grids[0], "device-card")]

    sections = []
    for child in body.elements():
        if "section-title" in child.classes():
            sections.append({"title": child.text(), "blocks": []})
        elif sections and child.tag == "p":
            sections[-1]["blocks"].append({"heading": child.text(), "style": child.attrs.get("style", ""),
                                           "rows": None})
        elif sections and child.tag == "table":
            blocks = sections[-1]["blocks"]
            if blocks and blocks[-1]["rows"] is None:
                blocks[-1]["rows"] = table(child, errors)
            else:
                blocks.append({"heading": None, "style": "", "rows": table(child, errors)})

    footer = by_class(body, "footer")
    print(json.dumps({
        "errors": errors,
        "doctype": builder.doctype,
        "metaCharset": [m.attrs.get("charset") for m in find_all(head, lambda n: n.tag == "meta")],
        "headTags": [n.tag for n in head.elements()],
        "scripts": len(find_all(html, lambda n: n.tag in ("script", "img", "link"))),
        "bodyOrder": [" ".join(n.classes()) or n.tag for n in body.elements()],
        "h1": header[0].elements()[0].text() if header and header[0].elements() else None,
        "headerSpans": [s.text() for s in header_meta[0].elements()] if header_meta else [],
        "versionBadge": [s.text() for s in by_class(body, "version-badge")],
        "stats": stats,
        "devices": devices,
        "sections": sections,
        "footer": footer[0].text() if footer else None,
    }, ensure_ascii=False))


if __name__ == "__main__":
    main()
