# SPDX-License-Identifier: MIT
'''GNOME's session manager with its Inhibit and Uninhibit calls'''

import dbus

BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ('Inhibit', 'susu', 'u', 'ret = dbus.UInt32(42)'),
        ('Uninhibit', 'u', '', ''),
    ])
