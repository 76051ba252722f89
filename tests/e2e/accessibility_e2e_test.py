#!/usr/bin/python3
"""The real program as a screen reader sees it: started on the X display of the test run
under the private session bus of dbus-run-session, read and driven through AT-SPI with
pyatspi, as Orca reads and drives it.

    dbus-run-session -- /usr/bin/python3 accessibility_e2e_test.py \\
        --program build/tarvik --module build/tarvik-accessibility.so \\
        --recorder build/tests/argv_recorder --encoder build/tests/test_encoder

Each test starts its own copy of the program in a folder of its own, with its home and
desktop database there.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

import pyatspi
from gi.repository import GLib

ARGS = None
MAIN_TITLE = "Tarvik OggVorbis Frontend 1.2a"
WAIT = 15.0  # seconds: what a slow CI machine may take


def pump():
    """Lets the events that have arrived reach their listeners."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, timeout=WAIT):
    """The first true answer of what(), asked again every 50 ms; None at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        try:
            answer = what()
        except Exception:  # an object that went away while being read
            answer = None
        if answer:
            return answer
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def states(accessible):
    return set(accessible.getState().getStates())


def walk(accessible):
    """The object and every descendant the tree holds; a list that manages its rows is
    not walked into, as a screen reader would not."""
    yield accessible
    if pyatspi.STATE_MANAGES_DESCENDANTS in states(accessible):
        return
    for child in accessible:
        if child is not None:
            yield from walk(child)


def find(root, role=None, name=None, ident=None):
    for accessible in walk(root):
        if role is not None and accessible.getRole() != role:
            continue
        if name is not None and accessible.name != name:
            continue
        if ident is not None and accessible.accessibleId != ident:
            continue
        return accessible
    return None


def make_wav(path, seconds=0.3):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(22050)
        frames = int(22050 * seconds)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 9.0)))
                                 for i in range(frames)))


class Program:
    """A copy of the program with the bridge's module beside it, as installed."""

    def __init__(self, folder, documents=(), environment=None, path_first=None):
        self.folder = folder
        app = os.path.join(folder, "app")
        os.makedirs(app)
        self.executable = os.path.join(app, "tarvik")
        shutil.copy2(ARGS.program, self.executable)
        shutil.copy2(ARGS.module, os.path.join(app, os.path.basename(ARGS.module)))
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = {key: value for key, value in os.environ.items()
               if key in ("DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "PATH", "LANG")}
        env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "SDL_VIDEODRIVER": "x11",
            "TARVIK_SCALE": "1",
            "TARVIK_ACCESSIBILITY": "1",
        })
        if path_first:
            env["PATH"] = path_first + ":" + env.get("PATH", "/usr/bin:/bin")
        env.update(environment or {})
        env = {key: value for key, value in env.items() if value is not None}
        self.process = subprocess.Popen([self.executable, *documents], env=env, cwd=folder)

    def application(self, timeout=WAIT):
        """The program's application object on the accessibility bus."""
        def mine():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            return None
        return wait_for(mine, timeout)

    def window(self, title, timeout=WAIT):
        app = self.application(timeout)
        if app is None:
            return None
        return wait_for(lambda: next((w for w in app if w is not None and w.name == title), None),
                        timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def do_action(accessible, name):
    action = accessible.queryAction()
    for index in range(action.nActions):
        if action.getName(index) == name:
            return action.doAction(index)
    raise AssertionError(f"{accessible.name!r} has no action {name!r}")


class ProgramTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tarvik-a11y-")
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, documents=(), **options):
        program = Program(os.path.join(self.folder, f"run{len(self.programs)}"), documents,
                          **options)
        self.programs.append(program)
        return program

    def wavs(self, count):
        paths = []
        for i in range(count):
            path = os.path.join(self.folder, f"song {i + 1}.wav")
            make_wav(path)
            paths.append(path)
        return paths

    def main_window(self, program):
        window = program.window(MAIN_TITLE)
        self.assertIsNotNone(window, "the main window never reached the accessibility bus")
        return window

    def select_tab(self, window, name):
        tabs = find(window, role=pyatspi.ROLE_PAGE_TAB_LIST)
        self.assertIsNotNone(tabs)
        names = [tab.name for tab in tabs if tab.getRole() == pyatspi.ROLE_PAGE_TAB]
        self.assertIn(name, names)
        tabs.querySelection().selectChild(names.index(name))
        self.assertTrue(wait_for(lambda: pyatspi.STATE_SELECTED in states(
            find(window, role=pyatspi.ROLE_PAGE_TAB, name=name))), f"tab {name} not selected")


