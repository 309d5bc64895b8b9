"""Drives the running program through AT-SPI only, as a screen reader or a voice
control tool would: checks where the keyboard starts, finds the file list,
selects a file, sets its title through the editable-text interface, asks it
(and the "Save mode" menu) every piece of text a screen reader asks, at every
offset, and has each answered, saves,
counts the file list's items once a file is saved, renames a chapter through
its editable text, opens the release-date calendar from the keyboard and walks
to it from the application (its chosen day selected, the main window never told
it became active), reads the "Save mode" menu's choice as Orca does and hears a
new one made with the arrows, chooses a poster of another shape
through the open panel and meets the crop sheet (Escape, then Return), removes a
file through its named remove action and another with the Delete key, opens and
closes the settings, Send-to-Plex and About windows with the keyboard, and walks
every window's tree for focusable controls without a name, for the names its
controls must carry and, in those three windows, for parts read as bare filler;
in the main window, showing a file as a film, an episode and an extra, for
parts read as filler without a name. Every event of the program is stamped as it
arrives (accessibility-events.py): a save sends at most 50 in any 100 ms, its
outcome arrives apart from any burst and no notice is shown again with the same
words; "Clear files to save" moves the keyboard once, to "Add MKV Files…".

Run by accessibility-test before the program starts, which sets
TESSARY_WALK_READY (a file the walk makes once it follows focus; then the
program is started), TESSARY_PROGRAM_PID_FILE (where the program's process id
appears once it runs), TESSARY_VIDEOS (the folder of sample files it was started with) and
TESSARY_PICTURE (a 1920 x 1080 picture), and TESSARY_TMDB: 1 when the program
looks files up against a stand-in for TMDB and holds only the file it matches;
then the walk is of the match sheet and the artwork picker of that file alone.
Every check runs; the failures are listed together at the end.
"""

import collections
import json
import os
import re
import subprocess
import sys
import time

import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The typelib marks some interface getters deprecated in favour of names older
# clients lack; the warnings would bury the failures.
warnings.simplefilter("ignore", DeprecationWarning)

PROGRAM_PID = None
VIDEOS = os.environ["TESSARY_VIDEOS"]
PICTURE = os.environ["TESSARY_PICTURE"]
TMDB = os.environ.get("TESSARY_TMDB") == "1"
# Generous: a sanitizer build on a loaded two-core machine starts and saves slowly.
# Every wait polls and ends as soon as its state is there.
PATIENCE = 60.0

# The files accessibility-test copied in, by name, and the one the test edits.
EDITED = "Alpine Story (2001).mkv"
REMOVED = "Copper Lane (2003).mkv"
DELETED = "Bright Harbour (2002).mkv"
# Named after a film the stand-in for TMDB knows, so that the lookup matches it.
MATCHED = "The Matrix (1999).mkv"
# An episode, in a series and season folder of its own, for a move between kinds.
EPISODE = "Show Name - S01E02.mkv"
FILE_NAMES = [MATCHED] if TMDB else [EDITED, DELETED, REMOVED, EPISODE]
NEW_TITLE = "Spoken Title Through Accessibility"

# The names the controls of each window must carry (their accessible names), in
# the state this test shows them: files read without any network, nothing matched.
MAIN_WINDOW_NAMES = [
    "Settings",
    "Add Files\u2026",
    "Look Up",
    "Clear files to save",
    "Add more MKV files or folders",
    "Remove " + EDITED + " from list",
    "Remove Bright Harbour (2002).mkv from list",
]
INSPECTOR_NAMES = [
    "Kind",
    "Title",
    "Choose the release date",
    "Rating country",
    "Genres",
    "Add cast member",
    "Toggle What will be written",
    "Save mode",
    "Save This File",
    "TMDB ID",
    "IMDb ID",
    "Choose Poster\u2026",
    "Choose Backdrop\u2026",
]
SETTINGS_TAB_NAMES = ["Writing", "Sources", "Plex"]
SETTINGS_NAMES = {
    "Writing": [
        "Write details inside the MKV file",
        "Embed artwork inside the MKV file",
        "Write NFO files",
        "Write sidecar artwork images",
        "Replace sidecar files that already exist",
    ],
    "Sources": ["Test key", "The Movie Database"],
    "Plex": ["Add server", "Find servers"],
}
LANGUAGE_MENU = "Metadata language"
# Each settings tab's sections, announced as groups named by their titles.
SETTINGS_SECTIONS = {
    "Writing": ["Inside the MKV file", "Sidecar files beside the video", "How MKV files are saved"],
    "Sources": ["TMDB", "Intro and credits", "Lookups", "Cache"],
    "Plex": ["Plex", "Add a Plex server"],
}
# About, opened from the Help menu: its texts and its logo.
ABOUT = "About Tessary"
ABOUT_NAMES = ["Tessary", "TMDB", "This product uses the TMDB API but is not endorsed or certified by TMDB.",
               "Close"]
# Where the keyboard is while the window is empty.
ADD_FILES = "Add MKV Files\u2026"
# The first chapter of the file with flat chapters (the other samples' are
# nested, which makes them read-only), renamed through its editable text.
CHAPTERED = REMOVED
CHAPTER = "Chapter 1 name"
NEW_CHAPTER_NAME = "Spoken Chapter"
KEY_GUIDE = "Use Your Own Free TMDB Key"
KEY_GUIDE_NAMES = ["Open TMDB API Settings", "Test key", "The Movie Database"]
# The crop sheet for the 1920 x 1080 picture chosen for the poster: its lines of
# text (read as text), then its controls.
CHOOSE_POSTER = "Choose Poster\u2026"
CROP_SHEET = "Crop Poster"
CROP_SHEET_TEXTS = [
    CROP_SHEET,
    "Drag inside the frame to move it, or drag any corner to resize.",
    "720 \u00d7 1080",
    "(2:3 from 1920 \u00d7 1080)",
]
CROP_SHEET_NAMES = CROP_SHEET_TEXTS + ["2:3", "Crop area", "Cancel", "Crop"]
# The poster slot's size line once the crop is the poster.
CROPPED_POSTER = "720 \u00d7 1080 \u00b7 " + os.path.basename(PICTURE)
# The match sheet of the matched file: its title and file name, its controls, and
# the film its search finds.
CHANGE_MATCH = "Change Match\u2026"
MATCH_SHEET = "Choose Match"
MATCH_SHEET_NAMES = [MATCH_SHEET, MATCHED, "Film", "TV Episode", "Title, TMDB/IMDb/TVDB ID, or web address", "Year",
                     "Search", "TMDB", "Cancel", "Use This Match"]
MATCH_FOUND = "The Matrix"
# What a found film may be announced as: something a screen reader can pick.
PICKABLE_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.RADIO_BUTTON, Atspi.Role.CHECK_BOX,
                  Atspi.Role.LIST_ITEM}
# The artwork picker for the matched file's poster.
CHOOSE_FROM_TMDB = "Choose Poster from TMDB"
PICKER = "Choose Artwork"
PICKER_NAMES = ["Poster", "Backdrop", "Artwork candidates", "Drop an image", "Choose File\u2026", "TMDB", "Cancel",
                "Use Selected Image"]
# The menus and groups only a kind shows, by the names a screen reader gives them.
KIND_NAMES = {"TV Episode": ["Series cast", "Episode guest cast"], "Extra": ["Category"]}
# The release-date calendar, a popup window of its own opened by its button: its
# controls, and its days, each a button named by its full date ("Friday, 1
# January 2016" in the program's locale; the grid always shows 42).
CALENDAR_OPENER = "Choose the release date"
CALENDAR = "Release date calendar"
CALENDAR_BUTTONS = ["Previous month", "Next month", "Clear", "Year Only", "Set Date"]
CALENDAR_DAYS = 42
FULL_DATE = re.compile(r"^\S.*, .*\b\d{4}$")
# The two save modes, one choice of which exactly one is checked.
SAVE_MODES = ["Update file in place", "Save as a new copy beside the original"]
# The inspector's menu of the same choice, and its entries.
SAVE_MODE_MENU = "Save mode"
SAVE_MODE_CHOICES = ["Update file in place", "Save as a new copy"]
# The roles a window itself may have; "filler" is what a bare widget gets.
WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.WINDOW}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, file=sys.stderr, flush=True)
    return condition


def pump():
    """Lets the AT-SPI client read the events waiting for it."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(probe, timeout=PATIENCE):
    """Polls probe until it gives something true; gives that, or None on time-out."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        try:
            found = probe()
        except GLib.GError:
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            return None
        if not program_running():
            raise SystemExit("accessibility-walk: the program has ended")
        time.sleep(0.05)


def program_running():
    try:
        os.kill(PROGRAM_PID, 0)
        return True
    except ProcessLookupError:
        return False


# ---- Events as they arrive ----------------------------------------------------

# A screen reader drops the shown and name events of all but the focused object
# while about a hundred events wait for it: a save must never send that many at
# once. Any 100 ms of a one-file save holds at most this many events.
BURST_SPAN = 0.1
BURST_BOUND = 50


