# SPDX-License-Identifier: MIT
"""The tray icon's menu and themed icon name of a desktop start (--xdg), as tray hosts
meet them: a StatusNotifierItem host (the watcher mocked on the private session bus)
that reads the item's properties and its D-Bus menu or asks the item for its menu, and
the XEmbed tray (trayer) under Xvfb, right-clicked with xdotool. A start without --xdg
keeps the icon without a menu or a themed name."""

import os
import time
import unittest

import dbus

from harness import (APP_ID, DATA_FILE_SIZE, MOCK_IFACE, STATUS_NOTIFIER_WATCHER,
                     STATUS_NOTIFIER_WATCHER_PATH, Battery, Session, start_status_notifier_watcher)
from test_tray import sleep_inhibitors, tray_icon, wait_for_tray_icon

ITEM_PATH = "/StatusNotifierItem"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
NO_MENU = "/NO_DBUSMENU"


def green_argb_pixels(pixmaps):
    """How many pixels of the item's pixmaps (ARGB32 in network order) are clearly green."""
    count = 0
    for _width, _height, data in pixmaps:
        raw = bytes(data)
        for i in range(0, len(raw) - 3, 4):
            a, r, g, b = raw[i], raw[i + 1], raw[i + 2], raw[i + 3]
            if a > 128 and g > r + 40 and g > b + 40:
                count += 1
    return count


class StatusNotifierItem:
    """The program's item as a host sees it: found through the watcher it registered with."""

    def __init__(self, session):
        self.bus = dbus.bus.BusConnection(session.session_bus_address)
        watcher = dbus.Interface(self.bus.get_object(STATUS_NOTIFIER_WATCHER, STATUS_NOTIFIER_WATCHER_PATH),
                                 MOCK_IFACE)
        calls = session.wait_until(lambda: watcher.GetMethodCalls("RegisterStatusNotifierItem"),
                                   timeout=20, message="the program registered no item with the watcher")
        self.service = str(calls[-1][1][0])
        self.item = self.bus.get_object(self.service, ITEM_PATH)

    def close(self):
        self.bus.close()

    def property(self, name):
        return dbus.Interface(self.item, dbus.PROPERTIES_IFACE).Get(ITEM_IFACE, name)

    def context_menu(self):
        dbus.Interface(self.item, ITEM_IFACE).ContextMenu(dbus.Int32(20), dbus.Int32(20))

    def menu(self):
        return dbus.Interface(self.bus.get_object(self.service, str(self.property("Menu"))), MENU_IFACE)

    def menu_items(self):
        """The menu's items as a host lays them out: (id, properties) in their order."""
        _revision, (_root, _props, children) = self.menu().GetLayout(dbus.Int32(0), dbus.Int32(-1),
                                                                     dbus.Array([], signature="s"))
        return [(int(child[0]), {str(k): v for k, v in child[1].items()}) for child in children]

    def labels(self):
        """What a host shows: the labels of the visible items, "-" for a separator."""
        shown = []
        for _id, props in self.menu_items():
            if not props.get("visible", True):
                continue
            shown.append("-" if props.get("type") == "separator" else str(props.get("label", "")))
        return shown

    def item_named(self, label):
        for item_id, props in self.menu_items():
            if str(props.get("label", "")).replace("&", "") == label:
                return item_id, props
        raise AssertionError("no menu item %r in %r" % (label, self.labels()))

    def click(self, label):
        item_id, _props = self.item_named(label)
        self.menu().Event(dbus.Int32(item_id), "clicked", dbus.Int32(0, variant_level=1),
                          dbus.UInt32(int(time.time())))


def xdg_data_file(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "voltrace", "Voltrace.dat")


def popup_menus(session, main_window):
    """The program's windows on the screen besides its main window: an open menu."""
    return [w for w in session.find_windows(classname="^voltrace$")
            if w != main_window and w != tray_icon(session, main_window)]