class MainWindowTest(ProgramTestCase):
    def test_named_controls_with_role_and_state(self):
        window = self.main_window(self.start())
        self.assertEqual(window.getRole(), pyatspi.ROLE_FRAME)
        self.assertTrue(wait_for(lambda: pyatspi.STATE_ACTIVE in states(window)))
        # (tab to show, role, name, states it must have)
        enabled = {pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE, pyatspi.STATE_SHOWING}
        cases = [
            ("Files", pyatspi.ROLE_MENU_BAR, None, set()),
            ("Files", pyatspi.ROLE_MENU, "List", {pyatspi.STATE_ENABLED}),
            ("Files", pyatspi.ROLE_MENU, "Help", {pyatspi.STATE_ENABLED}),
            ("Files", pyatspi.ROLE_PAGE_TAB_LIST, None, {pyatspi.STATE_SHOWING}),
            ("Files", pyatspi.ROLE_PUSH_BUTTON, "Add...", enabled | {pyatspi.STATE_FOCUSABLE}),
            ("Files", pyatspi.ROLE_PUSH_BUTTON, "Remove", {pyatspi.STATE_SHOWING}),
            ("Files", pyatspi.ROLE_PUSH_BUTTON, "Move up", {pyatspi.STATE_SHOWING}),
            ("Files", pyatspi.ROLE_PUSH_BUTTON, "Move down", {pyatspi.STATE_SHOWING}),
            ("Files", pyatspi.ROLE_PUSH_BUTTON, "Encode!", {pyatspi.STATE_SHOWING}),
            ("Files", pyatspi.ROLE_PUSH_BUTTON, "Exit", enabled),
            ("Files", pyatspi.ROLE_LIST, None, {pyatspi.STATE_MANAGES_DESCENDANTS}),
            ("Oggenc options", pyatspi.ROLE_COMBO_BOX, "Bit rate (approx):", enabled),
            ("Oggenc options", pyatspi.ROLE_ENTRY, "Extra parameters:",
             enabled | {pyatspi.STATE_EDITABLE}),
            ("Program options", pyatspi.ROLE_ENTRY, "Oggenc location:",
             enabled | {pyatspi.STATE_EDITABLE}),
            ("Program options", pyatspi.ROLE_PUSH_BUTTON, "Browse...", enabled),
            ("Program options", pyatspi.ROLE_CHECK_BOX,
             "Do not clear current list when opening another list", enabled),
            ("Program options", pyatspi.ROLE_CHECK_BOX, "Self-install MIME type on startup",
             enabled),
            ("Program options", pyatspi.ROLE_COMBO_BOX, "Files at once:", enabled),
        ]
        for tab, role, name, required in cases:
            with self.subTest(tab=tab, role=pyatspi.Atspi.Role(role).value_nick, name=name):
                self.select_tab(window, tab)
                control = wait_for(lambda: find(window, role=role, name=name))
                self.assertIsNotNone(control)
                self.assertLessEqual(required, states(control))
                extents = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                self.assertGreater(extents.width, 0)
                self.assertGreater(extents.height, 0)

    def test_three_tabs_switched_through_selection(self):
        window = self.main_window(self.start())
        tabs = find(window, role=pyatspi.ROLE_PAGE_TAB_LIST)
        names = [tab.name for tab in tabs if tab.getRole() == pyatspi.ROLE_PAGE_TAB]
        self.assertEqual(names, ["Files", "Oggenc options", "Program options"])
        # Each page's own control shows only with its tab.
        pages = {"Files": "Add...", "Oggenc options": "Extra parameters:",
                 "Program options": "Oggenc location:"}
        for index, name in enumerate(names):
            with self.subTest(tab=name):
                tabs.querySelection().selectChild(index)
                self.assertTrue(wait_for(lambda: tabs.querySelection().isChildSelected(index)))
                self.assertIsNotNone(wait_for(lambda: find(window, name=pages[name])))
                for other, control in pages.items():
                    if other != name:
                        self.assertIsNone(find(window, name=control))

    def test_menus_list_their_items(self):
        window = self.main_window(self.start())
        cases = [("List", ["New", "Open...", "Save..."]), ("Help", ["About...", "Readme"])]
        for menu_name, items in cases:
            with self.subTest(menu=menu_name):
                menu = find(window, role=pyatspi.ROLE_MENU, name=menu_name)
                self.assertIsNotNone(menu)
                names = [item.name for item in menu if item.getRole() != pyatspi.ROLE_SEPARATOR]
                for item in items:
                    self.assertIn(item, names)
                for item in menu:
                    if item.getRole() == pyatspi.ROLE_MENU_ITEM:
                        self.assertIn("click", [item.queryAction().getName(i)
                                                for i in range(item.queryAction().nActions)])

    def test_about_opens_an_alert_that_its_button_closes(self):
        program = self.start()
        window = self.main_window(program)
        about = find(window, role=pyatspi.ROLE_MENU_ITEM, name="About...")
        self.assertIsNotNone(about)
        do_action(about, "click")
        app = program.application()
        alert = wait_for(lambda: next((w for w in app if w.getRole() == pyatspi.ROLE_ALERT), None))
        self.assertIsNotNone(alert, "no alert on the bus after About...")
        self.assertTrue(alert.description or alert.name)
        self.assertIn(pyatspi.STATE_MODAL, states(alert))
        button = find(alert, role=pyatspi.ROLE_PUSH_BUTTON)
        self.assertIsNotNone(button)
        do_action(button, "click")
        self.assertTrue(wait_for(lambda: all(w.getRole() != pyatspi.ROLE_ALERT for w in app)))

    def test_check_box_toggled_through_its_action(self):
        window = self.main_window(self.start())
        self.select_tab(window, "Program options")
        name = "Do not clear current list when opening another list"
        box = wait_for(lambda: find(window, role=pyatspi.ROLE_CHECK_BOX, name=name))
        self.assertIsNotNone(box)
        was = pyatspi.STATE_CHECKED in states(box)
        do_action(box, "toggle")
        self.assertTrue(wait_for(lambda: (pyatspi.STATE_CHECKED in states(box)) != was))
        do_action(box, "toggle")
        self.assertTrue(wait_for(lambda: (pyatspi.STATE_CHECKED in states(box)) == was))