class EventRecorder:
    """accessibility-events.py, which stamps each event of the program as it
    arrives: this walk reads events only as often as it polls."""

    def __init__(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "accessibility-events.py")
        self.process = subprocess.Popen([sys.executable, script], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        if self.process.stdout.readline().strip() != "ready":
            raise SystemExit("accessibility-walk: the event recorder did not start")

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise SystemExit("accessibility-walk: the event recorder has ended")
        return json.loads(answer)

    def mark(self):
        """Where the events so far end, once every event the program sent before
        now is among them."""
        return self.ask("mark")

    def events(self, start, end):
        return self.ask("events %d %d" % (start, end))


recorder = None


def busiest(events, around=None):
    """The most events that arrived within any BURST_SPAN (or, given a time,
    within BURST_SPAN either side of it) and the types most of them were."""
    times = [event[0] for event in events]
    if around is not None:
        chosen = [event for event in events if abs(event[0] - around) <= BURST_SPAN]
        return len(chosen), collections.Counter(event[1] for event in chosen).most_common(3)
    most, first = 0, 0
    start = 0
    for end, arrived in enumerate(times):
        while arrived - times[start] > BURST_SPAN:
            start += 1
        if end - start + 1 > most:
            most, first = end - start + 1, start
    burst = events[first:first + most]
    return most, collections.Counter(event[1] for event in burst).most_common(3)


# A screen reader queues each event it does not pass over as it arrives, and
# while about a hundred wait it drops what comes, a notice too: showing another
# file must send far fewer than that.
MOVE_BOUND = 50
# The roles whose showing or hiding a screen reader (Orca 43) does not pass over
# (a panel only as it shows with a name), and those whose name changes it does.
SHOWING_HEARD = ("notification", "notification again", "alert", "animation", "info bar", "menu", "dialog",
                 "status bar", "tool tip")
NAME_PASSED_OVER = ("canvas", "icon", "label", "list item", "list", "section", "table row", "table cell", "menu",
                    "menu item")


def queued_by_screen_reader(event):
    """Whether a screen reader queues an event rather than passing over it as
    it arrives (as Orca 43 sorts them; moves and parent changes it never asks for)."""
    kind, detail1, role, name = event[1], event[2], event[3] or "", event[4]
    if kind == "object:state-changed:showing":
        return role in SHOWING_HEARD or (role == "panel" and bool(detail1) and bool(name))
    if kind == "object:property-change:accessible-name":
        return role not in NAME_PASSED_OVER
    return not kind.startswith(("object:bounds-changed", "object:property-change:accessible-parent",
                                "object:state-changed:defunct"))


def shown_notices(events):
    return [event[4] for event in events
            if event[1] == "object:state-changed:showing" and event[2] and (event[3] or "").startswith("notification")]


def check_once(where, events):
    """Each stage and notice is shown once: a notification shown again without a
    change of its words between is spoken again. (Its name is read as the event
    arrives, which a fast save's next stage can overtake, so the test asks the
    recorder whether its name changed between.)"""
    again = [event[4] for event in events
             if event[1] == "object:state-changed:showing" and event[2] and event[3] == "notification again"]
    check(not again, "%s showed %d notices again with the same words: %s (notifications in order: %s)" %
          (where, len(again), again, shown_notices(events)))


# ---- The tree ---------------------------------------------------------------


def safe(call, default=None):
    try:
        return call()
    except (GLib.GError, AttributeError, TypeError):
        return default


def name_of(node):
    return safe(node.get_name, "") or ""


def role_of(node):
    return safe(node.get_role, Atspi.Role.INVALID)


def states_of(node):
    states = safe(node.get_state_set)
    return states


def has_state(node, state):
    states = states_of(node)
    return bool(states) and states.contains(state)


def children(node):
    count = safe(node.get_child_count, 0) or 0
    for index in range(count):
        child = safe(lambda: node.get_child_at_index(index))
        if child is not None:
            yield child


def walk(node, depth=0):
    """Every node under node, depth first, skipping what is hidden. What is only
    scrolled out of view stays: a screen reader reaches it all the same."""
    for child in children(node):
        if not has_state(child, Atspi.StateType.VISIBLE):
            continue
        yield child
        if depth < 60:
            yield from walk(child, depth + 1)


def describe(node):
    """A node as a reader of a failure needs it: role, name and where it sits."""
    path = []
    parent = node
    while parent is not None and role_of(parent) != Atspi.Role.APPLICATION and len(path) < 8:
        label = safe(parent.get_accessible_id, "") or name_of(parent)
        path.append("%s%s" % (safe(parent.get_role_name, "?"), (" '%s'" % label) if label else ""))
        parent = safe(parent.get_parent)
    return " < ".join(path)


def application():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if safe(app.get_process_id) == PROGRAM_PID:
            # The program's tree changes under the test: read it afresh every time.
            Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
            return app
    return None


def windows():
    app = application()
    return [] if app is None else [w for w in children(app) if has_state(w, Atspi.StateType.SHOWING)]


def window_named(title):
    for window in windows():
        if name_of(window) == title:
            return window
    return None


def find(root, predicate):
    for node in walk(root):
        if predicate(node):
            return node
    return None


def named(root, name, roles=None):
    return find(root, lambda n: name_of(n) == name and (roles is None or role_of(n) in roles))


def press(node):
    """Runs a control's first action ("Press", "Toggle", …), as a screen reader's activate does."""
    action = safe(node.get_action_iface)
    if action is None or safe(action.get_n_actions, 0) == 0:
        return False
    return bool(safe(lambda: action.do_action(0), False))


# ---- Keys -------------------------------------------------------------------

KEYSYMS = {"Tab": 0xFF09, "Escape": 0xFF1B, "Return": 0xFF0D, "Delete": 0xFFFF, "space": 0x20, "comma": 0x2C,
           "w": 0x77, "p": 0x70, "Up": 0xFF52, "Down": 0xFF54}
CONTROL_MASK = 1 << 2
SHIFT_MASK = 1 << 0


def key(name, modifiers=0):
    """A key press synthesised by the accessibility registry, with modifiers held."""
    if modifiers:
        Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.LOCKMODIFIERS)
    try:
        Atspi.generate_keyboard_event(KEYSYMS[name], None, Atspi.KeySynthType.SYM)
    finally:
        if modifiers:
            Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
    pump()


# The control that last said it took focus, as a screen reader follows it, and
# the name and role of each control that took it, in turn.
focused = {"node": None}
focus_history = []


def note_focus(event):
    if event.detail1:
        focused["node"] = event.source
        focus_history.append((name_of(event.source), safe(event.source.get_role_name, "?")))


def follow_focus():
    listener = Atspi.EventListener.new(note_focus)
    listener.register("object:state-changed:focused")
    return listener


# What a screen reader is told besides focus, in order: the notifications that
# became shown (each one is spoken), and the controls' name changes, each with
# the name read as it came.
spoken_notices = []
name_changes = []
value_changes = []
# The texts told as inserted, each with its control and the text the event
# carried; and the windows told as activated or deactivated, each as (event
# type, the window's name, detail1), as Orca follows the active window.
text_insertions = []
window_changes = []


def note_shown(event):
    if event.detail1 and role_of(event.source) == Atspi.Role.NOTIFICATION:
        spoken_notices.append(name_of(event.source))


def note_name_change(event):
    name_changes.append((event.source, role_of(event.source), name_of(event.source)))


def note_value_change(event):
    value_changes.append(role_of(event.source))


def note_text_insertion(event):
    text_insertions.append((event.source, event.any_data if isinstance(event.any_data, str) else None))


def note_window_change(event):
    if role_of(event.source) in WINDOW_ROLES:
        window_changes.append((event.type, name_of(event.source), event.detail1))


def follow_announcements():
    listeners = []
    for callback, kind in ((note_shown, "object:state-changed:showing"),
                           (note_name_change, "object:property-change:accessible-name"),
                           (note_value_change, "object:property-change:accessible-value"),
                           (note_text_insertion, "object:text-changed:insert"),
                           (note_window_change, "window:activate"),
                           (note_window_change, "window:deactivate"),
                           (note_window_change, "object:state-changed:active")):
        listener = Atspi.EventListener.new(callback)
        listener.register(kind)
        listeners.append(listener)
    return listeners


# The controls whose name a screen reader is told of again and again while it
# stays the same (pictures and texts change as they go; the rest should not).
CONTROL_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.RADIO_BUTTON, Atspi.Role.CHECK_BOX,
                 Atspi.Role.COMBO_BOX, Atspi.Role.PAGE_TAB}


def unchanged_names(changes):
    """The name changes that repeat the name the same control had at its last one."""
    last = {}
    repeats = []
    for source, role, name in changes:
        if role not in CONTROL_ROLES:
            continue
        key = hash(source)
        if last.get(key) == name:
            repeats.append(name)
        last[key] = name
    return repeats


def window_of(node):
    """The window a node sits in: its ancestor just below the application."""
    while node is not None:
        parent = safe(node.get_parent)
        if parent is None or role_of(parent) == Atspi.Role.APPLICATION:
            return node
        node = parent
    return None


def has_keyboard(window):
    """Whether key presses reach the window: it is the active one, or the control
    with focus is inside it (with no window manager on the display a window may
    take focus without ever being told it is active)."""
    if has_state(window, Atspi.StateType.ACTIVE):
        return True
    node = focused["node"]
    return node is not None and has_state(node, Atspi.StateType.FOCUSED) and window_of(node) == window


def focus_window(window):
    """Gives a window the keyboard, as a person does by clicking into it: on a
    piece of text, where a click changes nothing else (with no window manager on
    the display, a click is what activates a window)."""
    if window is None or has_keyboard(window):
        return
    spot = find(window, lambda n: role_of(n) in (Atspi.Role.LABEL, Atspi.Role.STATIC))
    # A click that comes before the window is in place is lost: click again until
    # the window has the keyboard, for as long as any other wait.
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        extents = safe(lambda: (spot or window).get_extents(Atspi.CoordType.SCREEN))
        if extents is None:
            return
        if spot is None:
            x, y = extents.x + 2, extents.y + extents.height - 2
        else:
            x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        safe(lambda: Atspi.generate_mouse_event(x, y, "b1c"))
        if wait_for(lambda: has_keyboard(window), timeout=1.5):
            return


# ---- Checks of a whole window -------------------------------------------------


def snapshot(root):
    """Every shown node under root with its name, role and states, each read once:
    over the bus every read is a round trip."""
    nodes = []

    def visit(node, depth):
        for child in children(node):
            states = states_of(child)
            if not (states and states.contains(Atspi.StateType.VISIBLE)):
                continue
            nodes.append((child, name_of(child), role_of(child), states))
            if depth < 60:
                visit(child, depth + 1)
    visit(root, 0)
    return nodes


def check_names(where, nodes):
    """No focusable control on screen is without a name."""
    for node, name, _, states in nodes:
        if states.contains(Atspi.StateType.FOCUSABLE) and not name.strip():
            check(False, "%s: a focusable control without a name: %s" % (where, describe(node)))


