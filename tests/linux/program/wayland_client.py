# SPDX-License-Identifier: MIT
"""A small Wayland client of its own on the wire protocol (the socket
$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY), so that the tests need no Wayland bindings. It does
two things a user's desktop does:
  token      asks the compositor for an XDG activation token, as a launcher does before
             it starts a program, and prints it (committed without a seat, serial or
             surface: the compositor may honour or ignore it as it chooses);
  keys K...  types keys through a virtual keyboard (zwp_virtual_keyboard_v1) into the
             window that has the keyboard focus; a key is a name below, "alt+NAME"
             holds Alt down around it."""

import os
import socket
import struct
import sys
import tempfile
import time

DISPLAY_ID = 1
REGISTRY_ID = 2
FIRST_FREE_ID = 3  # the compositor takes new ids only in order

# Linux input key codes.
KEY_CODES = {"escape": 1, "w": 17, "h": 35, "a": 30, "n": 49, "return": 28}
KEY_LEFTALT = 56
ALT_MASK = 1 << 3  # Mod1 in the keymap below
KEYMAP = b"""xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
\0"""


def message(object_id, opcode, payload=b""):
    return struct.pack("<II", object_id, ((8 + len(payload)) << 16) | opcode) + payload


def uint(value):
    return struct.pack("<I", value)


def string(text):
    data = text.encode() + b"\0"
    return uint(len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, offset):
    length = struct.unpack_from("<I", payload, offset)[0]
    text = payload[offset + 4:offset + 4 + length - 1].decode()
    return text, offset + 4 + length + (-length % 4)


class Connection:
    """A connection with the globals the compositor offers, read up to a first sync."""

    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(10)
        self.socket.connect(path)
        self.buffer = b""
        self.next_id = FIRST_FREE_ID
        self.globals = {}  # interface: (name, version)
        self.send(message(DISPLAY_ID, 1, uint(REGISTRY_ID)))  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, data, fds=()):
        if fds:
            self.socket.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("<%di" % len(fds), *fds))])
        else:
            self.socket.sendall(data)

    def bind(self, interface, version=1):
        if interface not in self.globals:
            raise RuntimeError("the compositor offers no " + interface)
        object_id = self.new_id()
        name = self.globals[interface][0]
        self.send(message(REGISTRY_ID, 0, uint(name) + string(interface) + uint(version) + uint(object_id)))
        return object_id

    def events(self):
        """(object id, opcode, payload) of each event, as they arrive."""
        while True:
            while len(self.buffer) >= 8:
                object_id, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                payload = self.buffer[8:size]
                self.buffer = self.buffer[size:]
                if object_id == DISPLAY_ID and opcode_of(word) == 0:  # wl_display.error
                    raise RuntimeError("protocol error: %s" % read_string(payload, 8)[0])
                if object_id == REGISTRY_ID and opcode_of(word) == 0:  # wl_registry.global
                    name, = struct.unpack_from("<I", payload)
                    interface, offset = read_string(payload, 4)
                    self.globals[interface] = (name, struct.unpack_from("<I", payload, offset)[0])
                yield object_id, opcode_of(word), payload
            chunk = self.socket.recv(4096)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk

    def roundtrip(self):
        """Waits until the compositor has handled every request sent so far."""
        callback = self.new_id()
        self.send(message(DISPLAY_ID, 0, uint(callback)))  # wl_display.sync
        for object_id, opcode, _ in self.events():
            if object_id == callback and opcode == 0:  # wl_callback.done
                return


def opcode_of(word):
    return word & 0xFFFF


def request_token():
    connection = Connection()
    activation = connection.bind("xdg_activation_v1")
    token = connection.new_id()
    connection.send(message(activation, 1, uint(token)) +  # get_activation_token
                    message(token, 3))                      # commit
    for object_id, opcode, payload in connection.events():
        if object_id == token and opcode == 0:  # done
            return read_string(payload, 0)[0]


def type_keys(keys):
    connection = Connection()
    seat = connection.bind("wl_seat")
    manager = connection.bind("zwp_virtual_keyboard_manager_v1")
    keyboard = connection.new_id()
    connection.send(message(manager, 0, uint(seat) + uint(keyboard)))  # create_virtual_keyboard
    with tempfile.TemporaryFile() as keymap:
        keymap.write(KEYMAP)
        keymap.flush()
        # keymap(format xkb_v1, fd, size): the descriptor travels beside the message.
        connection.send(message(keyboard, 0, uint(1) + uint(len(KEYMAP))), fds=(keymap.fileno(),))
        connection.roundtrip()
    started = time.monotonic()

    def send_key(code, pressed):
        now = int((time.monotonic() - started) * 1000)
        connection.send(message(keyboard, 1, uint(now) + uint(code) + uint(1 if pressed else 0)))

    def send_modifiers(depressed):
        connection.send(message(keyboard, 2, uint(depressed) + uint(0) + uint(0) + uint(0)))

    for key in keys:
        alt = key.startswith("alt+")
        code = KEY_CODES[key[4:] if alt else key]
        if alt:
            send_key(KEY_LEFTALT, True)
            send_modifiers(ALT_MASK)
        send_key(code, True)
        send_key(code, False)
        if alt:
            send_key(KEY_LEFTALT, False)
            send_modifiers(0)
        connection.roundtrip()
        time.sleep(0.4)  # the menu a key opens is up before the next key
    connection.send(message(keyboard, 3))  # destroy
    connection.roundtrip()


if __name__ == "__main__":
    if sys.argv[1:2] == ["token"]:
        print(request_token())
    elif sys.argv[1:2] == ["keys"]:
        type_keys(sys.argv[2:])
    else:
        sys.exit("usage: wayland_client.py token | keys KEY...")