class TrayMenuTest(unittest.TestCase):

    def test_status_notifier_host_reads_the_themed_name_and_drives_the_window_through_the_menu(self):
        with Session(battery=Battery(percentage=57), logind=True, start_program=False) as s:
            start_status_notifier_watcher(s)
            s.start_program(["--xdg"])
            window = s.wait_for_window()
            item = StatusNotifierItem(s)
            try:
                # The themed name, with the program's own pixmaps (its green cell) beside it.
                self.assertEqual(str(item.property("IconName")), APP_ID)
                self.assertGreater(green_argb_pixels(item.property("IconPixmap")), 20)
                self.assertNotEqual(str(item.property("Menu")), NO_MENU)

                s.wait_until(lambda: item.labels() == ["Hide", "Keep Awake", "-", "Exit"], timeout=10,
                             message="the menu of a shown window is not Hide, Keep Awake, Exit")
                _id, keep_awake = item.item_named("Keep Awake")
                self.assertEqual(str(keep_awake.get("toggle-type")), "checkmark")
                self.assertEqual(int(keep_awake.get("toggle-state", 0)), 0)

                # Keep Awake from the menu is the window's box: checked, and the sleep held.
                item.click("Keep Awake")
                s.wait_until(lambda: sleep_inhibitors(s), timeout=10,
                             message="Keep Awake from the tray menu did not keep the computer awake")
                s.wait_until(lambda: int(item.item_named("Keep Awake")[1].get("toggle-state", 0)) == 1,
                             timeout=10, message="Keep Awake is not checked in the menu")
                item.click("Keep Awake")
                s.wait_until(lambda: not sleep_inhibitors(s), timeout=10,
                             message="unchecking Keep Awake from the menu did not release the sleep")

                # Hide, then Show, by the window's state.
                item.click("Hide")
                s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                             message="Hide from the tray menu did not hide the window")
                s.wait_until(lambda: item.labels()[0] == "Show", timeout=10,
                             message="the hidden window's menu does not offer Show")
                item.click("Show")
                s.wait_until(lambda: s.window_is_viewable(window), timeout=10,
                             message="Show from the tray menu did not bring the window back")
                s.wait_until(lambda: s.focused_window() == window, timeout=10,
                             message="the window shown from the menu did not take the focus")
                s.wait_until(lambda: item.labels()[0] == "Hide", timeout=10,
                             message="the shown window's menu does not offer Hide")

                # Exit ends the program as Escape does, with the exit-time save.
                item.click("Exit")
                self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(os.path.getsize(xdg_data_file(s)), DATA_FILE_SIZE)
            finally:
                item.close()

    def test_a_host_that_asks_the_item_for_its_menu_gets_it_at_the_pointer(self):
        with Session(battery=Battery(percentage=57), start_program=False) as s:
            start_status_notifier_watcher(s)
            s.start_program(["--xdg"])
            window = s.wait_for_window()
            item = StatusNotifierItem(s)
            try:
                s.xdotool("mousemove", 300, 300)
                item.context_menu()
                menu = s.wait_until(lambda: popup_menus(s, window), timeout=10,
                                    message="ContextMenu opened no menu")[0]
                x, y, width, height = s.window_geometry(menu)
                self.assertLessEqual(abs(x - 300) + abs(y - 300), 2, "the menu is not at the pointer")
                # Its last item is Exit.
                s.click(menu, width // 2, height - 8)
                self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(os.path.getsize(xdg_data_file(s)), DATA_FILE_SIZE)
            finally:
                item.close()

    def test_right_click_on_the_xembed_icon_opens_the_menu_and_double_click_still_restores(self):
        with Session(battery=Battery(percentage=57), tray_host=True, logind=True, args=["--xdg"]) as s:
            window = s.wait_for_window()
            icon = wait_for_tray_icon(s, window)

            def choose(steps):
                s.click(icon, 11, 11, button=3)
                s.wait_until(lambda: popup_menus(s, window), timeout=10,
                             message="the right-click opened no menu")
                s.xdotool("key", *(["Down"] * steps), "Return")
                s.wait_until(lambda: not popup_menus(s, window), timeout=10,
                             message="the menu did not close")

            choose(2)  # Keep Awake
            s.wait_until(lambda: sleep_inhibitors(s), timeout=10,
                         message="Keep Awake from the tray menu did not keep the computer awake")
            choose(1)  # Hide
            s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                         message="Hide from the tray menu did not hide the window")
            s.double_click(icon, 11, 11)
            s.wait_until(lambda: s.window_is_viewable(window), timeout=10,
                         message="the double-click no longer restores the window")
            choose(3)  # Exit
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(os.path.getsize(xdg_data_file(s)), DATA_FILE_SIZE)

    def test_a_start_without_xdg_keeps_the_icon_without_menu_or_themed_name(self):
        with Session(battery=Battery(percentage=57), start_program=False) as s:
            start_status_notifier_watcher(s)
            s.start_program()
            window = s.wait_for_window()
            item = StatusNotifierItem(s)
            try:
                self.assertEqual(str(item.property("Menu")), NO_MENU)
                self.assertNotEqual(str(item.property("IconName")), APP_ID)
                self.assertGreater(green_argb_pixels(item.property("IconPixmap")), 20)
                item.context_menu()
                time.sleep(1.0)
                self.assertEqual(popup_menus(s, window), [], "ContextMenu opened a menu")
            finally:
                item.close()
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)

        with Session(battery=Battery(percentage=57), tray_host=True) as s:
            window = s.wait_for_window()
            icon = wait_for_tray_icon(s, window)
            s.click(icon, 11, 11, button=3)
            time.sleep(1.0)
            self.assertEqual(popup_menus(s, window), [], "a right-click opened a menu")
            self.assertTrue(s.window_is_viewable(window))
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