def check_present(where, nodes, expected):
    """Each expected name is a control's name, which a screen reader announces
    it by (a menu too: its choice is its value)."""
    present = set()
    for _, name, _, _ in nodes:
        present.add(name)
    for name in expected:
        check(name in present, "%s: no control named \"%s\"" % (where, name))


def check_no_bare_fillers(where, nodes):
    """No part is read as bare filler (the role of a plain widget) unless it only
    lays out parts of its own: a filler with a name, or with nothing in it (it
    paints something: a text, a symbol, a line), tells a screen reader nothing."""
    for node, name, role, _ in nodes:
        if role == Atspi.Role.FILLER and (name.strip() or not safe(node.get_child_count, 0)):
            check(False, "%s: a part read as bare filler: %s" % (where, describe(node)))


def check_no_nameless_fillers(where, nodes):
    """No part is read as filler with neither a name nor parts of its own (a
    symbol, a picture, a line, a spacer): all a screen reader can call it is
    "filler". A filler with parts and no name only lays them out."""
    for node, name, role, _ in nodes:
        if role == Atspi.Role.FILLER and not name.strip() and not safe(node.get_child_count, 0):
            check(False, "%s: a part read as filler, without a name: %s" % (where, describe(node)))


def walk_window(where, window, expected, fillers_checked=False):
    check(role_of(window) in WINDOW_ROLES,
          "%s: announced as \"%s\", not as a window or dialog" % (where, safe(window.get_role_name, "?")))
    nodes = snapshot(window)
    check_names(where, nodes)
    check_present(where, nodes, expected)
    if fillers_checked:
        check_no_bare_fillers(where, nodes)
    check_window_texts(where, nodes)
    return nodes


# ---- The file list ------------------------------------------------------------


def file_rows(window):
    """The rows of the list "Files to save" for the sample files, by file name
    (a saved file has a row of its own in the list "Saved" too)."""
    rows = {}
    queue = named(window, "Files to save", {Atspi.Role.LIST})

    def queued(node, depth=0):
        for child in children(node):
            if not has_state(child, Atspi.StateType.VISIBLE):
                continue
            if role_of(child) == Atspi.Role.LIST and name_of(child) == "Saved":
                continue
            yield child
            if depth < 60:
                yield from queued(child, depth + 1)
    for node in queued(queue if queue is not None else window):
        if role_of(node) in (Atspi.Role.LIST_ITEM, Atspi.Role.TABLE_CELL, Atspi.Role.TREE_ITEM):
            for file_name in FILE_NAMES:
                if file_name in name_of(node):
                    rows.setdefault(file_name, node)
    return rows


def select_row(row):
    """Selects a row through its list's selection interface, as a screen reader does."""
    if row is None:
        return False
    parent = safe(row.get_parent)
    selection = safe(parent.get_selection_iface) if parent is not None else None
    index = safe(row.get_index_in_parent)
    if selection is not None and index is not None and safe(lambda: selection.select_child(index), False):
        return True
    return press(row)


def mkv_title(path):
    answer = subprocess.run(["mkvmerge", "-J", path], capture_output=True, text=True, check=False)
    if answer.returncode not in (0, 1):
        return None
    return json.loads(answer.stdout).get("container", {}).get("properties", {}).get("title")


TEXT_BOUNDARIES = (Atspi.TextBoundaryType.CHAR, Atspi.TextBoundaryType.WORD_START, Atspi.TextBoundaryType.WORD_END,
                   Atspi.TextBoundaryType.SENTENCE_START, Atspi.TextBoundaryType.SENTENCE_END,
                   Atspi.TextBoundaryType.LINE_START, Atspi.TextBoundaryType.LINE_END)
# AT-SPI's newer piece query, by granularity. Qt 6.4's bridge does not offer it
# and says so at once with an error: then only the time it takes is checked.
TEXT_GRANULARITIES = (Atspi.TextGranularity.CHAR, Atspi.TextGranularity.WORD, Atspi.TextGranularity.SENTENCE,
                      Atspi.TextGranularity.LINE, Atspi.TextGranularity.PARAGRAPH)
# A text query answers within this or counts as never answered: a screen reader
# gives up sooner, and one that never returns has frozen the window. libatspi
# waits no longer while texts are asked, so that a frozen program ends the walk
# with a failure rather than hanging it, and its own time-out and start-up grace
# (its defaults, which the rest of the walk keeps) are put back after. Every
# offset of every text is asked: the windows' texts are short, and all of them
# take the walk under ten seconds.
TEXT_ANSWER_MS = 1000
ATSPI_TIMEOUT_MS, ATSPI_STARTUP_MS = 800, 15000


class TextFroze(Exception):
    """A text query that no answer came to in time."""


class TextAnswersInTime:
    """While in it, libatspi waits TEXT_ANSWER_MS for an answer; a query never
    answered (TextFroze) is a failure that ends the walk, since the program it
    froze answers nothing more."""

    def __enter__(self):
        Atspi.set_timeout(TEXT_ANSWER_MS, -1)

    def __exit__(self, kind, error, trace):
        Atspi.set_timeout(ATSPI_TIMEOUT_MS, ATSPI_STARTUP_MS)
        if isinstance(error, TextFroze):
            check(False, str(error))
            raise SystemExit("accessibility-walk: the program stopped answering; %d checks failed" % len(failures))
        return False


def answer_in_time(where, what, call):
    """The answer to one text query, or the GLib.GError the program answered
    with; raises TextFroze when none came within TEXT_ANSWER_MS."""
    started = time.monotonic()
    try:
        answer = call()
    except GLib.GError as error:
        answer = error
    took = time.monotonic() - started
    if took * 1000 >= TEXT_ANSWER_MS:
        raise TextFroze("%s did not answer %s within %d ms (%s after %.1f s)" %
                        (where, what, TEXT_ANSWER_MS, answer if isinstance(answer, GLib.GError) else "answered",
                         took))
    return answer


def shown(answer):
    """A text range or an attribute run as a failure names it."""
    if isinstance(answer, GLib.GError):
        return str(answer)
    if isinstance(answer, tuple):
        return "(%d, %d)" % answer[1:]
    return "%r (%d, %d)" % (answer.content, answer.start_offset, answer.end_offset)


def check_text_answers(where, node):
    """Every piece query of the node's text, at every offset from -1 to one
    past its end, answers in time with nothing or a piece of the text in its
    range (offsets count UTF-16 code units, as Qt does); the piece at an offset
    within the text holds that offset, and the word at the end of a text ends
    there. Each attribute run holds its offset too: Orca reads a line as the
    runs it finds there, joined. Tells whether the node has a text."""
    text = safe(node.get_text_iface)
    if text is None:
        return False
    label = "%s: %s" % (where, describe(node))
    whole = safe(lambda: text.get_text(0, -1))
    length = safe(text.get_character_count)
    units = (whole or "").encode("utf-16-le")
    if not check(whole is not None and len(units) == 2 * (length or 0),
                 "%s reads %r as its text, of %s characters" % (label, whole, length)):
        return True
    wrong = []

    def sane(answer, offset, holds):
        if isinstance(answer, GLib.GError):
            return False
        content = answer.content or ""
        start, end = answer.start_offset, answer.end_offset
        if not content:
            return not holds and (start == end or (start, end) == (-1, -1))
        return 0 <= start < end <= length and units[2 * start:2 * end].decode("utf-16-le") == content and \
            (not holds or start <= offset < end)

    for offset in range(-1, length + 2):
        inside = 0 <= offset < length
        for boundary in TEXT_BOUNDARIES:
            for side, ask in (("before", text.get_text_before_offset), ("at", text.get_text_at_offset),
                              ("after", text.get_text_after_offset)):
                what = "the piece %s %d by %s" % (side, offset, boundary.value_nick)
                answer = answer_in_time(label, what, lambda: ask(offset, boundary))
                if not sane(answer, offset, side == "at" and inside):
                    wrong.append("%s: %s" % (what, shown(answer)))
        for granularity in TEXT_GRANULARITIES:
            what = "the string at %d by %s" % (offset, granularity.value_nick)
            answer = answer_in_time(label, what, lambda: text.get_string_at_offset(offset, granularity))
            if not isinstance(answer, GLib.GError) and not sane(answer, offset, False):
                wrong.append("%s: %s" % (what, shown(answer)))
        if inside:
            run = answer_in_time(label, "the attribute run at %d" % offset,
                                 lambda: text.get_attribute_run(offset, False))
            if isinstance(run, GLib.GError) or not run[1] <= offset < run[2] <= length:
                wrong.append("the attribute run at %d: %s" % (offset, shown(run)))
    for offset in ((length, -1) if length > 0 else ()):
        word = answer_in_time(label, "the word at %d" % offset,
                              lambda: text.get_text_at_offset(offset, Atspi.TextBoundaryType.WORD_START))
        if isinstance(word, GLib.GError) or not word.content or word.end_offset != length:
            wrong.append("the word at %d, the end: %s" % (offset, shown(word)))
    check(not wrong, "%s, its text %r, answers %d queries wrong: %s" % (label, whole, len(wrong), "; ".join(wrong[:6])))
    return True


def check_window_texts(where, nodes):
    """check_text_answers for every text of a window: fields, menus, chapter
    rows and any other part that has one."""
    with TextAnswersInTime():
        for node, _, _, _ in nodes:
            check_text_answers(where, node)


