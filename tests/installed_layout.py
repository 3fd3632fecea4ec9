"""What every install of Korvalin must hold, checked on an installed tree:
a `cmake --install` into a scratch DESTDIR (install_test.py) and the
Debian package unpacked into a scratch root (package_test.py) run the same
cases. A subclass sets `root` (the scratch folder that stands for /) and
`prefix` (the install prefix inside it) in setUpClass.

Every path that an installed file names (the menu entry's Exec and Icon,
the manifests' host path, the manual pages' files and cross references) is
looked up inside the scratch root, so a file that is missing or in another
place than the one named fails here.
"""

import gzip
import json
import os
import re
import struct
import subprocess
import sys
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tools"))
from xpm_picture import PALETTE, TRANSPARENT, read_icon  # noqa: E402

PROGRAMS = ("korvalin", "korvalin-launch", "korvalin-chromium", "korvalin-check",
            "korvalin-region")
# Built for the tests and the benchmarks only: never installed.
TEST_ONLY = ("fake-browser", "korvalin-bench", "korvalin-soak", "floor-window",
             "synthetic-delegated")
ICON_SIZES = {32: 1, 128: 4}  # size: pixels a picture pixel takes
# The browsers' own places for native messaging host manifests on a system
# install (Firefox as Debian builds it, then Chromium, Chrome, Edge and Brave).
MANIFEST_DIRS = ("usr/lib/mozilla/native-messaging-hosts", "etc/chromium/native-messaging-hosts",
                 "etc/opt/chrome/native-messaging-hosts", "etc/opt/edge/native-messaging-hosts",
                 "etc/opt/brave/native-messaging-hosts")
BLOCK_LINE = re.compile(r"^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}/\d{1,2}$")


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def read_desktop_entry(path):
    """{key: value} of the [Desktop Entry] group."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


def png_pixels(path):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG without
    interlacing, as the icon writer makes them."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
    raw = zlib.decompress(idat)
    stride = width * 4 + 1
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "the icon writer uses no filter"
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def picture_rgba(scale):
    """The program's picture as RGBA rows, each pixel scale x scale."""
    _, _, rows = read_icon(os.path.join(REPO, "src", "Korvalin_res.cpp"))
    out = []
    for row in rows:
        line = []
        for index in row:
            pixel = (0, 0, 0, 0) if index is TRANSPARENT else PALETTE[index] + (255,)
            line += [pixel] * scale
        out += [line] * scale
    return out


def assert_gzip_n(case, packed):
    """gzip -9n as Debian wants it: no file name and no time stamp stored,
    so the same text always packs to the same bytes."""
    case.assertEqual(packed[:2], b"\x1f\x8b", "not gzip")
    case.assertEqual(packed[3] & 0x08, 0, "file name stored")
    case.assertEqual(packed[4:8], b"\0\0\0\0", "time stamp stored")
    case.assertEqual(packed[8], 2, "not packed with -9")


