# SPDX-License-Identifier: MIT
'''logind that refuses every inhibitor, as when the system's policy denies it'''

import dbus

BUS_NAME = 'org.freedesktop.login1'
MAIN_OBJ = '/org/freedesktop/login1'
MAIN_IFACE = 'org.freedesktop.login1.Manager'
SYSTEM_BUS = True


def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'Inhibit', 'ssss', 'h',
                   "raise dbus.exceptions.DBusException('Access denied',"
                   " name='org.freedesktop.DBus.Error.AccessDenied')")