def line_read_on_focus(text):
    """The line a text's caret is on, and what Orca 43 speaks of it as the text
    takes focus: it asks for the line at the caret (at the last character when
    the caret is at the end), splits the line by language into attribute runs,
    each asked at the offset the one before ended (or one on, if it ended where
    it was asked), and speaks the line from where the first run starts to where
    the last ends. Qt 6.4's line edit answers every run as empty at the offset
    asked, so that the last ends one short of the line: "Huge" was read "Hug"."""
    length = text.get_character_count()
    if length == 0:
        return "", ""
    caret = max(0, text.get_caret_offset())
    asked = caret - 1 if caret >= length else caret
    if length == 1:
        line, start = text.get_text(asked, asked + 1), asked
    else:
        piece = text.get_text_at_offset(asked, Atspi.TextBoundaryType.LINE_START)
        line, start = piece.content or "", piece.start_offset
    line = line.rstrip("\n").rstrip("\r")
    end = start + len(line)
    runs = []
    offset = start
    while offset < end:
        _, run_start, run_end = text.get_attribute_run(offset, False)
        runs.append((max(run_start, offset), run_end))
        offset = max(run_end, offset + 1)
    # No run names a language, so Orca joins them into one.
    if not runs or runs[0][0] >= end or runs[-1][1] <= start:
        return line, ""
    return line, text.get_text(max(start, runs[0][0]), min(end, runs[-1][1]))


def check_text_queries(where, node, last_word):
    """The line at the caret is read whole as the text takes focus
    (line_read_on_focus), and every piece a screen reader asks of the text is
    answered (check_text_answers): Qt 6.4's own answer to a word at the end of a
    text never came, and the window froze. At the end, the word is the text's last."""
    text = safe(node.get_text_iface)
    if not check(text is not None, "%s has no text interface" % where):
        return
    with TextAnswersInTime():
        whole = safe(lambda: text.get_text(0, -1))
        length = safe(text.get_character_count, 0)
        line, read = safe(lambda: line_read_on_focus(text), (None, None))
        check(read == line == whole, "%s (caret at %s of %d, %s selected) is read on focus as %r, not as its line %r" %
              (where, safe(text.get_caret_offset), length, safe(text.get_n_selections), read, line))
        check_text_answers(where, node)
        word = answer_in_time(where, "the word at %d" % length,
                              lambda: text.get_text_at_offset(length, Atspi.TextBoundaryType.WORD_START))
        check(not isinstance(word, GLib.GError) and (word.content, word.end_offset) == (last_word, length),
              "%s reads %s as the word at its end, not %r" % (where, shown(word), last_word))


def edit_and_save(main):
    rows = file_rows(main)
    if not check(EDITED in rows, "the file list has no row for \"%s\"" % EDITED):
        return
    # The list may still be redoing its rows as the files finish reading: ask afresh until one takes it.
    check(select_row(rows[EDITED]) or wait_for(lambda: select_row(file_rows(main).get(EDITED))),
          "the row of \"%s\" could not be selected" % EDITED)
    field = wait_for(lambda: named(main, "Title", {Atspi.Role.TEXT, Atspi.Role.ENTRY}))
    if not check(field is not None, "the inspector shows no text field named \"Title\""):
        return
    editable = safe(field.get_editable_text_iface)
    if not check(editable is not None, "the title field has no editable-text interface"):
        return
    focus_window(main)
    safe(lambda: field.get_component_iface().grab_focus())
    check(safe(lambda: editable.set_text_contents(NEW_TITLE), False), "setting the title's text was refused")
    check_text_queries("the title field", field, NEW_TITLE.split()[-1])
    # A voice control tool moves on as a typist does.
    key("Tab")
    save = wait_for(lambda: named(main, "Save This File", {Atspi.Role.PUSH_BUTTON}))
    if not check(save is not None, "the inspector has no \"Save This File\" button"):
        return
    wait_for(lambda: has_state(save, Atspi.StateType.ENABLED))
    video = os.path.join(VIDEOS, EDITED)
    written_before = os.stat(video).st_mtime_ns
    pump()
    names_before = len(name_changes)
    values_before = len(value_changes)
    start = recorder.mark()
    check(press(save), "\"Save This File\" has no action that runs")

    # Saved once the file changed and has kept still for a moment.
    def saved():
        if mkv_title(video) == NEW_TITLE:
            return True
        stat = os.stat(video)
        return stat.st_mtime_ns != written_before and time.time() - stat.st_mtime > 3
    wait_for(saved)
    title = mkv_title(video)
    check(title == NEW_TITLE,
          "the title set through the editable-text interface was not written: mkvmerge reads %r" % title)
    # The outcome is spoken as it appears: a notification shown with its text.
    outcome = wait_for(lambda: [n for n in spoken_notices if n.startswith("Saved and verified in ")])
    check(outcome is not None, "the save's outcome was never shown as a notification (notifications: %s)" %
          spoken_notices)
    list_counts(main)
    pump()
    repeated = unchanged_names(name_changes[names_before:])
    check(not repeated, "during the save %d name changes of controls repeated an unchanged name: %s" %
          (len(repeated), repeated))
    # The progress bar tells each whole percent at most: 101 values from 0 to 100.
    bars = sum(1 for role in value_changes[values_before:] if role == Atspi.Role.PROGRESS_BAR)
    check(bars <= 101, "during the save a progress bar told %d values" % bars)
    save_events(recorder.events(start, recorder.mark()))


def save_events(events):
    """A save sends few events at a time, and its outcome arrives apart from any burst."""
    most, kinds = busiest(events)
    print("accessibility-walk: the save sent %d events, at most %d within %d ms (%s)" %
          (len(events), most, BURST_SPAN * 1000, kinds), file=sys.stderr, flush=True)
    check(most <= BURST_BOUND, "a save sent %d events within %d ms, over %d: a screen reader drops what it is "
          "told then (most of them: %s)" % (most, BURST_SPAN * 1000, BURST_BOUND, kinds))
    outcome = [event for event in events if event[1] == "object:state-changed:showing" and event[2] and
               (event[3] or "").startswith("notification") and (event[4] or "").startswith("Saved and verified in ")]
    if check(outcome, "the save's outcome never arrived as a shown notification (notifications: %s)" %
             shown_notices(events)):
        near, kinds = busiest(events, around=outcome[0][0])
        check(near <= BURST_BOUND, "the save's outcome arrived among %d events within %d ms of it, over %d "
              "(most of them: %s)" % (near, BURST_SPAN * 1000, BURST_BOUND, kinds))
    check_once("the save", events)
    check_said_once("the save", events)


# A screen reader reads a shown notice's name when it gets to the event, which
# can be a second or more later: a notice renamed by then is read with its new
# words, the old ones never said and the new ones said twice.
READ_LATE = 1.0
COUNTS = re.compile(r"\d+ of \d+")


def check_said_once(where, events, stages=True):
    """Every notice shown keeps its name while a screen reader gets to it, and
    says words that no other notice said; a save's stages say no counts."""
    shown = [event for event in events if event[1] == "object:state-changed:showing" and event[2] and
             (event[3] or "").startswith("notification")]
    for event in shown:
        renamed = [later for later in events if later[5] == event[5] and
                   later[1] == "object:property-change:accessible-name" and 0 <= later[0] - event[0] <= READ_LATE]
        check(not renamed, "%s: the notice \"%s\" was renamed %d times within %.1f s of being shown: a screen "
              "reader that gets to it then says the new words" % (where, event[4], len(renamed), READ_LATE))
    said = [event[4] for event in shown]
    repeated = sorted({words for words in said if said.count(words) > 1})
    check(not repeated, "%s: notices said the same words more than once: %s (in order: %s)" % (where, repeated, said))
    counted = [words for words in said if stages and COUNTS.search(words or "")]
    check(not counted, "%s: notices said their counts: %s" % (where, counted))


def batch_save(main):
    """Saving every ready file: the batch's start and its outcome are each said
    once, by notices shown with their words."""
    save = wait_for(lambda: find(main, lambda node: role_of(node) == Atspi.Role.PUSH_BUTTON and
                                 re.fullmatch(r"Save \d+ Files", name_of(node)) and
                                 has_state(node, Atspi.StateType.ENABLED)))
    if not check(save is not None, "the tool bar has no enabled \"Save N Files\" button"):
        return
    count = int(name_of(save).split()[1])
    start = recorder.mark()
    check(press(save), "\"%s\" has no action that runs" % name_of(save))
    outcome = "Saved %d files" % count
    check(wait_for(lambda: outcome in spoken_notices) is not None,
          "the batch's outcome \"%s\" was never shown as a notification (notifications: %s)" %
          (outcome, spoken_notices))
    events = recorder.events(start, recorder.mark())
    said = shown_notices(events)
    for words in ("Saving %d files" % count, outcome):
        check(said.count(words) == 1, "the batch said \"%s\" %d times (notifications in order: %s)" %
              (words, said.count(words), said))
    check_said_once("the batch", events, stages=False)


def list_counts(main):
    """With a file saved, the list named "Files to save" holds as items (what a
    screen reader counts: "list with 3 items") the files to save alone, and the
    saved file is an item of a list of its own, named "Saved"."""
    def items(node):
        return [child for child in children(node) if role_of(child) == Atspi.Role.LIST_ITEM]

    def counted():
        file_list = named(main, "Files to save", {Atspi.Role.LIST})
        saved = named(main, "Saved", {Atspi.Role.LIST})
        return file_list is not None and saved is not None and len(items(file_list)) == len(FILE_NAMES) and \
            len(items(saved)) == 1
    if wait_for(counted) is None:
        file_list = named(main, "Files to save", {Atspi.Role.LIST})
        saved = named(main, "Saved", {Atspi.Role.LIST})
        check(False, "once a file is saved, the list \"Files to save\" counts %s items, not its %d files, and the "
              "saved files are %s" % (len(items(file_list)) if file_list is not None else "no",
                                      len(FILE_NAMES), "a list of %d items" % len(items(saved))
                                      if saved is not None else "no list named \"Saved\""))


# Controls only an episode shows, one of each part the inspector makes ahead for
# it (the details card's series fields and identifiers, the series card, the
# artwork card's rows), while a film is shown: hidden until an episode is shown.
EPISODE_PARTS = ("Series title", "Series TMDB ID", "Series synopsis", "Choose Episode Still\u2026")


def holds_all(root, names):
    """Whether root holds a node of each name, shown or hidden."""
    left = set(names)

    def visit(node, depth):
        for child in children(node):
            left.discard(name_of(child))
            if not left:
                return
            if depth < 60:
                visit(child, depth + 1)
    visit(root, 0)
    return not left


