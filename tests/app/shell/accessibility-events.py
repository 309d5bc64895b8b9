"""Records every object event the program sends over the accessibility bus, each
with the time it arrived, as a screen reader's event queue receives them: a
screen reader drops what it is told while too many events wait at once, so the
walk needs their arrival times, which its own polling would blur.

Started by accessibility-walk.py before the program (the program's bridge asks
at start-up which events anyone listens to). It prints "ready" once it listens,
then answers one line of JSON to each command read from its standard input:
  pid <n>        the program's process id, which "mark" needs
  mark           the number of events recorded so far, once every event the
                 program sent before it answered a call of ours is recorded
  events <a> <b> the events recorded from number a to number b, each
                 [time, type, detail1, role, name, source] (time in seconds of
                 CLOCK_MONOTONIC; role and name only for a shown notification,
                 its role "notification again" when its name has not changed
                 since it was last shown, and for a focus change; the name is
                 read as the event arrives, which a fast change can overtake;
                 source a number that tells the event's object from others)
"""

import json
import os
import sys
import time

import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

events = []
program = {"pid": None}


def safe(call, default=None):
    try:
        return call()
    except (GLib.GError, AttributeError, TypeError):
        return default


# The objects whose name changed since they were last shown: a notification
# shown again with none between says the same words again.
renamed = set()


def note(event):
    arrived = time.monotonic()
    role = name = None
    source = hash(event.source)
    if event.type == "object:property-change:accessible-name":
        renamed.add(source)
        # A screen reader passes over the name changes of some roles (texts).
        role = safe(lambda: event.source.get_role_name(), "")
    elif event.type == "object:state-changed:showing" or (event.detail1 and
                                                          event.type == "object:state-changed:focused"):
        # Read back (a round trip each) only for these: what a notification says
        # as it is shown, where the keyboard went, and the roles a screen reader
        # passes over as they show or hide.
        role = safe(lambda: event.source.get_role_name(), "")
        shown = event.detail1 and event.type.endswith("showing")
        if event.type.endswith("focused") or (shown and role in ("notification", "panel")):
            name = safe(lambda: event.source.get_name(), "")
        if shown and role == "notification":
            role = "notification" if source in renamed else "notification again"
            renamed.discard(source)
    events.append([arrived, event.type, event.detail1, role, name, source])


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def application():
    desktop = Atspi.get_desktop(0)
    for index in range(safe(desktop.get_child_count, 0) or 0):
        app = safe(lambda: desktop.get_child_at_index(index))
        if app is not None and safe(app.get_process_id) == program["pid"]:
            Atspi.Accessible.set_cache_mask(app, Atspi.Cache.NONE)
            return app
    return None


def synced():
    """A call answered by the program: the events it sent before answering come
    before the answer on the bus, and are read with it."""
    app = application()
    if app is not None:
        safe(app.get_child_count)
    pump()


def command(line):
    words = line.split()
    if not words:
        return None
    if words[0] == "pid":
        program["pid"] = int(words[1])
        return True
    if words[0] == "mark":
        synced()
        return len(events)
    if words[0] == "events":
        return events[int(words[1]):int(words[2])]
    return None


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(note)
    listener.register("object:")
    pump()
    print("ready", flush=True)
    loop = GLib.MainLoop()

    def answer(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        print(json.dumps(command(line)), flush=True)
        return True
    stdin = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, answer)
    loop.run()
    del listener
    return 0


if __name__ == "__main__":
    os.environ.setdefault("PYTHONUNBUFFERED", "1")
    sys.exit(main())