class EventsTest(ProgramTestCase):
    """What a screen reader hears as the user moves: focus, windows coming and going."""

    def test_focus_and_windows_are_told(self):
        program = self.start(self.wavs(1))
        window = self.main_window(program)
        self.assertTrue(wait_for(lambda: pyatspi.STATE_ACTIVE in states(window)))
        heard = []

        def listener(event):
            try:
                heard.append((event.type, event.detail1, event.source.name,
                              event.source.getRole()))
            except Exception:  # gone before it was asked
                heard.append((event.type, event.detail1, None, None))

        kinds = ["object:state-changed:focused", "window:create", "window:destroy",
                 "window:activate", "object:children-changed"]
        for kind in kinds:
            pyatspi.Registry.registerEventListener(listener, kind)
        try:
            # Tab from the keyboard, as a user moves between controls.
            subprocess.run(["xdotool", "search", "--name", MAIN_TITLE, "windowfocus", "--sync",
                            "key", "Tab"], check=True, stdout=subprocess.DEVNULL)
            self.assertTrue(wait_for(lambda: any(
                kind == "object:state-changed:focused" and gained == 1
                for kind, gained, _, _ in heard)), f"heard: {heard}")
            focused = [(name, role) for kind, gained, name, role in heard
                       if kind == "object:state-changed:focused" and gained == 1]
            self.assertTrue(all(name is not None for name, _ in focused), focused)
            # A window that comes and goes: the about box.
            do_action(find(window, role=pyatspi.ROLE_MENU_ITEM, name="About..."), "click")
            self.assertTrue(wait_for(lambda: any(
                kind == "window:create" and role == pyatspi.ROLE_ALERT
                for kind, _, _, role in heard)), f"heard: {heard}")
            self.assertTrue(wait_for(lambda: any(
                kind.startswith("object:children-changed:add") for kind, _, _, _ in heard)))
            app = program.application()
            alert = next(w for w in app if w.getRole() == pyatspi.ROLE_ALERT)
            do_action(find(alert, role=pyatspi.ROLE_PUSH_BUTTON), "click")
            self.assertTrue(wait_for(lambda: any(kind == "window:destroy"
                                                 for kind, _, _, _ in heard)), f"heard: {heard}")
        finally:
            for kind in kinds:
                pyatspi.Registry.deregisterEventListener(listener, kind)