def quiet(seconds=0.5):
    """Whether the program sent no event for a while."""
    start = recorder.mark()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        time.sleep(0.05)
    return not recorder.events(start, recorder.mark())


# A screen reader takes in some hundred events a second while it speaks: the
# parts made ahead come no faster than this many within any half second.
AHEAD_SPAN = 0.5
AHEAD_BOUND = 40


def made_ahead_quietly(main):
    """Once it shows its first file, until it has made ahead what only an
    episode shows, the program never sends a screen reader more events to queue
    at once than it takes in: it dropped what it was told then, a notice too."""
    check(wait_for(lambda: named(main, "Title", {Atspi.Role.TEXT, Atspi.Role.ENTRY})) is not None,
          "the inspector never showed a file's \"Title\"")
    shown = recorder.mark()
    check(wait_for(lambda: holds_all(main, EPISODE_PARTS)) is not None,
          "the inspector never made ahead what only an episode shows (%s)" % ", ".join(EPISODE_PARTS))
    queued = [event for event in recorder.events(shown, recorder.mark()) if queued_by_screen_reader(event)]
    most, start = 0, 0
    for end in range(len(queued)):
        while queued[end][0] - queued[start][0] > AHEAD_SPAN:
            start += 1
        most = max(most, end - start + 1)
    print("accessibility-walk: making ahead, the program sent %d events a screen reader queues, at most %d "
          "within %.1f s" % (len(queued), most, AHEAD_SPAN), file=sys.stderr, flush=True)
    check(most <= AHEAD_BOUND, "making ahead, the program sent %d events a screen reader queues within %.1f s, "
          "over %d: it drops what it is told then" % (most, AHEAD_SPAN, AHEAD_BOUND))


def move_between_kinds(main):
    """Moving in the file list from a film to an episode and back sends few
    events that a screen reader queues, the first move to an episode too: once
    the program has settled on a film, the parts only an episode shows are made
    already, hidden."""
    def show(file_name, part):
        row = file_rows(main).get(file_name)
        if not check(select_row(row) or wait_for(lambda: select_row(file_rows(main).get(file_name))),
                     "the row of \"%s\" could not be selected" % file_name):
            return False
        # Its header names it, and its artwork card (applied on a later turn) shows its kind's slots.
        return check(wait_for(lambda: named(main, file_name, {Atspi.Role.LABEL, Atspi.Role.STATIC}) and
                              has_state(named(main, part, {Atspi.Role.PUSH_BUTTON}), Atspi.StateType.SHOWING))
                     is not None, "the inspector never showed \"%s\" with \"%s\"" % (file_name, part))
    film, episode = (EDITED, "Choose Poster\u2026"), (EPISODE, "Choose Episode Still\u2026")
    if not show(*film):
        return
    check(wait_for(lambda: holds_all(main, EPISODE_PARTS)) is not None,
          "with a film shown, the inspector never made ahead what only an episode shows (%s)" %
          ", ".join(EPISODE_PARTS))
    check(wait_for(quiet) is not None, "with a film shown, the program never stopped sending events")
    for shown, where in ((episode, "a film to an episode, shown first"), (film, "an episode to a film"),
                         (episode, "a film to an episode")):
        start = recorder.mark()
        if not show(*shown):
            return
        events = recorder.events(start, recorder.mark())
        queued = [event for event in events if queued_by_screen_reader(event)]
        kinds = collections.Counter(event[1] for event in queued).most_common(4)
        print("accessibility-walk: moving from %s sent %d events, %d of them queued by a screen reader (%s)" %
              (where, len(events), len(queued), kinds), file=sys.stderr, flush=True)
        check(len(queued) <= MOVE_BOUND, "moving from %s sent %d events a screen reader queues, over %d: it drops "
              "what it is told while about a hundred wait (most of them: %s)" % (where, len(queued), MOVE_BOUND,
                                                                                 kinds))


def first_focus():
    """Started with files, the program puts the keyboard on the file list (on Add
    MKV Files until the files are in it), never first on a control that discards
    work. Told by the focus events, not by states: with no window manager on the
    display the window need not keep the keyboard, and a row that took it may
    since have been made again as the files were read (it is then nameless)."""
    def on_list(name):
        # By name alone: a row made again may no longer tell its role by the time it is asked.
        return name == "Files to save" or name in FILE_NAMES
    landed = wait_for(lambda: any(on_list(name) for name, _ in focus_history))
    described = "; ".join("%s %r" % (role, name) for name, role in focus_history)
    check(landed is not None, "at start the keyboard never reached the file list (controls focused: %s)" % described)
    elsewhere = [name for name, _ in focus_history if name and not on_list(name) and name != ADD_FILES]
    check(not elsewhere, "at start the keyboard went to %s, not to the file list (controls focused: %s)" %
          (", ".join("\"%s\"" % name for name in elsewhere), described))


def focused_nodes(window):
    return [node for node, _, _, states in snapshot(window) if states.contains(Atspi.StateType.FOCUSED)]


def rename_chapter(main):
    """A chapter through the bus: read as its name field, renamed through its
    editable text and read back, focused only while the keyboard is on it (and
    then the one focused object), and pressed to open its name for typing."""
    if not check(select_row(file_rows(main).get(CHAPTERED)) or
                 wait_for(lambda: select_row(file_rows(main).get(CHAPTERED))),
                 "the row of \"%s\" could not be selected" % CHAPTERED):
        return
    chapters = wait_for(lambda: named(main, "Chapters", {Atspi.Role.LIST}))
    if not check(chapters is not None, "the inspector shows no list named \"Chapters\""):
        return
    chapter = wait_for(lambda: named(chapters, CHAPTER))
    if not check(chapter is not None, "the chapter list has no chapter named \"%s\"" % CHAPTER):
        return
    check(role_of(chapter) in (Atspi.Role.TEXT, Atspi.Role.ENTRY),
          "\"%s\" is announced as \"%s\", not as a text field" % (CHAPTER, safe(chapter.get_role_name, "?")))
    editable = safe(chapter.get_editable_text_iface)
    text = safe(chapter.get_text_iface)
    if not check(editable is not None and text is not None,
                 "\"%s\" has no text and editable-text interface" % CHAPTER):
        return
    check(safe(lambda: editable.set_text_contents(NEW_CHAPTER_NAME), False),
          "renaming \"%s\" through its editable text was refused" % CHAPTER)
    spoken = wait_for(lambda: safe(lambda: text.get_text(0, -1)) == NEW_CHAPTER_NAME)
    check(spoken is not None, "\"%s\" reads %r once renamed to %r" %
          (CHAPTER, safe(lambda: text.get_text(0, -1)), NEW_CHAPTER_NAME))
    check(NEW_CHAPTER_NAME in (safe(chapter.get_description, "") or ""),
          "\"%s\" does not tell its new name in its description" % CHAPTER)

    # Focused with the keyboard on it, and no longer once Tab has moved on.
    check(focus_control(main, chapter), "\"%s\" does not take the keyboard" % CHAPTER)
    key("Tab")
    check(wait_for(lambda: not has_state(chapter, Atspi.StateType.FOCUSED)) is not None,
          "\"%s\" still says it is focused once Tab has moved on" % CHAPTER)
    shown_focused = focused_nodes(main)
    check(len(shown_focused) == 1, "the main window has %d focused objects, not one: %s" %
          (len(shown_focused), "; ".join(describe(node) for node in shown_focused)))

    # Its first action opens the name for typing.
    actions = safe(chapter.get_action_iface)
    names = [safe(lambda: actions.get_action_name(i), "") for i in range(safe(actions.get_n_actions, 0) or 0)] \
        if actions is not None else []
    check("Toggle" not in names, "\"%s\" offers a \"Toggle\" action, which does nothing" % CHAPTER)
    check(press(chapter), "\"%s\" has no action that runs" % CHAPTER)
    check(wait_for(lambda: focused_name() == CHAPTER and role_of(focused["node"]) in (Atspi.Role.TEXT,
                                                                                     Atspi.Role.ENTRY)) is not None,
          "pressing \"%s\" did not put the keyboard in its name field" % CHAPTER)
    key("Escape")


def check_focused_alone(where, window, name):
    """The control named name is the one object of the window that says it is
    focused: not a frame around it, the area its text is drawn in, or the panel
    it sits in."""
    shown_focused = focused_nodes(window)
    check(len(shown_focused) == 1 and name_of(shown_focused[0]) == name,
          "%s: %d objects say they are focused, not \"%s\" alone: %s" %
          (where, len(shown_focused), name, "; ".join(describe(node) for node in shown_focused)))


def synopsis_focus(main):
    """The synopsis with the keyboard on it says so alone."""
    synopsis = wait_for(lambda: named(main, "Synopsis", {Atspi.Role.TEXT, Atspi.Role.ENTRY}))
    if not check(synopsis is not None, "the inspector shows no text field named \"Synopsis\""):
        return
    check(focus_control(main, synopsis), "\"Synopsis\" does not take the keyboard")
    check_focused_alone("Main window", main, "Synopsis")


