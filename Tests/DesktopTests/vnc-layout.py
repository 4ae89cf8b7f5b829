#!/usr/bin/python3
# Lays out a VNC server's screen as COUNT monitors of WIDTHxHEIGHT side by side, the first at the
# left, as a VNC viewer with that many monitors asks for them (RFB 3.8, no authentication, the
# SetDesktopSize message of the ExtendedDesktopSize extension); the server makes one RandR output
# of each. Exits 0 once the server answers that the layout is in place.
#   vnc-layout.py SOCKET COUNT WIDTH HEIGHT
import socket
import struct
import sys

EXTENDED_DESKTOP_SIZE = -308
REASON_THIS_CLIENT = 1


def main():
    path, count, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    if not 1 <= count <= 16 or width * count > 32767 or height > 32767:
        sys.exit(f"vnc-layout: no layout of {count} monitors of {width}x{height}")
    connection = socket.socket(socket.AF_UNIX)
    connection.settimeout(10)
    connection.connect(path)

    def read(size):
        data = b""
        while len(data) < size:
            chunk = connection.recv(size - len(data))
            if not chunk:
                sys.exit("vnc-layout: the server closed the connection")
            data += chunk
        return data

    version = read(12)
    if not version.startswith(b"RFB 003."):
        sys.exit(f"vnc-layout: not a VNC server ({version!r})")
    connection.sendall(b"RFB 003.008\n")
    types = read(read(1)[0])
    if 1 not in types:
        sys.exit(f"vnc-layout: the server asks for authentication ({list(types)})")
    connection.sendall(bytes([1]))
    if struct.unpack(">I", read(4))[0] != 0:
        sys.exit("vnc-layout: the server refused the connection")
    connection.sendall(bytes([1]))  # shared
    _, _, bits_per_pixel = struct.unpack(">HHB", read(5))
    read(15)
    read(struct.unpack(">I", read(4))[0])  # the desktop's name

    connection.sendall(struct.pack(">BBHi", 2, 0, 1, EXTENDED_DESKTOP_SIZE))
    layout = struct.pack(">BBHHBB", 251, 0, width * count, height, count, 0)
    for index in range(count):
        layout += struct.pack(">IHHHHI", index + 1, width * index, 0, width, height, 0)
    connection.sendall(layout)

    # The answer comes in a framebuffer update, beside pixels of the one pixel asked for.
    for _ in range(20):
        connection.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, 1, 1))
        kind = read(1)[0]
        if kind == 2:  # bell
            continue
        if kind == 3:  # cut text
            read(3)
            read(struct.unpack(">I", read(4))[0])
            continue
        if kind != 0:
            sys.exit(f"vnc-layout: unexpected message {kind}")
        read(1)
        for _ in range(struct.unpack(">H", read(2))[0]):
            x, y, w, h, encoding = struct.unpack(">HHHHi", read(12))
            if encoding == EXTENDED_DESKTOP_SIZE:
                screens = read(4)[0]
                read(16 * screens)
                if x == REASON_THIS_CLIENT:
                    if y != 0:
                        sys.exit(f"vnc-layout: the server refused the layout (status {y})")
                    return
            else:
                read(w * h * bits_per_pixel // 8)
    sys.exit("vnc-layout: the server did not answer the layout")


main()
