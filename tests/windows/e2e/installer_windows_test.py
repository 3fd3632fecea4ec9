"""The Windows installer, run silently as a person's first install into a
fresh Wine prefix: where its files, its Start-menu entry and its registry
keys end up, whether the browsers' keys lead to a manifest and the manifest
to the host, what the Start-menu entry starts, and what the silent
uninstaller takes away and leaves.

Run by scripts/test-windows.sh, which makes the desktop. The fresh prefix is a
copy, made for each test, of a prefix made once per build directory.
"""

import filecmp
import json
import ntpath
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvalin_case import SCREENSHOTS, STATUS_WINDOW, TITLE, KorvalinCase
from wine_desktop import (BUILD, WINTOOL, Screenshot, close_like_a_person, missing_environment,
                          rect_of, visible_windows_titled, wait_until, wine_environment,
                          window_facts, wintool)

SETUP = os.environ.get("KORVALIN_SETUP", "")
TEMPLATE = os.path.join(BUILD, "installer-prefix")
TEMPLATE_READY = os.path.join(TEMPLATE, ".korvalin-prefix-ready")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))

# The programs the installer carries, each installed as the build strips it.
PROGRAMS = (
    "korvalin.exe",
    "korvalin-launch.exe",
    "korvalin-browser-host.exe",
    "korvalin-check.exe",
    "korvalin-region.exe",
)
HOST_NAME = "korvalin.browser_host"
# Its own name: a shared folder may hold another program's uninstall.exe.
UNINSTALLER = "korvalin-uninstall.exe"
FIREFOX_ID = "page-watch@korvalin.invalid"
# The unpacked folder's ID and the CRX's.
CHROMIUM_ORIGINS = ["chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/",
                    "chrome-extension://coedinmoocgblnabbnicomnaomghefll/"]
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvalin"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
# An install for all users writes the same keys below HKLM.
MACHINE_UNINSTALL_KEY = "HKLM" + UNINSTALL_KEY[4:]
MACHINE_RUN_KEY = "HKLM" + RUN_KEY[4:]
# Each browser's key for the user's native messaging hosts, and what the
# manifest it leads to must allow.
BROWSER_KEYS = (
    ("Firefox", r"HKCU\Software\Mozilla\NativeMessagingHosts", "allowed_extensions", [FIREFOX_ID]),
    ("Chrome", r"HKCU\Software\Google\Chrome\NativeMessagingHosts", "allowed_origins",
     CHROMIUM_ORIGINS),
    ("Chromium", r"HKCU\Software\Chromium\NativeMessagingHosts", "allowed_origins",
     CHROMIUM_ORIGINS),
    ("Edge", r"HKCU\Software\Microsoft\Edge\NativeMessagingHosts", "allowed_origins",
     CHROMIUM_ORIGINS),
)