def release_date_calendar(main):
    """Space on "Choose the release date": the calendar is among the
    application's windows, where a screen reader's object navigation and flat
    review reach it, its arrows and footer named buttons, each day a button
    named by its full date; the day the keyboard reaches says it is focused,
    alone; Escape closes it and gives the keyboard back to the button."""
    opener = named(main, CALENDAR_OPENER, {Atspi.Role.PUSH_BUTTON})
    if not check(opener is not None, "the inspector has no \"%s\" button" % CALENDAR_OPENER):
        return
    check(focus_control(main, opener), "\"%s\" does not take the keyboard" % CALENDAR_OPENER)
    pump()
    told_before = len(window_changes)
    key("space")
    calendar = wait_for(lambda: window_named(CALENDAR))
    if not check(calendar is not None, "Space on \"%s\" opened no window the application lists named \"%s\" "
                 "(its windows: %s; the last control focused: %s)" %
                 (CALENDAR_OPENER, CALENDAR, ", ".join("%s '%s'" % (safe(w.get_role_name, "?"), name_of(w))
                                                       for w in windows()),
                  describe(focused["node"]) if focused["node"] else "none")):
        key("Escape")
        return
    nodes = walk_window("Release date calendar", calendar, CALENDAR_BUTTONS)
    for name in CALENDAR_BUTTONS:
        node = named(calendar, name)
        check(node is None or role_of(node) == Atspi.Role.PUSH_BUTTON,
              "Release date calendar: \"%s\" is announced as \"%s\", not as a button" %
              (name, safe(node.get_role_name, "?") if node is not None else "?"))
    check(named(calendar, "Month", {Atspi.Role.COMBO_BOX}) is not None,
          "Release date calendar: its month menu is not a menu named \"Month\"")
    days = [name for _, name, role, _ in nodes if role == Atspi.Role.PUSH_BUTTON and FULL_DATE.match(name)]
    check(len(days) == CALENDAR_DAYS, "Release date calendar: %d days are buttons named by their full date, not %d "
          "(%s)" % (len(days), CALENDAR_DAYS, ", ".join(days[:3])))
    chosen_day(calendar, nodes, days)

    # It opens on "Set Date"; Shift+Tab goes back past "Year Only" and "Clear" to the last day.
    check(wait_for(lambda: focused_name() == "Set Date") is not None,
          "Release date calendar: \"Set Date\" does not have the keyboard when it opens")
    for _ in range(3):
        key("Tab", SHIFT_MASK)
    day = wait_for(lambda: focused_name() in days and focused["node"])
    if check(day is not None, "Release date calendar: Shift+Tab from \"Set Date\" reached no day (focused: %s)" %
             (describe(focused["node"]) if focused["node"] else "none")):
        check_focused_alone("Release date calendar", calendar, name_of(day))
        check(window_of(day) == calendar, "Release date calendar: the focused day %s is not inside the calendar "
              "the application lists" % describe(day))

    key("Escape")
    check(wait_for(lambda: window_named(CALENDAR) is None) is not None, "Escape did not close the calendar")
    check(wait_for(lambda: has_keyboard(main) and focused_name() == CALENDAR_OPENER) is not None,
          "closing the calendar did not give the keyboard back to \"%s\" (the last control focused: %s)" %
          (CALENDAR_OPENER, describe(focused["node"]) if focused["node"] else "none"))
    return told_before


def calendar_kept_main_inactive(told_before):
    """Opening and closing the calendar told no activation of the main window,
    which a screen reader speaks as the window (Orca moves to "Tessary frame").
    Checked once the main window's walk has made its many calls since."""
    activations = [(kind, detail) for kind, name, detail in window_changes[told_before:]
                   if name == "Tessary" and (kind.startswith("window:activate") or
                                             (kind.startswith("object:state-changed:active") and detail))]
    check(not activations, "opening and closing the calendar told the main window it became active: %s" %
          activations)


def chosen_day(calendar, nodes, days):
    """The chosen day, drawn filled, is the one day that says it is selected, and
    a day pressed through its action takes the selected state from it."""
    chosen = [name for _, name, role, states in nodes
              if role == Atspi.Role.PUSH_BUTTON and name in days and states.contains(Atspi.StateType.SELECTED)]
    if not check(len(chosen) == 1, "Release date calendar: %d days say they are selected, not the chosen one (%s)" %
                 (len(chosen), ", ".join(chosen))):
        return
    # A neighbour, whose date stays in the grid whichever month it shows.
    at = days.index(chosen[0])
    other = days[at + 1] if at + 1 < len(days) else days[at - 1]
    check(press(named(calendar, other, {Atspi.Role.PUSH_BUTTON})), "Release date calendar: \"%s\" has no action "
          "that runs" % other)

    def selected_days():
        return [name for _, name, role, states in snapshot(calendar)
                if role == Atspi.Role.PUSH_BUTTON and FULL_DATE.match(name) and
                states.contains(Atspi.StateType.SELECTED)]
    check(wait_for(lambda: selected_days() == [other]) is not None,
          "Release date calendar: pressing \"%s\" left %s as the selected days" % (other, selected_days()))


def menu_choice(main):
    """A menu read as Orca 43 reads one: named by its label, its choice found
    through its selection or else its text (Qt's bridge offers a menu no
    selection), and a new choice spoken as text inserted that is the text
    selected (Orca passes over a menu's name and selection changes, and speaks
    no description this bridge tells). Down makes the next choice; Up puts it
    back."""
    menu = named(main, SAVE_MODE_MENU, {Atspi.Role.COMBO_BOX})
    if not check(menu is not None, "the inspector has no menu named \"%s\"" % SAVE_MODE_MENU):
        return
    text = safe(menu.get_text_iface)
    if not check(text is not None, "\"%s\" has no text interface, where Orca reads its choice" % SAVE_MODE_MENU):
        return
    check_text_queries("\"%s\"" % SAVE_MODE_MENU, menu, SAVE_MODE_CHOICES[0].split()[-1])

    def reads():
        """The menu's text and its selected text, as Orca reads them."""
        selected = safe(lambda: text.get_selection(0))
        return safe(lambda: text.get_text(0, -1)), \
            safe(lambda: text.get_text(selected.start_offset, selected.end_offset)) if selected else None
    check(reads() == (SAVE_MODE_CHOICES[0], SAVE_MODE_CHOICES[0]),
          "\"%s\" reads %r as its text and selected text, not its choice %r" % (SAVE_MODE_MENU, reads(),
                                                                               SAVE_MODE_CHOICES[0]))
    if not check(focus_control(main, menu), "\"%s\" does not take the keyboard" % SAVE_MODE_MENU):
        return
    for key_name, choice in (("Down", SAVE_MODE_CHOICES[1]), ("Up", SAVE_MODE_CHOICES[0])):
        pump()
        before = len(text_insertions)
        key(key_name)
        told = wait_for(lambda: [said for source, said in text_insertions[before:]
                                 if role_of(source) == Atspi.Role.COMBO_BOX and name_of(source) == SAVE_MODE_MENU])
        check(told == [choice] and reads() == (choice, choice),
              "%s on \"%s\" was told as %s, and it reads %r, not the new choice %r as its text and selected text" %
              (key_name, SAVE_MODE_MENU, "insertions of %r" % told if told else "no insertion", reads(), choice))


def focus_control(main, node):
    """Puts the keyboard on a control, as Tab would, and tells whether it took it."""
    focus_window(main)
    safe(lambda: node.get_component_iface().grab_focus())
    return wait_for(lambda: has_state(node, Atspi.StateType.FOCUSED)) is not None


def focused_name():
    node = focused["node"]
    return name_of(node) if node is not None and has_state(node, Atspi.StateType.FOCUSED) else None


def choose_poster_picture(main):
    """Space on "Choose Poster…", the picture's path put into the open panel's name
    field through the editable-text interface, and "Choose Image": the crop sheet,
    or None."""
    button = named(main, CHOOSE_POSTER, {Atspi.Role.PUSH_BUTTON})
    if not check(button is not None, "the inspector has no \"%s\" button" % CHOOSE_POSTER):
        return None
    check(focus_control(main, button), "\"%s\" does not take the keyboard" % CHOOSE_POSTER)
    key("space")
    panel = wait_for(lambda: next((w for w in windows() if name_of(w) not in ("Tessary", CROP_SHEET)), None))
    if not check(panel is not None, "Space on \"%s\" opened no open panel" % CHOOSE_POSTER):
        return None
    field = wait_for(lambda: named(panel, "File name:", {Atspi.Role.TEXT, Atspi.Role.ENTRY}))
    editable = safe(field.get_editable_text_iface) if field is not None else None
    if not check(editable is not None, "the open panel has no editable \"File name:\" field"):
        return None
    check(safe(lambda: editable.set_text_contents(PICTURE), False), "the open panel refused the picture's path")
    check(press(named(panel, "Choose Image", {Atspi.Role.PUSH_BUTTON})), "the open panel has no \"Choose Image\"")
    sheet = wait_for(lambda: window_named(CROP_SHEET))
    check(sheet is not None, "a 1920 \u00d7 1080 poster did not open the crop sheet \"%s\"" % CROP_SHEET)
    return sheet


def crop_sheet(main):
    """The crop sheet, reached without a network: its texts and controls named,
    Escape leaving the poster as it was and Return cropping it, and the keyboard
    back on "Choose Poster…" each time."""
    sheet = choose_poster_picture(main)
    if sheet is None:
        return
    walk_window("Crop sheet", sheet, CROP_SHEET_NAMES)
    for text in CROP_SHEET_TEXTS:
        node = named(sheet, text)
        check(node is None or role_of(node) in (Atspi.Role.LABEL, Atspi.Role.STATIC),
              "Crop sheet: \"%s\" is announced as \"%s\", not as text" % (text, safe(node.get_role_name, "?")))
    check(wait_for(lambda: focused_name() == "Crop") is not None,
          "Crop sheet: \"Crop\" does not have the keyboard when the sheet opens")
    close_by_keys(CROP_SHEET, "Escape", 0, "Escape")
    check(wait_for(lambda: has_keyboard(main) and focused_name() == CHOOSE_POSTER) is not None,
          "closing the crop sheet did not give the keyboard back to \"%s\"" % CHOOSE_POSTER)
    check(named(main, CROPPED_POSTER) is None, "Escape on the crop sheet set the poster")

    sheet = choose_poster_picture(main)
    if sheet is None:
        return
    focus_window(sheet)
    key("Return")
    check(wait_for(lambda: window_named(CROP_SHEET) is None) is not None,
          "Return did not close the crop sheet")
    check(wait_for(lambda: named(main, CROPPED_POSTER)) is not None,
          "Return on the crop sheet did not set the poster: no \"%s\"" % CROPPED_POSTER)


def remove_file(main):
    name = "Remove " + REMOVED + " from list"
    button = named(main, name)
    if not check(button is not None, "the file list has no control named \"%s\"" % name):
        return
    check(press(button), "\"%s\" has no action that runs" % name)
    check(wait_for(lambda: REMOVED not in file_rows(main)) is not None,
          "\"%s\" did not take the file off the list" % name)