class FilePanelTest(ProgramTestCase):
    def test_add_opens_the_panel_which_cancel_closes(self):
        program = self.start()
        window = self.main_window(program)
        do_action(find(window, role=pyatspi.ROLE_PUSH_BUTTON, name="Add..."), "click")
        panel = program.window("Add files")
        self.assertIsNotNone(panel, "the Add files panel never appeared in the tree")
        self.assertEqual(panel.getRole(), pyatspi.ROLE_DIALOG)
        for role, name in [(pyatspi.ROLE_LIST, None), (pyatspi.ROLE_PUSH_BUTTON, "Cancel")]:
            with self.subTest(role=pyatspi.Atspi.Role(role).value_nick, name=name):
                self.assertIsNotNone(wait_for(lambda: find(panel, role=role, name=name)))
        do_action(find(panel, role=pyatspi.ROLE_PUSH_BUTTON, name="Cancel"), "click")
        app = program.application()
        self.assertTrue(wait_for(lambda: all(w.name != "Add files" for w in app)))

    def test_save_panel_has_its_name_field(self):
        program = self.start()
        window = self.main_window(program)
        do_action(find(window, role=pyatspi.ROLE_MENU_ITEM, name="Save..."), "click")
        app = program.application()
        panel = wait_for(lambda: next((w for w in app if w.getRole() == pyatspi.ROLE_DIALOG), None))
        self.assertIsNotNone(panel)
        self.assertIsNotNone(wait_for(lambda: find(panel, role=pyatspi.ROLE_ENTRY)))


class ListRowsTest(ProgramTestCase):
    def test_rows_read_and_selected_through_selection(self):
        songs = self.wavs(3)
        window = self.main_window(self.start(songs))
        files = find(window, role=pyatspi.ROLE_LIST)
        self.assertTrue(wait_for(lambda: files.childCount == 3))
        names = [files.getChildAtIndex(i).name for i in range(3)]
        for song, name in zip(songs, names):
            self.assertIn(os.path.basename(song), name)
        selection = files.querySelection()
        self.assertIn(pyatspi.STATE_MULTISELECTABLE, states(files))
        # (what is done, the rows selected after it), one after the other: in a list of
        # many selected rows, selecting a row adds it.
        cases = [("select a row", lambda: selection.selectChild(1), [1]),
                 ("select another", lambda: selection.selectChild(2), [1, 2]),
                 ("deselect the first selected", lambda: selection.deselectSelectedChild(0), [2]),
                 ("select all", lambda: selection.selectAll(), [0, 1, 2]),
                 ("clear", lambda: selection.clearSelection(), [])]
        for label, act, rows in cases:
            with self.subTest(label):
                act()
                self.assertTrue(wait_for(lambda: [i for i in range(3)
                                                  if selection.isChildSelected(i)] == rows))
                self.assertEqual(selection.nSelectedChildren, len(rows))
                for i in range(3):
                    row = files.getChildAtIndex(i)
                    self.assertTrue(wait_for(lambda: (pyatspi.STATE_SELECTED in states(row)) ==
                                             (i in rows)), f"row {i}")


