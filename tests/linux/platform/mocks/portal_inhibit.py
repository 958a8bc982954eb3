# SPDX-License-Identifier: MIT
'''The desktop portal's Inhibit interface, answering with a request object that can be closed'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Inhibit'
SYSTEM_BUS = False

REQUEST = '/org/freedesktop/portal/desktop/request/1_1/voltrace'


def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'Inhibit', 'sua{sv}', 'o', f'ret = dbus.ObjectPath("{REQUEST}")')
    mock.AddObject(REQUEST, 'org.freedesktop.portal.Request', {}, [('Close', '', '', '')])