def kinds_without_fillers(main):
    """The main window showing a file as a film, then, chosen through the bus,
    as an episode and as an extra: no part without a name read as filler. Each
    kind is checked once the inspector shows what only that kind has."""
    row = file_rows(main).get(DELETED)
    if not check(select_row(row), "the row of \"%s\" could not be selected" % DELETED):
        return
    # Its inspector made to the last card: its header names it, and the last card is there.
    shown = wait_for(lambda: named(main, DELETED, {Atspi.Role.LABEL, Atspi.Role.STATIC}) and
                     named(main, "Toggle What will be written"))
    if check(shown is not None, "the inspector never showed \"%s\" to its last card" % DELETED):
        check_no_nameless_fillers("Main window, a film", snapshot(main))

    def shown_text(prefix):
        return lambda: find(main, lambda n: role_of(n) in (Atspi.Role.LABEL, Atspi.Role.STATIC) and
                            name_of(n).startswith(prefix))
    kinds = (("TV Episode", "an episode", lambda: named(main, "Episode title", {Atspi.Role.TEXT, Atspi.Role.ENTRY})),
             # The extra's own card, made on a later turn than the change.
             ("Extra", "an extra", shown_text("Recognised as ")))
    for option_name, where, shows in kinds:
        option = named(main, option_name, {Atspi.Role.RADIO_BUTTON})
        if not check(option is not None and press(option), "the kind \"%s\" cannot be chosen" % option_name):
            continue
        if check(wait_for(shows) is not None, "choosing \"%s\" did not show %s's fields" % (option_name, where)):
            nodes = snapshot(main)
            check_no_nameless_fillers("Main window, %s" % where, nodes)
            check_present("Main window, %s" % where, nodes, KIND_NAMES[option_name])
            if option_name == "TV Episode":
                check_cast_rows(nodes)


def check_cast_rows(nodes):
    """An episode's two rows that add a cast member (the series' cast, the
    episode's own) each sit in a group that names whose cast it adds to."""
    for field in ("Actor name", "Character (optional)"):
        groups = [name_of(safe(node.get_parent)) for node, name, role, _ in nodes
                  if name == field and role in (Atspi.Role.TEXT, Atspi.Role.ENTRY)]
        check(len(groups) == 2 and all(groups) and len(set(groups)) == 2,
              "Main window, an episode: the fields \"%s\" sit in groups named %s, not in two named apart" %
              (field, groups))


def delete_file(main):
    """Delete on the file list's selected row takes that file off the list."""
    row = file_rows(main).get(DELETED)
    if not check(select_row(row), "the row of \"%s\" could not be selected" % DELETED):
        return
    # Selecting redoes the rows: the list is asked for afresh.
    file_list = wait_for(lambda: named(main, "Files to save", {Atspi.Role.LIST}))
    if file_list is not None:
        focus_window(main)
        safe(lambda: file_list.get_component_iface().grab_focus())
    # The keyboard on the list is on its current row, which says so (the list then does not).
    check(wait_for(lambda: has_state(file_rows(main).get(DELETED), Atspi.StateType.FOCUSED)) is not None,
          "the file list does not take the keyboard on the row of \"%s\"" % DELETED)
    key("Delete")
    check(wait_for(lambda: DELETED not in file_rows(main)) is not None,
          "Delete did not take the selected \"%s\" off the list" % DELETED)


# ---- Windows opened by keys -----------------------------------------------------


def open_by_keys(main, title, key_name, modifiers):
    focus_window(main)
    key(key_name, modifiers)
    return wait_for(lambda: window_named(title))


def close_by_keys(title, key_name, modifiers, how):
    window = window_named(title)
    focus_window(window)
    key(key_name, modifiers)
    closed = wait_for(lambda: window_named(title) is None)
    check(closed is not None, "%s did not close the %s window" % (how, title))
    if not closed:
        # Closed another way, so that the test goes on from the same place.
        for name in ("Close", "Cancel", "Done"):
            button = named(window, name, {Atspi.Role.PUSH_BUTTON})
            if button is not None:
                press(button)
                break
        wait_for(lambda: window_named(title) is None)


def select_tab(window, tab_name):
    tab = named(window, tab_name, {Atspi.Role.PAGE_TAB})
    if check(tab is not None, "Settings: \"%s\" is not a page tab" % tab_name):
        parent = safe(tab.get_parent)
        selection = safe(parent.get_selection_iface) if parent is not None else None
        index = safe(tab.get_index_in_parent)
        if not (selection and safe(lambda: selection.select_child(index), False)):
            press(tab)
        check(wait_for(lambda: has_state(tab, Atspi.StateType.SELECTED)) is not None,
              "Settings: the tab \"%s\" does not say it is selected once chosen" % tab_name)
        return
    # Still reach the tab's page, whatever the tab is announced as.
    button = named(window, tab_name)
    if button is not None:
        press(button)
        time.sleep(0.5)


def key_guide(settings_window):
    """The key guide sheet, which opens from the Sources tab without a network."""
    opener = named(settings_window, "How to get a free key\u2026")
    if not check(opener is not None, "Settings: no control named \"How to get a free key\u2026\""):
        return
    press(opener)
    sheet = wait_for(lambda: window_named(KEY_GUIDE))
    if not check(sheet is not None, "\"How to get a free key\u2026\" did not open the key guide"):
        return
    walk_window("Key guide", sheet, KEY_GUIDE_NAMES)
    close_by_keys(KEY_GUIDE, "Escape", 0, "Escape")


def check_save_modes(window):
    modes = [named(window, name) for name in SAVE_MODES]
    for name, mode in zip(SAVE_MODES, modes):
        check(mode is not None and role_of(mode) == Atspi.Role.RADIO_BUTTON,
              "Settings: the save mode \"%s\" is not a radio button" % name)
    checked = [m for m in modes if m is not None and has_state(m, Atspi.StateType.CHECKED)]
    check(len(checked) == 1, "Settings: %d save modes say they are checked, not one" % len(checked))


def toggle_settles_quietly(window):
    """A settings toggle switched and switched back: the main window applies the
    change, and no control is told its unchanged name again."""
    toggle = named(window, "Write NFO files", {Atspi.Role.CHECK_BOX, Atspi.Role.TOGGLE_BUTTON})
    if not check(toggle is not None, "Settings: no toggle named \"Write NFO files\""):
        return
    before = len(name_changes)
    for _ in range(2):
        was = has_state(toggle, Atspi.StateType.CHECKED)
        check(press(toggle) and wait_for(lambda: has_state(toggle, Atspi.StateType.CHECKED) != was) is not None,
              "Settings: pressing \"Write NFO files\" did not switch it")
    pump()
    repeated = unchanged_names(name_changes[before:])
    check(not repeated, "a settings toggle repeated %d unchanged names of controls: %s" %
          (len(repeated), sorted(set(repeated))))


def settings(main):
    window = open_by_keys(main, "Settings", "comma", CONTROL_MASK)
    if not check(window is not None, "Ctrl+, did not open the Settings window"):
        return
    for tab_name in SETTINGS_TAB_NAMES:
        select_tab(window, tab_name)
        pump()
        nodes = walk_window("Settings, tab %s" % tab_name, window, SETTINGS_NAMES[tab_name], fillers_checked=True)
        for section in SETTINGS_SECTIONS[tab_name]:
            check(named(window, section, {Atspi.Role.PANEL}) is not None,
                  "Settings, tab %s: no section named \"%s\"" % (tab_name, section))
        if tab_name == "Writing":
            check_save_modes(window)
            toggle_settles_quietly(window)
        if tab_name == "Sources":
            # The menu is named by its title; its choice is the selected entry of its list.
            menu = named(window, LANGUAGE_MENU, {Atspi.Role.COMBO_BOX})
            if check(menu is not None, "Settings: no menu named \"%s\"" % LANGUAGE_MENU):
                entries = next(children(menu), None)
                chosen = [name_of(entry) for entry in (children(entries) if entries is not None else [])
                          if has_state(entry, Atspi.StateType.SELECTED)]
                check(len(chosen) == 1 and chosen[0],
                      "Settings: the menu \"%s\" has no one chosen entry in its list (%s)" % (LANGUAGE_MENU, chosen))

            key_guide(window)
    close_by_keys("Settings", "Escape", 0, "Escape")
    if open_by_keys(main, "Settings", "comma", CONTROL_MASK) is not None:
        close_by_keys("Settings", "w", CONTROL_MASK, "Ctrl+W")


def send_to_plex(main):
    window = open_by_keys(main, "Send to Plex", "p", CONTROL_MASK | SHIFT_MASK)
    if not check(window is not None, "Ctrl+Shift+P did not open the Send to Plex window"):
        return
    walk_window("Send to Plex", window, [], fillers_checked=True)
    check(named(window, "Send to Plex", {Atspi.Role.PANEL}) is not None,
          "Send to Plex: its header is not a section named \"Send to Plex\"")
    close_by_keys("Send to Plex", "Escape", 0, "Escape")
    if open_by_keys(main, "Send to Plex", "p", CONTROL_MASK | SHIFT_MASK) is not None:
        close_by_keys("Send to Plex", "w", CONTROL_MASK, "Ctrl+W")


def menu_item(main, title):
    """An item of the main window's menus, found while its menu is closed (hidden)."""
    def search(node, depth):
        for child in children(node):
            if name_of(child) == title and role_of(child) == Atspi.Role.MENU_ITEM:
                return child
            found = search(child, depth + 1) if depth < 3 else None
            if found is not None:
                return found
        return None
    bar = next((child for child in children(main) if role_of(child) == Atspi.Role.MENU_BAR), None)
    return search(bar, 0) if bar is not None else None