class EncodingTest(ProgramTestCase):
    def test_extra_parameters_typed_reach_the_encoder(self):
        bin_folder = os.path.join(self.folder, "bin")
        os.makedirs(bin_folder)
        shutil.copy2(ARGS.recorder, os.path.join(bin_folder, "oggenc"))
        record = os.path.join(self.folder, "argv")
        song = self.wavs(1)
        program = self.start(song, path_first=bin_folder,
                             environment={"TVK_ARGV_RECORD": record})
        window = self.main_window(program)
        self.select_tab(window, "Oggenc options")
        entry = wait_for(lambda: find(window, role=pyatspi.ROLE_ENTRY, name="Extra parameters:"))
        self.assertIsNotNone(entry)
        before = entry.queryText().getText(0, -1)
        entry.queryEditableText().insertText(0, "--downmix ", len("--downmix "))
        self.assertTrue(wait_for(lambda: entry.queryText().getText(0, -1) ==
                                 "--downmix " + before))
        self.select_tab(window, "Files")
        do_action(wait_for(lambda: find(window, role=pyatspi.ROLE_PUSH_BUTTON, name="Encode!")),
                  "click")
        self.assertTrue(wait_for(lambda: os.path.exists(record)), "the encoder never ran")
        with open(record, "rb") as f:
            arguments = f.read().split(b"\0")
        self.assertIn(b"--downmix", arguments)

    def test_progress_window_and_file_number_events(self):
        # The tests' encoder, held at each file until the test lets it go.
        bin_folder = os.path.join(self.folder, "bin")
        encoder_folder = os.path.join(self.folder, "encoder")
        os.makedirs(bin_folder)
        os.makedirs(encoder_folder)
        shutil.copy2(ARGS.encoder, os.path.join(bin_folder, "oggenc"))
        songs = self.wavs(3)
        program = self.start(songs, path_first=bin_folder,
                             environment={"TVK_ENCODER_DIR": encoder_folder,
                                          "TVK_ENCODER_HOLD": "1"})
        window = self.main_window(program)
        heard = []

        def listener(event):
            try:
                if event.source.accessibleId == "FileNumber":
                    heard.append(str(event.any_data))
            except Exception:  # gone before it was asked
                pass

        def release(launch):
            def launches():
                path = os.path.join(encoder_folder, "launches")
                if not os.path.exists(path):
                    return None
                with open(path) as f:
                    pids = f.read().split()
                return pids if len(pids) > launch else None
            pids = wait_for(launches)
            self.assertIsNotNone(pids, f"encoder {launch + 1} never started")
            gate = os.path.join(encoder_folder, pids[launch] + ".gate")
            self.assertTrue(wait_for(lambda: os.path.exists(gate)))
            os.close(os.open(gate, os.O_WRONLY))

        event = "object:property-change:accessible-name"
        pyatspi.Registry.registerEventListener(listener, event)
        try:
            do_action(find(window, role=pyatspi.ROLE_PUSH_BUTTON, name="Encode!"), "click")
            progress = program.window("Encoding progress")
            self.assertIsNotNone(progress, "no progress window on the bus")
            self.assertEqual(progress.getRole(), pyatspi.ROLE_DIALOG)
            for role, name, ident in [(pyatspi.ROLE_PROGRESS_BAR, None, None),
                                      (pyatspi.ROLE_PUSH_BUTTON, "Skip file", None),
                                      (pyatspi.ROLE_PUSH_BUTTON, "Stop encoding", None),
                                      (pyatspi.ROLE_LABEL, "Please wait while encoding:", None),
                                      (pyatspi.ROLE_LABEL, None, "FileName"),
                                      (pyatspi.ROLE_LABEL, "File 1 of 3", "FileNumber")]:
                with self.subTest(role=pyatspi.Atspi.Role(role).value_nick, name=name, id=ident):
                    self.assertIsNotNone(wait_for(lambda: find(progress, role, name, ident)))
            for number in (2, 3):
                release(number - 2)
                self.assertTrue(wait_for(lambda: f"File {number} of 3" in heard),
                                f"name changes heard: {heard}")
            release(2)
            app = program.application()
            self.assertTrue(wait_for(lambda: all(w.name != "Encoding progress" for w in app)))
        finally:
            pyatspi.Registry.deregisterEventListener(listener, event)


class SwitchedOnTest(ProgramTestCase):
    """Without the program's own variable, the accessibility bus decides."""

    def set_bus_status(self, enabled):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                        "--object-path", "/org/a11y/bus", "--method",
                        "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                        "<true>" if enabled else "<false>"], check=True,
                       stdout=subprocess.DEVNULL)

    def test_bus_status_decides(self):
        try:
            for enabled in (True, False):
                with self.subTest(enabled=enabled):
                    self.set_bus_status(enabled)
                    program = self.start(environment={"TARVIK_ACCESSIBILITY": None})
                    # Either way the window shows; whether it is on the bus is the question.
                    app = program.application(timeout=WAIT if enabled else 5)
                    self.assertEqual(app is not None, enabled)
                    program.stop()
        finally:
            self.set_bus_status(True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--encoder", required=True)
    ARGS, rest = parser.parse_known_args()
    if "DISPLAY" not in os.environ:
        print("no X display (run under xvfb-run): skipped")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
