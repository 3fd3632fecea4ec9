"""The demo: the status window on the bundled demo files, with a stand-in
browser whose page changes every few seconds between a server inside the
demo region and one outside it.

On a desktop (DISPLAY set) the window shows there and the demo runs until
you close it. Without one it runs on a virtual display, reads the window
as a screen reader does, saves a screenshot of each verdict, says where,
and closes the window itself.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

BUILD = os.path.join(REPO, "build")
# Tests run the demo on other builds and keep its screenshots elsewhere.
KORVALIN = os.environ.get("KORVALIN_BIN", os.path.join(BUILD, "src", "korvalin"))
FAKE_BROWSER = os.environ.get("FAKE_BROWSER_BIN",
                              os.path.join(BUILD, "tools", "fake-browser", "fake-browser"))
DEMO_FILES = os.path.join(REPO, "demo")
SHOTS = os.environ.get("KORVALIN_DEMO_SHOTS", os.path.join(BUILD, "demo"))

SERVICE = "DemoBrowser"  # the name demo/browsers.txt lists
PAGES = [  # (reply, what a person should see)
    ('"http://10.1.2.3/intranet/","Intranet"', "10.1.2.3  ВНУТРЕННИЙ (green)"),
    ('"http://203.0.113.7/news/","News"', "203.0.113.7  ВНЕШНИЙ (red)"),
]
SECONDS_PER_PAGE = 4


def as_typed_here(path):
    """path as a person types it from the current folder: relative when it
    lies below it (build/demo/... from the clone's top), else as it is."""
    relative = os.path.relpath(path)
    return path if relative.split(os.sep)[0] == os.pardir else relative


def show_page(path, reply):
    with open(path + ".new", "w") as f:
        f.write(reply)
    os.replace(path + ".new", path)  # the browser never reads half a page


def on_a_desktop():
    """The window on the person's own display until they close it."""
    runtime = tempfile.mkdtemp(prefix="korvalin-demo-")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    page = os.path.join(runtime, "page")
    show_page(page, PAGES[0][0])
    browser = subprocess.Popen([FAKE_BROWSER, "--service", SERVICE, "--reply-file", page],
                               env=env, stdout=subprocess.PIPE, text=True)
    try:
        browser.stdout.readline()  # "ready"
        app = subprocess.Popen([KORVALIN], cwd=DEMO_FILES, env=env)
        print("The status window is up (top left of the screen). Close it to end the demo.")
        turn = 0
        while app.poll() is None:
            reply, seen = PAGES[turn % len(PAGES)]
            show_page(page, reply)
            print(f"browser shows {reply.split(',')[0]}: the window says {seen}")
            turn += 1
            try:
                app.wait(SECONDS_PER_PAGE)
            except subprocess.TimeoutExpired:
                pass
        return app.returncode
    finally:
        browser.send_signal(signal.SIGTERM)
        browser.wait(5)
        shutil.rmtree(runtime, ignore_errors=True)


def crop_window(shot_path, target, rect):
    x, y, w, h = rect
    # The window with its frame and a margin.
    subprocess.run(["convert", shot_path, "-crop", f"{w + 40}x{h + 50}+{x - 20}+{y - 35}",
                    "+repage", target], check=True)


def on_a_virtual_display():
    from desktop import Desktop
    from korvalin import Korvalin

    os.makedirs(SHOTS, exist_ok=True)
    with Desktop() as desktop:
        page = os.path.join(desktop.make_dir("pages"), "page")
        show_page(page, PAGES[0][0])
        browser = desktop.spawn([FAKE_BROWSER, "--service", SERVICE, "--reply-file", page],
                                name="browser")
        browser.wait_for_line("ready")
        files = {name: open(os.path.join(DEMO_FILES, name), "rb").read()
                 for name in ("Korvalin.txt", "browsers.txt")}
        app = Korvalin(desktop, files).start()
        window = app.status_window()
        print("No display here: the demo runs on a virtual one.")
        for (reply, seen), name in zip(PAGES, ("inside", "outside")):
            show_page(page, reply)
            address = seen.split()[0]
            app.wait_label_texts((address, seen.split()[1]))
            time.sleep(0.3)  # let the repaint reach the screen
            shot = desktop.screen.shot(name)
            target = os.path.join(SHOTS, f"korvalin-{name}.png")
            crop_window(shot.path, target, desktop.windows.geometry(window).rect)
            upper, lower = app.label_texts()
            green, red = app.verdict_pixels(shot)
            colour = "green" if green > red else "red"
            print(f"browser shows {reply.split(',')[0]}")
            print(f"  the window shows: {upper!r} / {lower!r} in {colour}")
            print(f"  screenshot: {as_typed_here(target)}")
        code = app.close()
        print(f"Closed the window; korvalin exited with {code}.")
        return code


def main():
    for path in (KORVALIN, FAKE_BROWSER):
        if not os.access(path, os.X_OK):
            sys.exit(f"demo: {path} is missing; run scripts/demo.sh")
    if os.environ.get("DISPLAY"):
        return on_a_desktop()
    return on_a_virtual_display()


if __name__ == "__main__":
    sys.exit(main())