def about(main):
    """About, from the Help menu: its texts and logo read as text and a picture,
    no part as bare filler; Ctrl+W and Escape close it, as they close Settings."""
    for how, key_name, modifiers in (("Ctrl+W", "w", CONTROL_MASK), ("Escape", "Escape", 0)):
        item = menu_item(main, "About Tessary")
        if not check(item is not None, "the Help menu has no \"About Tessary\""):
            return
        press(item)
        window = wait_for(lambda: window_named(ABOUT))
        if not check(window is not None, "\"About Tessary\" opened no window named \"%s\"" % ABOUT):
            return
        if how == "Ctrl+W":
            walk_window("About", window, ABOUT_NAMES, fillers_checked=True)
            focus_window(window)
            close = named(window, "Close", {Atspi.Role.PUSH_BUTTON})
            check(close is not None and wait_for(lambda: has_state(close, Atspi.StateType.FOCUSED)) is not None,
                  "About: \"Close\" does not have the keyboard")
            check_focused_alone("About", window, "Close")
        close_by_keys(ABOUT, key_name, modifiers, how)


def matched_button(main, opener):
    """Selects the matched file; the inspector's button named opener once the
    lookup has matched the file and the button is enabled, or None."""
    row = wait_for(lambda: file_rows(main).get(MATCHED))
    if not check(select_row(row) or wait_for(lambda: select_row(file_rows(main).get(MATCHED))),
                 "the row of \"%s\" could not be selected" % MATCHED):
        return None

    def enabled():
        button = named(main, opener, {Atspi.Role.PUSH_BUTTON})
        return button if button is not None and has_state(button, Atspi.StateType.ENABLED) else None
    button = wait_for(enabled)
    check(button is not None, "\"%s\" shows no enabled \"%s\" once looked up" % (MATCHED, opener))
    return button


def open_sheet(main, opener, title):
    """Space on the matched file's button named opener: the sheet titled title, or None."""
    button = matched_button(main, opener)
    if button is None:
        return None
    check(focus_control(main, button), "\"%s\" does not take the keyboard" % opener)
    key("space")
    sheet = wait_for(lambda: window_named(title))
    check(sheet is not None, "Space on \"%s\" did not open \"%s\"" % (opener, title))
    return sheet


def close_sheet(main, title, opener):
    """Escape closes the sheet and gives the keyboard back to the button that opened it."""
    close_by_keys(title, "Escape", 0, "Escape")
    check(wait_for(lambda: has_keyboard(main) and focused_name() == opener) is not None,
          "closing \"%s\" did not give the keyboard back to \"%s\" (the main window %s the keyboard; "
          "the last control focused: %s)" % (title, opener, "has" if has_keyboard(main) else "has not",
                                             describe(focused["node"]) if focused["node"] else "none"))


def match_sheet(main):
    """The match sheet of the matched file: its controls named, the film its search
    finds listed as a control that says when it is chosen, "Use This Match"
    enabled once a film is chosen, and Escape closing it."""
    sheet = open_sheet(main, CHANGE_MATCH, MATCH_SHEET)
    if sheet is None:
        return
    found = wait_for(lambda: named(sheet, MATCH_FOUND, PICKABLE_ROLES))
    check(found is not None, "Choose Match: the search lists no film named \"%s\"" % MATCH_FOUND)
    walk_window("Choose Match", sheet, MATCH_SHEET_NAMES)
    if found is not None:
        check(press(found), "Choose Match: \"%s\" has no action that runs" % MATCH_FOUND)
        chosen = wait_for(lambda: has_state(found, Atspi.StateType.CHECKED) or
                          has_state(found, Atspi.StateType.SELECTED))
        check(chosen is not None, "Choose Match: the chosen film \"%s\" does not say it is chosen" % MATCH_FOUND)
        use = named(sheet, "Use This Match", {Atspi.Role.PUSH_BUTTON})
        check(use is not None and wait_for(lambda: has_state(use, Atspi.StateType.ENABLED)),
              "Choose Match: \"Use This Match\" is not enabled once a film is chosen")
    close_sheet(main, MATCH_SHEET, CHANGE_MATCH)


def artwork_picker(main):
    """The artwork picker for the matched file's poster: its controls named, the
    TMDB pictures listed, Escape closing it."""
    sheet = open_sheet(main, CHOOSE_FROM_TMDB, PICKER)
    if sheet is None:
        return
    grid = named(sheet, "Artwork candidates")
    check(grid is not None and wait_for(lambda: safe(grid.get_child_count, 0)) is not None,
          "Choose Artwork: no TMDB pictures listed")
    walk_window("Choose Artwork", sheet, PICKER_NAMES)
    close_sheet(main, PICKER, CHOOSE_FROM_TMDB)


PICTURES_HOLD = os.environ.get("TESSARY_PICTURES_HOLD") or None
EDITED_WHILE_SAVED = "Title Typed While Saving"
EDITS_WAIT = "Edits made while it saved wait for the next save"


def save_edited_meanwhile(main):
    """A save whose file is edited while it runs (held at its cast photos, which
    the stand-in for TMDB answers only once the walk lets it): its outcome is
    shown and said as any save's, and the card and the row say that the edit
    waits for the next save."""
    if not check(PICTURES_HOLD is not None, "the walk was given no way to hold TMDB's pictures"):
        return
    field = wait_for(lambda: named(main, "Title", {Atspi.Role.TEXT, Atspi.Role.ENTRY}))
    save = wait_for(lambda: named(main, "Save This File", {Atspi.Role.PUSH_BUTTON}))
    if not check(field is not None and save is not None, "the inspector has no \"Title\" or \"Save This File\""):
        return
    open(PICTURES_HOLD, "w").close()
    try:
        said_before = len(spoken_notices)
        check(press(save), "\"Save This File\" has no action that runs")
        held = wait_for(lambda: "Fetching cast photos" in spoken_notices[said_before:])
        if not check(held is not None, "the save never said it fetches cast photos (notifications: %s)" %
                     spoken_notices[said_before:]):
            return
        editable = safe(field.get_editable_text_iface)
        check(editable is not None and safe(lambda: editable.set_text_contents(EDITED_WHILE_SAVED), False),
              "setting the title's text during the save was refused")
    finally:
        os.remove(PICTURES_HOLD)
    outcome = wait_for(lambda: [node for node in walk(main) if role_of(node) == Atspi.Role.NOTIFICATION and
                                name_of(node).startswith("Saved and verified in ")])
    if not check(outcome, "a save edited meanwhile showed no outcome (notifications: %s)" %
                 spoken_notices[said_before:]):
        return
    description = safe(outcome[0].get_description, "") or ""
    check(EDITS_WAIT in description, "the outcome of a save edited meanwhile says %r, not that the edit waits "
          "for the next save" % description)
    check(any(words.startswith("Saved and verified in ") for words in spoken_notices[said_before:]),
          "the outcome of a save edited meanwhile was never shown as a notification")
    row = file_rows(main).get(MATCHED)
    told = (name_of(row) + " " + (safe(row.get_description, "") or "")) if row is not None else ""
    check(EDITS_WAIT in told, "the row of a file saved while edited reads %r" % told)
    check(safe(lambda: field.get_text_iface().get_text(0, -1)) == EDITED_WHILE_SAVED,
          "the title typed during the save is no longer in its field")


def clear_files(main):
    """"Clear files to save" pressed from the keyboard: the list empties and the
    keyboard moves once, straight to "Add MKV Files…", through no control that
    went away or that was about to."""
    clear = named(main, "Clear files to save")
    if not check(clear is not None, "the file list has no control named \"Clear files to save\""):
        return
    check(focus_control(main, clear), "\"Clear files to save\" does not take the keyboard")
    start = recorder.mark()
    key("space")
    check(wait_for(lambda: focused_name() == ADD_FILES) is not None,
          "\"Clear files to save\" did not leave the keyboard on \"%s\" (the last control focused: %s)" %
          (ADD_FILES, describe(focused["node"]) if focused["node"] else "none"))
    moves = [event[4] for event in recorder.events(start, recorder.mark())
             if event[1] == "object:state-changed:focused" and event[2]]
    check(moves == [ADD_FILES], "\"Clear files to save\" moved the keyboard through %s, not once to \"%s\"" %
          (moves, ADD_FILES))


def wait_for_program():
    """The process id accessibility-test writes once it has started the program."""
    global PROGRAM_PID
    path = os.environ["TESSARY_PROGRAM_PID_FILE"]
    deadline = time.monotonic() + PATIENCE
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise SystemExit("accessibility-walk: the program was never started")
        time.sleep(0.05)
    with open(path) as pid_file:
        PROGRAM_PID = int(pid_file.read())


def main():
    global recorder
    recorder = EventRecorder()
    Atspi.init()
    listener = follow_focus()  # noqa: F841 (kept alive for the whole walk)
    announcements = follow_announcements()  # noqa: F841 (kept alive for the whole walk)
    pump()
    open(os.environ["TESSARY_WALK_READY"], "w").close()
    wait_for_program()
    recorder.ask("pid %d" % PROGRAM_PID)
    main_window = wait_for(lambda: window_named("Tessary"))
    if main_window is None:
        raise SystemExit("accessibility-walk: the program's main window never reached the accessibility bus")
    rows = wait_for(lambda: len(file_rows(main_window)) == len(FILE_NAMES))
    check(rows is not None, "the file list never showed the %d sample files" % len(FILE_NAMES))
    if not TMDB:
        first_focus()
        made_ahead_quietly(main_window)
        move_between_kinds(main_window)

    if TMDB:
        match_sheet(main_window)
        artwork_picker(main_window)
        save_edited_meanwhile(main_window)
    else:
        edit_and_save(main_window)
        batch_save(main_window)
        rename_chapter(main_window)
        synopsis_focus(main_window)
        told_before_calendar = release_date_calendar(main_window)
        walk_window("Main window", main_window, MAIN_WINDOW_NAMES + INSPECTOR_NAMES)
        if told_before_calendar is not None:
            calendar_kept_main_inactive(told_before_calendar)
        menu_choice(main_window)
        crop_sheet(main_window)
        remove_file(main_window)
        kinds_without_fillers(main_window)
        delete_file(main_window)
        settings(main_window)
        send_to_plex(main_window)
        about(main_window)
        clear_files(main_window)

    if failures:
        print("accessibility-walk: %d checks failed" % len(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
