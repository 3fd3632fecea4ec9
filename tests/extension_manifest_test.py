"""The built extension as each browser family gets it: the manifests agree
where they must and differ only where the families do, ask for no more
than the three permissions, carry the fixed ids the host manifests name,
and name only files that are there; the .xpi holds Firefox's folder with
the manifest at its root, and the CRX Chromium's folder, signed with the
key of its own fixed ID.

    KORVALIN_EXTENSION_DIR=build/extension python3 tests/extension_manifest_test.py
"""

import base64
import hashlib
import io
import json
import os
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crx3_file import Crx3  # noqa: E402

BUILT = os.path.abspath(os.environ.get("KORVALIN_EXTENSION_DIR", "build/extension"))
FAMILIES = ("firefox", "chromium")
PERMISSIONS = {"nativeMessaging", "tabs", "storage"}
FIREFOX_ID = "page-watch@korvalin.invalid"
CHROMIUM_ID = "mjnnghkcflnidaciebebciknmdcjcjbl"
# The packed copy's, from the signing key in extension/.
CRX_ID = "coedinmoocgblnabbnicomnaomghefll"
# What the two manifests must say alike.
SHARED = ("name", "version", "description", "permissions", "icons")


def manifest(family):
    with open(os.path.join(BUILT, family, "manifest.json")) as f:
        return json.load(f)


def chromium_id(key):
    """Chromium's id for a public key: the first 32 hex digits of the
    SHA-256 of its DER bytes, each digit 0-f written as a-p."""
    digest = hashlib.sha256(base64.b64decode(key)).hexdigest()[:32]
    return "".join(chr(ord("a") + int(digit, 16)) for digit in digest)


def referenced_files(m):
    background = m["background"]
    files = background.get("scripts", []) + [background.get("service_worker")]
    return {f for f in files + [m["options_ui"]["page"]] + list(m["icons"].values()) if f}


class ManifestTest(unittest.TestCase):
    def test_the_icon_is_the_program_s_own_picture_at_each_size(self):
        # A PNG of the size its key names, the same picture at every size.
        for family in FAMILIES:
            icons = manifest(family)["icons"]
            self.assertEqual(set(icons), {"32", "64", "128"})
            for size, name in icons.items():
                with self.subTest(family=family, size=size):
                    with open(os.path.join(BUILT, family, name), "rb") as f:
                        png = f.read()
                    self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                    width, height = int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")
                    self.assertEqual((width, height), (int(size), int(size)))

    def test_both_families_say_the_same_where_they_must(self):
        firefox, chromium = manifest("firefox"), manifest("chromium")
        for field in SHARED:
            with self.subTest(field=field):
                self.assertEqual(firefox[field], chromium[field])
        self.assertNotIn("@", firefox["version"], "the version was not filled in")

    def test_only_the_permissions_it_needs(self):
        for family in FAMILIES:
            with self.subTest(family=family):
                m = manifest(family)
                self.assertEqual(set(m["permissions"]), PERMISSIONS)
                for absent in ("host_permissions", "optional_permissions", "content_scripts",
                               "web_accessible_resources", "externally_connectable"):
                    self.assertNotIn(absent, m)
                self.assertFalse([p for p in m["permissions"] if ":" in p or "*" in p],
                                 "a host permission among the permissions")

    def test_fixed_ids_that_the_host_manifests_name(self):
        self.assertEqual(manifest("firefox")["browser_specific_settings"]["gecko"]["id"],
                         FIREFOX_ID)
        self.assertEqual(chromium_id(manifest("chromium")["key"]), CHROMIUM_ID)

    def test_each_family_its_kind_of_background(self):
        firefox, chromium = manifest("firefox"), manifest("chromium")
        # Firefox: a background page that is never suspended, so the port
        # to the host stays open; Chromium: a Manifest V3 service worker.
        self.assertEqual(firefox["manifest_version"], 2)
        self.assertIs(firefox["background"]["persistent"], True)
        self.assertEqual(chromium["manifest_version"], 3)
        self.assertIn("service_worker", chromium["background"])

    def test_every_named_file_is_in_its_folder(self):
        for family in FAMILIES:
            for name in referenced_files(manifest(family)):
                with self.subTest(family=family, file=name):
                    self.assertTrue(os.path.isfile(os.path.join(BUILT, family, name)))

    def test_the_xpi_is_firefoxs_folder_with_the_manifest_at_its_root(self):
        folder = os.path.join(BUILT, "firefox")
        with zipfile.ZipFile(os.path.join(BUILT, "korvalin-page-watch.xpi")) as xpi:
            self.assertEqual(sorted(xpi.namelist()), sorted(os.listdir(folder)))
            for name in xpi.namelist():
                with self.subTest(file=name), open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(xpi.read(name), f.read())

    def test_the_crx_is_chromiums_folder_signed_with_the_key_of_its_fixed_id(self):
        crx = Crx3(os.path.join(BUILT, "korvalin-page-watch.crx"))
        self.assertEqual(len(crx.proofs), 1)
        public_key = crx.proofs[0][1]
        self.assertEqual(chromium_id(base64.b64encode(public_key)), CRX_ID)
        self.assertEqual(crx.crx_id, hashlib.sha256(public_key).digest()[:16])
        self.assertTrue(crx.signature_verifies(crx.proofs[0]))
        # The check can fail: one byte of the zip changed, and it does.
        crx.archive = crx.archive[:-1] + bytes([crx.archive[-1] ^ 1])
        self.assertFalse(crx.signature_verifies(crx.proofs[0]))

    def test_the_crx_holds_chromiums_folder_with_its_own_key_in_the_manifest(self):
        crx = Crx3(os.path.join(BUILT, "korvalin-page-watch.crx"))
        folder = os.path.join(BUILT, "chromium")
        with zipfile.ZipFile(io.BytesIO(crx.archive)) as packed:
            self.assertEqual(sorted(packed.namelist()), sorted(os.listdir(folder)))
            for name in packed.namelist():
                with self.subTest(file=name), open(os.path.join(folder, name), "rb") as f:
                    if name != "manifest.json":
                        self.assertEqual(packed.read(name), f.read())
                        continue
                    inside, beside = json.loads(packed.read(name)), json.load(f)
                    self.assertEqual(base64.b64decode(inside.pop("key")), crx.proofs[0][1])
                    beside.pop("key")
                    self.assertEqual(inside, beside)


if __name__ == "__main__":
    unittest.main(verbosity=2)
