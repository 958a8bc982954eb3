# SPDX-License-Identifier: MIT
"""Prints, one JSON object a line, the changes that one running application announces
to assistive technology: names, descriptions and values of its accessible objects, as a
screen reader hears of them. Run it with the environment of the desktop session under
test and the application's process id and a number of seconds as arguments. It prints
"ready" once it listens, and ends after those seconds."""

import json
import sys

import pyatspi
from gi.repository import GLib

EVENTS = ("object:property-change:accessible-name",
          "object:property-change:accessible-description",
          "object:property-change:accessible-value",
          "object:value-changed")


def main():
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2])

    def heard(event):
        try:
            source = event.source
            if source.get_application().get_process_id() != pid:
                return
            entry = {"type": event.type, "role": source.getRoleName(), "name": source.name,
                     "description": source.description}
            try:
                entry["value"] = source.queryValue().currentValue
            except NotImplementedError:
                pass
        except Exception as error:  # an object gone meanwhile: say so, go on
            entry = {"type": str(event.type), "error": str(error)}
        print(json.dumps(entry), flush=True)

    pyatspi.Registry.registerEventListener(heard, *EVENTS)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
