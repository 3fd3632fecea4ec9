"""Every relative link and image of the README and of doc/ leads somewhere:
the file exists, and a #section names a heading of that page.

    doc_links_test.py [REPO]
"""

import glob
import os
import re
import sys
import unittest

REPO = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

FENCE = re.compile(r"^(```|~~~).*?^\1", re.M | re.S)
INLINE_CODE = re.compile(r"`[^`\n]*`")
# [text](target) and ![alt](target), with an optional "title"; and
# reference definitions "[name]: target".
INLINE_LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*(?:<([^>]+)>|([^)\s]+))(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)", re.M)
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.M)


def pages():
    found = [os.path.join(REPO, "README.md")]
    found += glob.glob(os.path.join(REPO, "doc", "**", "*.md"), recursive=True)
    return sorted(found)


def prose(text):
    """The text without code, where link syntax means nothing."""
    return INLINE_CODE.sub("", FENCE.sub("", text))


def links(text):
    body = prose(text)
    inline = [angled or bare for angled, bare in INLINE_LINK.findall(body)]
    return inline + REFERENCE.findall(body)


def anchor(heading):
    """The id a Markdown renderer gives a heading: lower case, spaces as
    hyphens, punctuation dropped."""
    text = re.sub(r"[`*_]|\[|\]\([^)]*\)", "", heading).strip().lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {anchor(h) for h in HEADING.findall(FENCE.sub("", f.read()))}


def is_relative(target):
    return not re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I)


class DocLinksTest(unittest.TestCase):
    def test_the_pages_are_there(self):
        names = [os.path.relpath(p, REPO) for p in pages()]
        self.assertIn("README.md", names)
        self.assertTrue(any(n.startswith("doc" + os.sep) for n in names), names)

    def test_every_relative_link_and_image_leads_somewhere(self):
        for page in pages():
            with open(page, encoding="utf-8") as f:
                text = f.read()
            for target in links(text):
                if not is_relative(target):
                    continue
                with self.subTest(page=os.path.relpath(page, REPO), link=target):
                    path, _, section = target.partition("#")
                    linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) \
                        if path else page
                    self.assertTrue(os.path.exists(linked), f"no {linked}")
                    if section and linked.endswith(".md"):
                        self.assertIn(section, anchors(linked), f"no section #{section}")


class LinkReadingTest(unittest.TestCase):
    """The reader itself, so that a page whose links it misses cannot pass."""

    CASES = [
        ("[a](doc/x.md)", ["doc/x.md"]),
        ("![pic](doc/p.png)", ["doc/p.png"]),
        ('[a](x.md "title")', ["x.md"]),
        ("[a](<with space.md>)", ["with space.md"]),
        ("[ref]: doc/y.md", ["doc/y.md"]),
        ("`[not](a-link.md)`", []),
        ("```\n[not](in-code.md)\n```", []),
        ("[a](https://example.org/) [b](#here)", ["https://example.org/", "#here"]),
    ]

    def test_links_found(self):
        for text, expected in self.CASES:
            with self.subTest(text=text):
                self.assertEqual(links(text), expected)

    def test_anchors(self):
        for heading, expected in (("Files", "files"), ("The two files", "the-two-files"),
                                  ("`korvalin-check`: what it says", "korvalin-check-what-it-says"),
                                  ("Windows (MinGW, Wine)", "windows-mingw-wine")):
            with self.subTest(heading=heading):
                self.assertEqual(anchor(heading), expected)

    def test_only_addresses_with_a_scheme_are_not_relative(self):
        self.assertFalse(is_relative("https://example.org/"))
        self.assertFalse(is_relative("mailto:a@b"))
        self.assertTrue(is_relative("doc/x.md"))
        self.assertTrue(is_relative("../README.md"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