def wine_command(prefix, *args, timeout=120, user=None):
    """A Wine command's exit code and output, the output through a file (see
    wine_desktop.run_wintool); with `user`, as that user name, whose
    profile folder Wine takes from it."""
    env = wine_environment(prefix)
    if user:
        env = dict(env, USER=user, LOGNAME=user)
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(["wine", *args], env=env,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode
        out.seek(0)
        return code, out.read().decode("utf-8", errors="replace")


def make_template():
    """The prefix that every test's fresh prefix is copied from, made once.
    No program of it writes menu entries onto this machine."""
    if os.path.exists(TEMPLATE_READY):
        return
    shutil.rmtree(TEMPLATE, ignore_errors=True)
    os.makedirs(TEMPLATE)
    env = dict(wine_environment(TEMPLATE),
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    subprocess.run(["wine", "wineboot", "--init"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    wine_command(TEMPLATE, "reg", "add", r"HKCU\Software\Wine\DllOverrides", "/v",
                 "winemenubuilder.exe", "/t", "REG_SZ", "/d", "", "/f")
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=60)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    open(TEMPLATE_READY, "w").close()


def setUpModule():
    # Menu entries of a prefix go nowhere near the user's own.
    os.environ["XDG_DATA_HOME"] = tempfile.mkdtemp(prefix="korvalin-xdg-data-")
    os.environ["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="korvalin-xdg-config-")
    if not missing_environment() and SETUP:
        make_template()


def crlf_copy_of(path):
    with open(path, "rb") as f:
        return f.read().replace(b"\n", b"\r\n")


class InstallerCase(KorvalinCase):
    def setUp(self):
        super().setUp()
        if not os.path.exists(SETUP):
            self.fail(f"the installer {SETUP!r} is missing (run scripts/build-windows.sh)")
        self.prefix = os.path.join(self.dir, "prefix")
        subprocess.run(["cp", "-a", TEMPLATE, self.prefix], check=True, timeout=300)
        self.start_session()
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=wine_environment(self.prefix),
                        stderr=subprocess.DEVNULL, timeout=60)
        self.appdata = self.windows_folder("APPDATA")
        self.localappdata = self.windows_folder("LOCALAPPDATA")
        self.instdir = self.localappdata + r"\Programs\Korvalin"

    def start_session(self, user=None):
        """One wineserver for the test, and Wine's services started away from
        any pipe the test reads. Wine's boot starts what the user's Run key
        names, as Windows does at sign-in. With `user`, the session is that
        user name's: Wine takes the profile folder from the name its
        wineserver started with."""
        env = dict(wine_environment(self.prefix), **({"USER": user, "LOGNAME": user} if user else {}))
        subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        wine_command(self.prefix, "wineboot", user=user)

    def sign_in_again(self, user=None):
        env = wine_environment(self.prefix)
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wineserver", "-w"], env=env, timeout=60)
        self.start_session(user)

    def windows_folder(self, variable):
        # Once, in a full parallel run, Wine's cmd exited 1 on this echo
        # (not again in runs of its own); a second try keeps that from
        # failing a test about the installer, and a second failure says
        # what cmd gave.
        for _ in range(2):
            code, out = wine_command(self.prefix, "cmd", "/c", "echo", f"%{variable}%")
            if code == 0:
                break
        self.assertEqual(code, 0, f"cmd /c echo %{variable}% gave {out!r}")
        return out.strip()

    def unix(self, windows_path):
        code, out = wine_command(self.prefix, "winepath", "-u", windows_path)
        self.assertEqual(code, 0, windows_path)
        return out.strip()

    def install(self, *switches):
        code, _ = wine_command(self.prefix, SETUP, "/S", *switches)
        self.assertEqual(code, 0, "the silent install failed")

    def quiet_uninstall(self, key=UNINSTALL_KEY):
        """Runs the uninstaller as a software manager does for a silent
        removal: the command line of its QuietUninstallString (of the
        install `key` registers), whose exit code it reads. Gives that code."""
        command = self.registry_value(key, "QuietUninstallString")
        self.assertIsNotNone(command)
        self.assertTrue(command.startswith('"'), command)
        program, _, switches = command[1:].partition('" ')
        # The switches are blank-separated; the folders of these tests hold no blank.
        return wine_command(self.prefix, program, *switches.split())[0]

    def uninstall(self, instdir=None):
        self.assertEqual(self.quiet_uninstall(), 0, "the silent uninstall failed")
        self.assertIsNone(self.registry_value(UNINSTALL_KEY, "DisplayName"),
                          "the uninstaller had not finished when it ended")
        # Its own file goes a moment after it ended.
        uninstaller = os.path.join(self.unix(instdir or self.instdir), UNINSTALLER)
        self.assertTrue(wait_until(lambda: not os.path.exists(uninstaller), timeout=30),
                        "the uninstaller is left behind")

    def assert_host_serves(self, service, host_path, *args, env=None):
        """The host, started as a browser starts it, offers `service` and
        ends with 0 once its stdin closes."""
        host = self.start(host_path, *args, stdin=subprocess.PIPE, env=env)

        def serves():
            return wintool("ask", service, "WWW_GetWindowInfo", "0xFFFFFFFF",
                           prefix=self.prefix)[1].get("connected") == "1"
        self.assertTrue(wait_until(serves, timeout=20), f"{host_path} offers no {service}")
        host.process.stdin.close()
        self.assertEqual(host.wait(timeout=20), 0)

    def registry_value(self, key, name=None):
        """The value `name` (None: the default value) of `key`, or None."""
        args = ["reg", "query", key] + (["/v", name] if name else ["/ve"])
        code, out = wine_command(self.prefix, *args)
        if code != 0:
            return None
        for line in out.splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                return fields[2] if len(fields) == 3 else ""
        return None

    def installed_files(self, instdir=None):
        root = self.unix(instdir or self.instdir)
        found = set()
        for folder, _, files in os.walk(root):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
        return found

    def installed_files_expected(self):
        chromium_extension = os.path.join(BUILD, "extension", "chromium")
        return {
            *PROGRAMS,
            f"{HOST_NAME}.firefox.json", f"{HOST_NAME}.chromium.json",
            "samples/Korvalin.txt", "samples/browsers.txt",
            "extension/korvalin-page-watch.xpi", UNINSTALLER,
        } | {f"extension/chromium/{name}" for name in os.listdir(chromium_extension)}

    def start_menu_entry(self, name="Korvalin"):
        return self.appdata + rf"\Microsoft\Windows\Start Menu\Programs\{name}.lnk"

    def users_folder(self):
        return self.unix(self.appdata + r"\Korvalin")

    def start_from_the_start_menu(self):
        code, _ = wine_command(self.prefix, "start", self.start_menu_entry())
        self.assertEqual(code, 0)
        self.status_window()
        self.assertEqual(visible_windows_titled(TITLE, prefix=self.prefix), 0,
                         "no error box: both files were found in the current directory")

    def close_korvalin(self):
        close_like_a_person(STATUS_WINDOW)
        self.assertTrue(wait_until(
            lambda: visible_windows_titled(STATUS_WINDOW, prefix=self.prefix) == 0, timeout=20))


class SilentInstall(InstallerCase):
    def test_puts_the_program_the_host_and_the_extension_in_the_users_programs(self):
        self.install()
        self.assertEqual(self.installed_files(), self.installed_files_expected())
        root = self.unix(self.instdir)
        # The programs as the installer takes them, stripped; the extension
        # as the build packs it.
        programs = os.path.join(BUILD, "installer", "programs")
        for name, built in ((*((name, os.path.join(programs, name)) for name in PROGRAMS),
                            ("extension/korvalin-page-watch.xpi",
                             os.path.join(BUILD, "extension", "korvalin-page-watch.xpi")))):
            with self.subTest(name):
                self.assertTrue(filecmp.cmp(os.path.join(root, name), built, shallow=False))
        for name in ("Korvalin.txt", "browsers.txt"):
            with self.subTest(name):
                with open(os.path.join(root, "samples", name), "rb") as f:
                    self.assertEqual(f.read(), crlf_copy_of(os.path.join(SOURCE, "data", name)))

    def test_each_browsers_key_leads_to_a_manifest_that_leads_to_the_host(self):
        self.install()
        host = os.path.join(self.unix(self.instdir), "korvalin-browser-host.exe")
        for browser, key, allowed_field, allowed in BROWSER_KEYS:
            with self.subTest(browser):
                manifest_path = self.registry_value(f"{key}\\{HOST_NAME}")
                self.assertIsNotNone(manifest_path, "no key")
                self.assertTrue(manifest_path.startswith(self.instdir + "\\"), manifest_path)
                manifest_file = self.unix(manifest_path)
                with open(manifest_file, encoding="utf-8") as f:
                    manifest = json.load(f)
                self.assertEqual(manifest["name"], HOST_NAME)
                self.assertEqual(manifest["type"], "stdio")
                self.assertEqual(manifest[allowed_field], allowed)
                # A relative path is taken from the manifest's own folder.
                path = os.path.join(os.path.dirname(manifest_file), manifest["path"])
                self.assertTrue(os.path.samefile(path, host), manifest["path"])

    def test_the_installed_host_serves_as_firefox_starts_it_through_its_key(self):
        self.install()
        manifest_path = self.registry_value(f"{BROWSER_KEYS[0][1]}\\{HOST_NAME}")
        with open(self.unix(manifest_path), encoding="utf-8") as f:
            host_path = ntpath.join(ntpath.dirname(manifest_path), json.load(f)["path"])
        # Firefox gives the manifest's path and the extension's id.
        self.assert_host_serves("Korvalin.Firefox", host_path, manifest_path, FIREFOX_ID)

    def test_registers_its_uninstaller_and_a_start_menu_entry_to_the_launcher(self):
        self.install()
        values = {name: self.registry_value(UNINSTALL_KEY, name)
                  for name in ("DisplayName", "DisplayVersion", "UninstallString",
                               "QuietUninstallString", "InstallLocation")}
        uninstaller = self.instdir + "\\" + UNINSTALLER
        self.assertEqual(values, {
            "DisplayName": "Korvalin", "DisplayVersion": "2.0.0",
            "UninstallString": f'"{uninstaller}"',
            "QuietUninstallString": f'"{uninstaller}" /S _?={self.instdir}',
            "InstallLocation": self.instdir})
        self.assertTrue(os.path.exists(self.unix(uninstaller)))

        code, shortcut = wintool("shortcut", self.start_menu_entry(), prefix=self.prefix)
        self.assertEqual(code, 0, "no Start-menu entry")
        self.assertEqual(shortcut["target"], self.instdir + r"\korvalin-launch.exe")
        self.assertEqual(shortcut["arguments"], "")
        self.assertEqual(shortcut["icon"], self.instdir + r"\korvalin.exe,0")
        self.assertIsNone(self.registry_value(RUN_KEY, "Korvalin"), "no sign-in entry by default")

    def test_autostart_switch_adds_the_sign_in_entry_and_a_plain_install_takes_it_away(self):
        self.install("/AUTOSTART=1")
        self.assertEqual(self.registry_value(RUN_KEY, "Korvalin"),
                         f'"{self.instdir}\\korvalin-launch.exe"')
        self.sign_in_again()
        self.status_window()
        self.assertEqual(visible_windows_titled(TITLE, prefix=self.prefix), 0, "no error box")
        self.assertTrue(os.path.exists(os.path.join(self.users_folder(), "browsers.txt")),
                        "started through the launcher, in the user's folder")
        self.close_korvalin()
        self.install()
        self.assertIsNone(self.registry_value(RUN_KEY, "Korvalin"))


class StartMenuEntry(InstallerCase):
    def test_first_start_puts_the_samples_in_the_users_folder_and_later_starts_keep_its_files(self):
        self.install()
        folder = self.users_folder()
        # The installer makes the folder for korvalin-check's entry; the
        # files are the launcher's to put there.
        self.assertEqual(os.listdir(folder), [])

        self.start_from_the_start_menu()
        for name in ("Korvalin.txt", "browsers.txt"):
            with self.subTest(name):
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(f.read(), crlf_copy_of(os.path.join(SOURCE, "data", name)))
        self.close_korvalin()

        # The user's own list stays as it is; a file they removed comes back.
        with open(os.path.join(folder, "browsers.txt"), "wb") as f:
            f.write(b"; mine\r\n")
        os.remove(os.path.join(folder, "Korvalin.txt"))
        self.start_from_the_start_menu()
        with open(os.path.join(folder, "browsers.txt"), "rb") as f:
            self.assertEqual(f.read(), b"; mine\r\n")
        self.assertTrue(os.path.exists(os.path.join(folder, "Korvalin.txt")))
        self.close_korvalin()

    def test_check_entry_opens_a_console_with_the_report_of_the_users_files(self):
        self.install()
        code, shortcut = wintool("shortcut", self.start_menu_entry("Korvalin check"),
                                 prefix=self.prefix)
        self.assertEqual(code, 0, "no Start-menu entry for korvalin-check")
        self.assertEqual(ntpath.basename(shortcut["target"]).lower(), "cmd.exe")
        self.assertEqual(shortcut["working_directory"], self.appdata + r"\Korvalin")
        # A console that stays open (/k) after the report, in which
        # korvalin-check runs again by its name.
        self.assertTrue(shortcut["arguments"].startswith("/k "), shortcut["arguments"])

        folder = self.users_folder()
        with open(os.path.join(folder, "Korvalin.txt"), "wb") as f:
            f.write(b"10.0.0.0/8\r\n192.168.0.0/16\r\n")
        with open(os.path.join(folder, "browsers.txt"), "wb") as f:
            f.write(b"Korvalin.Firefox\r\n")
        # What the entry starts, where it starts it, as the shell does; the
        # console's input ends at once, so the console ends after the report
        # (with the code of the last command, which the test does not judge).
        _, report = wine_command(self.prefix, WINTOOL, "open",
                                 self.start_menu_entry("Korvalin check"))
        for line in ("10.0.0.0/8", "192.168.0.0/16", "Korvalin.Firefox"):
            with self.subTest(line):
                self.assertIn(line, report)


class LauncherOnWindows(InstallerCase):
    """What the Start-menu entry starts: the files it chooses, what it tells
    the person in a box, one window per person and desktop."""

    FIRST_START = "Korvalin made its files"
    RUNNING = "Korvalin is already running"

    def machine_folder(self):
        return self.unix(self.windows_folder("ProgramData") + r"\Korvalin")

    def where(self):
        code, out = wine_command(self.prefix, self.instdir + r"\korvalin-launch.exe", "--where")
        return code, out

    def test_check_entry_before_the_first_start_tells_of_the_samples_to_come(self):
        self.install()
        _, report = wine_command(self.prefix, WINTOOL, "open",
                                 self.start_menu_entry("Korvalin check"))
        self.assertNotIn("File not found", report)
        self.assertNotIn("error box", report)
        for name in ("Korvalin.txt", "browsers.txt"):
            with self.subTest(name):
                self.assertIn(f"{name}: {self.instdir}\\samples\\{name}", report)
                self.assertIn(f"which the Start menu's Korvalin entry copies to "
                              f"{self.appdata}\\Korvalin\\{name} at Korvalin's next start",
                              report)
        # The sample's lines, read as the window will read the copy.
        self.assertIn("127.0.0.0/8", report)

    def test_first_start_tells_where_the_files_are_and_what_to_do(self):
        self.install()
        self.start_from_the_start_menu()
        facts = window_facts(self.FIRST_START, prefix=self.prefix)
        self.assertIsNotNone(facts, "no box of the first start")
        for words in (self.appdata + r"\Korvalin", "a sample region", "korvalin-region.exe",
                      '"Korvalin check" in the Start menu tells why'):
            self.assertIn(words, facts["text"])
        left, top, width, height = rect_of(facts, "window")
        if SCREENSHOTS:
            os.makedirs(SCREENSHOTS, exist_ok=True)
            Screenshot().save_png(os.path.join(SCREENSHOTS, "launcher-first-start.png"),
                                  max(left - 20, 0), max(top - 20, 0), width + 40, height + 40)
        # The box goes with the window it speaks of.
        self.close_korvalin()
        self.assertTrue(wait_until(
            lambda: visible_windows_titled(self.FIRST_START, prefix=self.prefix) == 0, 20))
        # A start that made nothing says nothing.
        self.start_from_the_start_menu()
        self.assertEqual(visible_windows_titled(self.FIRST_START, prefix=self.prefix), 0)
        self.close_korvalin()

    def test_the_machines_region_and_the_administrators_change_at_the_next_start(self):
        self.install()
        machine = self.machine_folder()
        os.makedirs(machine, exist_ok=True)
        copy = os.path.join(self.unix(self.localappdata + r"\Korvalin\start"), "Korvalin.txt")
        for region in (b"10.20.0.0/16\r\n", b"10.20.0.0/16\r\n10.21.0.0/16\r\n"):
            with self.subTest(region=region):
                with open(os.path.join(machine, "Korvalin.txt"), "wb") as f:
                    f.write(region)
                code, out = self.where()
                self.assertEqual(code, 0, out)
                self.assertIn(r"Korvalin.txt: C:\ProgramData\Korvalin\Korvalin.txt", out)
                self.assertIn("the machine's: you have no Korvalin.txt of your own", out)
                self.start_from_the_start_menu()
                # The machine's region where Korvalin runs; the list the
                # person's copy of the sample.
                with open(copy, "rb") as f:
                    self.assertEqual(f.read(), region)
                self.assertFalse(os.path.exists(os.path.join(self.users_folder(), "Korvalin.txt")))
                self.assertTrue(os.path.exists(os.path.join(self.users_folder(), "browsers.txt")))
                if visible_windows_titled(self.FIRST_START, prefix=self.prefix):
                    close_like_a_person(self.FIRST_START)
                self.close_korvalin()

    def test_a_second_start_shows_no_second_window(self):
        self.install()
        self.start_from_the_start_menu()
        close_like_a_person(self.FIRST_START)
        code, _ = wine_command(self.prefix, "start", self.start_menu_entry())
        self.assertEqual(code, 0)
        facts = window_facts(self.RUNNING, prefix=self.prefix)
        self.assertIsNotNone(facts, "no box of the second start")
        self.assertIn("Korvalin already runs on this desktop", facts["text"])
        self.assertEqual(visible_windows_titled(STATUS_WINDOW, prefix=self.prefix), 1)
        close_like_a_person(self.RUNNING)
        self.close_korvalin()
        # Once it is closed, the next start brings it up again.
        self.start_from_the_start_menu()
        self.close_korvalin()


class SilentUninstall(InstallerCase):
    def test_removes_everything_it_installed_and_keeps_the_users_files(self):
        self.install("/AUTOSTART=1")
        folder = self.users_folder()
        mine = {"Korvalin.txt": b"192.168.0.0/16\r\n", "browsers.txt": b"Korvalin.Firefox\r\n"}
        for name, text in mine.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text)
        instdir = self.unix(self.instdir)
        start_menu_entry = self.unix(self.start_menu_entry())
        self.assertTrue(os.path.exists(start_menu_entry))

        self.uninstall()
        self.assertFalse(os.path.exists(instdir), "the install folder is gone")
        self.assertFalse(os.path.exists(start_menu_entry), "the Start-menu entry is gone")
        for browser, key, _, _ in BROWSER_KEYS:
            with self.subTest(browser):
                self.assertIsNone(self.registry_value(f"{key}\\{HOST_NAME}"))
        self.assertIsNone(self.registry_value(RUN_KEY, "Korvalin"))
        self.assertIsNone(self.registry_value(UNINSTALL_KEY, "UninstallString"))
        for name, text in mine.items():
            with self.subTest(name):
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(f.read(), text)

    def test_neither_installs_nor_uninstalls_over_a_running_korvalin(self):
        self.install()
        self.start_from_the_start_menu()
        code, _ = wine_command(self.prefix, SETUP, "/S")
        self.assertEqual(code, 2, "a silent install over a running Korvalin gives up")
        self.assertEqual(self.quiet_uninstall(), 2,
                         "the registered silent uninstall, while Korvalin runs, gives up and says so")
        self.assertIsNotNone(self.registry_value(UNINSTALL_KEY, "UninstallString"))
        self.assertEqual(self.installed_files(), self.installed_files_expected())
        self.assertTrue(os.path.exists(self.unix(self.start_menu_entry())))

        self.close_korvalin()
        self.uninstall()
        self.assertFalse(os.path.exists(self.unix(self.instdir)))

    def test_a_folder_chosen_for_the_install_keeps_every_file_the_person_and_others_had_there(self):
        # A folder of the person's, with folders of the names the installer
        # uses, each holding files of theirs.
        instdir = "C:\\Tools"
        root = self.unix(instdir)
        mine = {"notes.txt": b"mine\r\n", "extension/photos/cat.jpg": b"\xff\xd8 a photo",
                # Another program's uninstaller, in a folder programs share.
                "uninstall.exe": b"MZ another program's uninstaller",
                "extension/todo.txt": b"buy milk\r\n", "extension/chromium/mine.json": b"{}",
                "samples/Korvalin.txt.old": b"10.0.0.0/8\r\n"}
        for name, data in mine.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "wb") as f:
                f.write(data)

        self.install("/D=" + instdir)
        self.assertEqual(self.installed_files(instdir),
                         self.installed_files_expected() | set(mine))
        self.uninstall(instdir)
        self.assertEqual(self.installed_files(instdir), set(mine), "only the person's files stay")
        for name, data in mine.items():
            with self.subTest(name):
                with open(os.path.join(root, name), "rb") as f:
                    self.assertEqual(f.read(), data)


class TwoFolders(InstallerCase):
    """One user, two install folders: the registration (the browsers' keys,
    the entry in Settings, the Start-menu entries) can lead to one only."""

    OTHER = "C:\\Other"

    def host_keys(self):
        return {browser: self.registry_value(f"{key}\\{HOST_NAME}")
                for browser, key, _, _ in BROWSER_KEYS}

    def test_an_install_into_another_folder_replaces_the_first(self):
        self.install()
        first = self.unix(self.instdir)
        self.install("/D=" + self.OTHER)
        self.assertFalse(os.path.exists(first), "the first install is left behind")
        self.assertEqual(self.installed_files(self.OTHER), self.installed_files_expected())
        self.assertEqual(self.registry_value(UNINSTALL_KEY, "InstallLocation"), self.OTHER)
        for browser, path in self.host_keys().items():
            with self.subTest(browser):
                self.assertTrue(path.startswith(self.OTHER + "\\"), path)
        self.uninstall(self.OTHER)
        self.assertEqual(set(self.host_keys().values()), {None})

    def test_the_uninstall_of_an_unregistered_install_keeps_the_registered_ones_keys(self):
        # Two installs as an earlier version left them: the first one's
        # registration taken over by a later install into another folder.
        self.install()
        first = self.instdir
        self.assertEqual(wine_command(self.prefix, "reg", "delete", UNINSTALL_KEY, "/f")[0], 0)
        self.install("/D=" + self.OTHER)
        registered = self.host_keys()
        shortcut = self.unix(self.start_menu_entry())

        code, _ = wine_command(self.prefix, first + "\\" + UNINSTALLER, "/S", "_?=" + first)
        self.assertEqual(code, 0)
        self.assertEqual(self.installed_files(first), set(), "the first install is gone")
        self.assertEqual(self.host_keys(), registered, "the second install's keys stay")
        self.assertEqual(self.registry_value(UNINSTALL_KEY, "InstallLocation"), self.OTHER)
        self.assertTrue(os.path.exists(shortcut), "the Start-menu entry to the second stays")
        self.uninstall(self.OTHER)


class AllUsers(InstallerCase):
    """The install for every user of the machine, as an organisation
    deploys it: silently, as an administrator, with the region and the
    browser list of its own."""

    def setUp(self):
        super().setUp()
        self.programdata = self.windows_folder("ProgramData")
        self.machine_instdir = self.windows_folder("ProgramFiles") + r"\Korvalin"
        self.machine_files = self.unix(self.programdata + r"\Korvalin")
        deploy = self.unix("C:\\")
        self.region, self.browsers = b"10.0.0.0/8\r\n", b"Korvalin.Chromium\r\n"
        for name, data in (("deploy-region.txt", self.region),
                           ("deploy-browsers.txt", self.browsers)):
            with open(os.path.join(deploy, name), "wb") as f:
                f.write(data)
        self.switches = ("/ALLUSERS", r"/REGION=C:\deploy-region.txt",
                         r"/BROWSERS=C:\deploy-browsers.txt")

    def machine_start_menu_entry(self, name="Korvalin"):
        return self.programdata + rf"\Microsoft\Windows\Start Menu\Programs\{name}.lnk"

    def machine_key(self, key):
        return "HKLM" + key[4:]

    def browsers_manifest(self, key):
        """The manifest a browser of this user finds, as Chrome, Edge and
        Firefox look: the user's key first, then the machine's."""
        for root_key in (key, self.machine_key(key)):
            path = self.registry_value(f"{root_key}\\{HOST_NAME}")
            if path:
                return path
        return None

    def test_puts_keys_entries_and_the_machines_files_where_every_user_finds_them(self):
        self.install(*self.switches, "/AUTOSTART=1")
        self.assertEqual(self.installed_files(self.machine_instdir), self.installed_files_expected())
        for browser, key, allowed_field, allowed in BROWSER_KEYS:
            with self.subTest(browser):
                manifest_path = self.registry_value(f"{self.machine_key(key)}\\{HOST_NAME}")
                self.assertEqual(manifest_path, self.machine_instdir + "\\" +
                                 f"{HOST_NAME}.{'firefox' if browser == 'Firefox' else 'chromium'}.json")
                with open(self.unix(manifest_path), encoding="utf-8") as f:
                    self.assertEqual(json.load(f)[allowed_field], allowed)
                self.assertIsNone(self.registry_value(f"{key}\\{HOST_NAME}"), "a user's key")
        uninstaller = self.machine_instdir + "\\" + UNINSTALLER
        self.assertEqual(self.registry_value(MACHINE_UNINSTALL_KEY, "QuietUninstallString"),
                         f'"{uninstaller}" /S _?={self.machine_instdir}')
        self.assertEqual(self.registry_value(MACHINE_UNINSTALL_KEY, "DisplayName"), "Korvalin")
        self.assertIsNone(self.registry_value(UNINSTALL_KEY, "DisplayName"))
        self.assertEqual(self.registry_value(MACHINE_RUN_KEY, "Korvalin"),
                         f'"{self.machine_instdir}\\korvalin-launch.exe"')
        self.assertIsNone(self.registry_value(RUN_KEY, "Korvalin"))
        code, shortcut = wintool("shortcut", self.machine_start_menu_entry(), prefix=self.prefix)
        self.assertEqual(code, 0, "no Start-menu entry for all users")
        self.assertEqual(shortcut["target"], self.machine_instdir + r"\korvalin-launch.exe")
        self.assertFalse(os.path.exists(self.unix(self.start_menu_entry())), "a user's entry")
        for name, data in (("Korvalin.txt", self.region), ("browsers.txt", self.browsers)):
            with self.subTest(name):
                with open(os.path.join(self.machine_files, name), "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_cleans_an_older_per_user_copys_keys_and_serves_a_second_user(self):
        self.install()
        per_user = self.unix(self.instdir)
        self.install(*self.switches)
        for browser, key, _, _ in BROWSER_KEYS:
            with self.subTest(browser):
                self.assertIsNone(self.registry_value(f"{key}\\{HOST_NAME}"),
                                  "a key to the per-user copy hides the machine's")
                self.assertTrue(self.browsers_manifest(key).startswith(self.machine_instdir))
        # The per-user copy itself is the person's to remove.
        self.assertEqual(self.installed_files(), self.installed_files_expected())
        self.assertEqual(self.registry_value(UNINSTALL_KEY, "InstallLocation"), self.instdir)

        # Another user, whose profile folder is not the installer's: the
        # machine's region where the launcher looks, and the host as Chrome
        # starts it from the key it finds. (Wine keeps one HKEY_CURRENT_USER
        # per prefix, which holds no key of ours now, as a new user's.)
        self.sign_in_again(user="other")
        code, appdata = wine_command(self.prefix, "cmd", "/c", "echo", "%APPDATA%", user="other")
        self.assertEqual(code, 0)
        self.assertNotEqual(appdata.strip(), self.appdata)
        code, region = wine_command(self.prefix, "cmd", "/c", "type",
                                    r"%ProgramData%\Korvalin\Korvalin.txt", user="other")
        self.assertEqual((code, region.encode()), (0, self.region))
        manifest_path = self.browsers_manifest(BROWSER_KEYS[1][1])
        with open(self.unix(manifest_path), encoding="utf-8") as f:
            host_path = ntpath.join(ntpath.dirname(manifest_path), json.load(f)["path"])
        self.assert_host_serves("Korvalin.Chromium", host_path, CHROMIUM_ORIGINS[1],
                                "--parent-window=0", env={"USER": "other", "LOGNAME": "other"})
        self.assertTrue(os.path.isdir(per_user))

    def test_uninstall_removes_what_it_wrote_and_leaves_the_persons_files(self):
        self.install()
        self.install(*self.switches, "/AUTOSTART=1")
        folder = self.users_folder()
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Korvalin.txt"), "wb") as f:
            f.write(b"192.168.0.0/16\r\n")

        self.assertEqual(self.quiet_uninstall(MACHINE_UNINSTALL_KEY), 0)
        instdir = self.unix(self.machine_instdir)
        self.assertTrue(wait_until(lambda: not os.path.exists(instdir), timeout=30),
                        "the install folder is left")
        self.assertFalse(os.path.exists(self.machine_files), "the machine's files are left")
        self.assertFalse(os.path.exists(self.unix(self.machine_start_menu_entry())))
        self.assertFalse(os.path.exists(self.unix(self.machine_start_menu_entry("Korvalin check"))))
        for browser, key, _, _ in BROWSER_KEYS:
            with self.subTest(browser):
                self.assertIsNone(self.registry_value(f"{self.machine_key(key)}\\{HOST_NAME}"))
        self.assertIsNone(self.registry_value(MACHINE_RUN_KEY, "Korvalin"))
        self.assertIsNone(self.registry_value(MACHINE_UNINSTALL_KEY, "DisplayName"))
        with open(os.path.join(folder, "Korvalin.txt"), "rb") as f:
            self.assertEqual(f.read(), b"192.168.0.0/16\r\n")
        # The per-user copy is another kind of install, and stays registered.
        self.assertEqual(self.registry_value(UNINSTALL_KEY, "InstallLocation"), self.instdir)
        self.assertEqual(self.installed_files(), self.installed_files_expected())

    def test_a_per_user_install_into_the_machines_folder_is_refused(self):
        # A folder without a blank: the test passes /D= as one argument.
        folder = "C:\\Korvalin"
        self.install(*self.switches, "/D=" + folder)
        self.assertEqual(self.registry_value(MACHINE_UNINSTALL_KEY, "InstallLocation"), folder)
        before = self.installed_files(folder)
        code, _ = wine_command(self.prefix, SETUP, "/S", "/D=" + folder)
        self.assertEqual(code, 3)
        self.assertIsNone(self.registry_value(UNINSTALL_KEY, "DisplayName"))
        self.assertEqual(self.installed_files(folder), before)
        self.assertEqual(self.quiet_uninstall(MACHINE_UNINSTALL_KEY), 0)

    def test_the_machines_files_without_all_users_are_refused(self):
        code, _ = wine_command(self.prefix, SETUP, "/S", r"/REGION=C:\deploy-region.txt")
        self.assertEqual(code, 3)
        self.assertFalse(os.path.exists(self.unix(self.instdir)))
        self.assertIsNone(self.registry_value(UNINSTALL_KEY, "DisplayName"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