class LayoutChecks:
    root = None
    prefix = None

    # -- paths --------------------------------------------------------------

    def inside(self, path):
        """The scratch copy of an absolute installed path."""
        self.assertTrue(os.path.isabs(path), f"{path!r} is not an absolute path")
        return os.path.join(self.root, path.lstrip("/"))

    def installed(self, *parts):
        return self.inside(os.path.join(self.prefix, *parts))

    def assert_program(self, path):
        local = self.inside(path)
        self.assertTrue(os.path.isfile(local) and os.access(local, os.X_OK),
                        f"no program at {path}")

    def programs(self):
        folders = [self.installed("bin"), self.installed("libexec", "korvalin")]
        return {name: os.path.join(folder, name) for folder in folders if os.path.isdir(folder)
                for name in os.listdir(folder)}

    def manual_pages(self):
        folder = self.installed("share", "man", "man1")
        return {name[:-len(".1.gz")]: os.path.join(folder, name)
                for name in os.listdir(folder) if name.endswith(".1.gz")}

    # -- the cases ------------------------------------------------------------

    def test_every_program_is_installed_and_nothing_for_tests(self):
        programs = self.programs()
        for name in PROGRAMS:
            with self.subTest(program=name):
                self.assertIn(name, programs)
                self.assertTrue(os.access(programs[name], os.X_OK))
        for name in programs:
            with self.subTest(installed=name):
                self.assertNotIn(name, TEST_ONLY)
                self.assertNotIn("test", name)

    def test_every_program_has_a_manual_page_and_every_page_a_program(self):
        programs, pages = self.programs(), self.manual_pages()
        self.assertEqual(sorted(programs), sorted(pages))
        # Each page once, and compressed.
        folder = self.installed("share", "man", "man1")
        self.assertEqual(sorted(os.listdir(folder)), sorted(f"{p}.1.gz" for p in pages))

    def test_the_documents_name_every_installed_program(self):
        """The lists that drift: the README's paragraph of what the package
        brings, korvalin(1)'s SEE ALSO and doc/platform.md's table of the
        programs each name every program the install put in place; the
        table names none that is not installed unless it says so."""
        programs = set(self.programs())
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        paragraph = re.search(r"^The package brings .*?\n\n", readme, re.M | re.S).group(0)
        named = set(re.findall(r"`(korvalin[\w-]*)`", paragraph))
        with gzip.open(self.manual_pages()["korvalin"], "rt", encoding="utf-8") as f:
            page = f.read()
        see_also = page[page.index(".SH SEE ALSO"):]
        referred = {name.replace("\\-", "-")
                    for name in re.findall(r"^\.BR ([a-z\\-]+) \(1\)", see_also, re.M)}
        with open(os.path.join(REPO, "doc", "platform.md"), encoding="utf-8") as f:
            table_text = re.search(r"^\| program \| installed \|.*?\n\n", f.read(),
                                   re.M | re.S).group(0)
        rows = re.findall(r"^\| `([\w.-]+)` \| ([^|]+) \|", table_text, re.M)
        table = {name: where.strip() for name, where in rows}
        for name in sorted(programs):
            with self.subTest(installed=name):
                self.assertIn(name, named, "the README's package paragraph")
                if name != "korvalin":
                    self.assertIn(name, referred, "korvalin(1)'s SEE ALSO")
                self.assertIn(name, table, "doc/platform.md's table of the programs")
        for name, where in table.items():
            with self.subTest(in_the_table=name):
                installed = where.startswith("`")
                self.assertEqual(name in programs, installed, f"doc/platform.md says {where!r}")

    def test_manual_pages_render_and_name_what_exists(self):
        pages = self.manual_pages()
        with open(os.path.join(REPO, "CMakeLists.txt"), encoding="utf-8") as f:
            version = re.search(r"^project\(Korvalin VERSION ([\d.]+)", f.read(), re.M).group(1)
        for name, path in sorted(pages.items()):
            with self.subTest(page=name):
                with open(path, "rb") as f:
                    packed = f.read()
                assert_gzip_n(self, packed)
                source = gzip.decompress(packed).decode("utf-8")
                rendered = run(["man", "--warnings", "-l", "-"], input=source,
                               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                self.assertEqual(rendered.returncode, 0, rendered.stderr)
                self.assertEqual(rendered.stderr, "")
                self.assertIn(name, rendered.stdout)
                # One footer: the version every program's --version tells.
                footer = re.match(r'\.TH \S+ 1 "[^"]+" "([^"]+)"', source)
                self.assertEqual(footer and footer.group(1), f"Korvalin {version}")
                # Every page it refers to is installed too.
                for other in re.findall(r"^\.BR ([a-z\\-]+) \(1\)", source, re.M):
                    self.assertIn(other.replace("\\-", "-"), pages, f"{name} names {other}(1)")
                # Every installed file it names by its full path exists.
                for named in re.findall(r"^\.I (/(?:usr|etc)/\S+)$", source, re.M):
                    if self.prefix == "/usr":
                        self.assertTrue(os.path.exists(self.inside(named)),
                                        f"{name} names {named}")

    def test_menu_entry_is_valid_and_names_the_launcher_and_the_icon(self):
        path = self.installed("share", "applications", "korvalin.desktop")
        checked = run(["desktop-file-validate", path])
        self.assertEqual((checked.returncode, checked.stdout), (0, ""), checked.stdout)
        entry = read_desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"], os.path.join(self.prefix, "bin", "korvalin-launch"))
        self.assert_program(entry["Exec"])
        self.assertEqual(entry["Icon"], "korvalin")
        for size, scale in ICON_SIZES.items():
            with self.subTest(icon=size):
                icon = self.installed("share", "icons", "hicolor", f"{size}x{size}", "apps",
                                      entry["Icon"] + ".png")
                width, height, rows = png_pixels(icon)
                self.assertEqual((width, height), (size, size))
                self.assertEqual(rows, picture_rgba(scale))

    def test_metainfo_is_valid_and_names_what_is_installed(self):
        folder = self.installed("share", "metainfo")
        (name,) = os.listdir(folder)
        path = os.path.join(folder, name)
        checked = run(["appstreamcli", "validate", "--no-net", "--no-color", path])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        component = re.search(r"<id>([^<]+)</id>", text).group(1)
        self.assertEqual(name, component + ".metainfo.xml")
        launchable = re.search(r'<launchable type="desktop-id">([^<]+)<', text).group(1)
        self.assertTrue(os.path.isfile(self.installed("share", "applications", launchable)))
        for binary in re.findall(r"<binary>([^<]+)</binary>", text):
            with self.subTest(binary=binary):
                self.assert_program(os.path.join(self.prefix, "bin", binary))

    def test_browser_manifests_name_the_installed_host(self):
        for folder in MANIFEST_DIRS:
            with self.subTest(folder=folder):
                local = os.path.join(self.root, folder)
                names = sorted(os.listdir(local)) if os.path.isdir(local) else []
                self.assertTrue(names, f"no manifest in /{folder}")
                for name in names:
                    with open(os.path.join(local, name), encoding="utf-8") as f:
                        manifest = json.load(f)
                    self.assertEqual(manifest["name"] + ".json", name)
                    self.assertEqual(manifest["type"], "stdio")
                    self.assertTrue(manifest.get("allowed_origins") or
                                    manifest.get("allowed_extensions"))
                    self.assertTrue(manifest["path"].startswith(self.prefix + "/"))
                    self.assert_program(manifest["path"])

    def test_extension_is_where_debians_browsers_load_it(self):
        # Firefox ESR: a folder named after the add-on's id under Firefox's
        # application id; /usr/bin/chromium: a folder of its own, and our
        # file in /etc/chromium.d that keeps the list of folders whole.
        folders = {
            "usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
            "page-watch@korvalin.invalid": "gecko",
            "usr/share/chromium/extensions/korvalin": "key",
        }
        for folder, marker in folders.items():
            with self.subTest(folder=folder):
                local = os.path.join(self.root, folder)
                with open(os.path.join(local, "manifest.json"), encoding="utf-8") as f:
                    manifest = json.load(f)
                self.assertIn(marker, json.dumps(manifest))
                named = re.findall(r'"([\w/.-]+\.(?:js|html|png))"', json.dumps(manifest))
                for name in named:
                    self.assertTrue(os.path.isfile(os.path.join(local, name)), name)
        self.assertEqual(os.listdir(os.path.join(self.root, "usr/share/chromium/extensions")),
                         ["korvalin"], "anything else there is passed to Chromium too")
        self.assertTrue(os.path.isfile(os.path.join(self.root, "etc/chromium.d/korvalin-extensions")))

    def test_sample_files_keep_to_the_files_rules(self):
        samples = self.installed("share", "korvalin")
        with open(os.path.join(samples, "Korvalin.txt"), "rb") as f:
            ranges = f.read()
        # No comment syntax and no blank lines: every line is a block, and
        # one line end after the last, never two.
        self.assertTrue(ranges.endswith(b"\n") and not ranges.endswith(b"\n\n"))
        for line in ranges.decode("ascii").split("\n")[:-1]:
            with self.subTest(block=line):
                self.assertRegex(line, BLOCK_LINE)
        with open(os.path.join(samples, "browsers.txt"), "rb") as f:
            names = f.read().decode("ascii").split("\n")[:-1]
        listed = [line for line in names if not line.startswith(";")]
        self.assertEqual(listed, ["Korvalin.Firefox", "Korvalin.Chromium"])
        self.assertIn(";korvalin-chromium", names)
        for line in names:
            with self.subTest(line=line):
                self.assertNotEqual(line.strip(), "", "an empty line")

    def test_installed_programs_start(self):
        env = dict(os.environ, PATH=self.installed("bin") + ":/usr/bin:/bin")
        for argv, expected in ((["korvalin-launch", "--version"], "korvalin-launch 2.0.0.0"),
                               (["korvalin-chromium", "--help"], "usage: korvalin-chromium"),
                               (["korvalin-check", "--version"], "2.0.0")):
            with self.subTest(argv=argv):
                found = run(["sh", "-c", 'command -v "$1"', "sh", argv[0]], env=env).stdout.strip()
                self.assertEqual(found, self.installed("bin", argv[0]))
                ran = run([found] + argv[1:], env=env, timeout=30)
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertIn(expected, ran.stdout)
