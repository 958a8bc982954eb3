# SPDX-License-Identifier: MIT
"""Prints, as JSON, the accessible objects that assistive technology reads from one
running application (role, name, description, states, value, the actions offered,
the names of the labels that label each, and children). Run it with the environment of the desktop
session under test (its DBUS_SESSION_BUS_ADDRESS leads to the AT-SPI bus) and the
application's process id as the only argument; it prints null while the application
is not yet on the bus."""

import json
import sys

import pyatspi


def describe(accessible, depth=0):
    entry = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "states": sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates()),
        "children": [],
    }
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            entry["labelled_by"] = [relation.getTarget(i).name for i in range(relation.getNTargets())]
    try:
        value = accessible.queryValue()
        entry["value"] = {"current": value.currentValue, "minimum": value.minimumValue,
                          "maximum": value.maximumValue}
    except NotImplementedError:
        pass
    try:
        action = accessible.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        entry["actions"] = []
    if depth < 8:
        for i in range(accessible.childCount):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                entry["children"].append(describe(child, depth + 1))
    return entry


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        try:
            if application is not None and application.get_process_id() == pid:
                print(json.dumps(describe(application)))
                return
        except Exception:
            continue
    print("null")


if __name__ == "__main__":
    main()
