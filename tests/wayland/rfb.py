#!/usr/bin/env python3
"""Moves and clicks the session's pointer through wayvnc, as a VNC viewer does.

Usage: rfb.py PORT STEP...  where a STEP is one of
  move X Y      the pointer to X, Y (framebuffer pixels), no button held
  click X Y     the left button pressed and released there
  dclick X Y    two clicks there, as a double-click
  sleep S       a pause of S seconds between steps

Speaks just enough of the RFB protocol (RFC 6143): version 3.8, security
type None, a shared ClientInit, then PointerEvent messages (6 bytes each).
"""
import socket
import struct
import sys
import time


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise SystemExit("rfb: the server closed the connection")
        data += chunk
    return data


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    version = read_exactly(sock, 12)
    if not version.startswith(b"RFB 003."):
        raise SystemExit(f"rfb: not an RFB server: {version!r}")
    sock.sendall(b"RFB 003.008\n")
    count = read_exactly(sock, 1)[0]
    if count == 0:
        length = struct.unpack(">I", read_exactly(sock, 4))[0]
        raise SystemExit("rfb: refused: " + read_exactly(sock, length).decode(errors="replace"))
    types = read_exactly(sock, count)
    if 1 not in types:
        raise SystemExit(f"rfb: the server wants authentication (types {list(types)})")
    sock.sendall(bytes([1]))
    if struct.unpack(">I", read_exactly(sock, 4))[0] != 0:
        raise SystemExit("rfb: security handshake failed")
    sock.sendall(bytes([1]))  # shared: other viewers stay connected
    width, height = struct.unpack(">HH", read_exactly(sock, 4))
    read_exactly(sock, 16)  # pixel format, unused: no pictures are asked for
    length = struct.unpack(">I", read_exactly(sock, 4))[0]
    read_exactly(sock, length)
    return sock, width, height


def pointer(sock, buttons, x, y):
    sock.sendall(struct.pack(">BBHH", 5, buttons, x, y))


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    sock, width, height = connect(int(argv[1]))
    steps = argv[2:]
    # A viewer's button press and release come a few tens of milliseconds apart.
    hold = 0.04
    while steps:
        step = steps.pop(0)
        if step == "sleep":
            time.sleep(float(steps.pop(0)))
            continue
        x, y = int(steps.pop(0)), int(steps.pop(0))
        if not (0 <= x < width and 0 <= y < height):
            raise SystemExit(f"rfb: {x},{y} is outside the {width}x{height} screen")
        if step == "move":
            pointer(sock, 0, x, y)
        elif step in ("click", "dclick"):
            pointer(sock, 0, x, y)
            for n in range(2 if step == "dclick" else 1):
                time.sleep(hold)
                pointer(sock, 1, x, y)
                time.sleep(hold)
                pointer(sock, 0, x, y)
        else:
            raise SystemExit(f"rfb: unknown step {step}")
        time.sleep(0.02)
    # Gives the server time to read everything before the connection goes.
    time.sleep(0.1)
    sock.close()


if __name__ == "__main__":
    main(sys.argv)
