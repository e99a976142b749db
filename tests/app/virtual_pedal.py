"""A foot pedal that the tests press.

Where the kernel's virtual HID device /dev/uhid can be opened, the pedal is a real HID device
(`UHID_CREATE2` with the vendor and product id of a known model), so the program reaches it
through hidraw and hidapi as any pedal. Elsewhere (a container without it) the very same event
records go into a FIFO, which the program reads with the replay backend chosen by its test-only
option "--testPedalFifo"; the decoding, the polling timer and the controllers are the same.
"""
import os
import struct

# The kernel's `struct uhid_event` (linux/uhid.h, packed): a 32-bit type and the largest member
# of its union, `struct uhid_create2_req`.
EVENT_SIZE = 4 + 128 + 64 + 64 + 2 + 2 + 4 * 4 + 4096
UHID_DESTROY = 1
UHID_CREATE2 = 11
UHID_INPUT2 = 12
BUS_USB = 0x03
# One input report of one byte (a vendor-defined usage), without report ids.
DESCRIPTOR = bytes([0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                    0x75, 0x08, 0x95, 0x01, 0x09, 0x01, 0x81, 0x02, 0xC0])
# "VEC - OFFICE" of the program's model table: one report byte, left 1, middle 2, right 4.
VENDOR, PRODUCT = 0x05F3, 0x00FF
LEFT, MIDDLE, RIGHT = 1, 2, 4


def _record(kind, body):
    record = struct.pack("<I", kind) + body
    return record + bytes(EVENT_SIZE - len(record))


class Pedal:
    """Opens /dev/uhid when it can, otherwise makes the FIFO `fifo_path`. `program_args` are
    the arguments the program needs for it; `kind` says which of the two runs."""

    def __init__(self, fifo_path):
        try:
            self.fd = os.open("/dev/uhid", os.O_RDWR | os.O_CLOEXEC)
            self.kind = "the kernel's virtual HID device /dev/uhid"
            self.program_args = []
        except OSError as error:
            os.mkfifo(fifo_path, 0o600)
            # Read and write: the writes never wait for the program to open its end.
            self.fd = os.open(fifo_path, os.O_RDWR | os.O_CLOEXEC)
            self.kind = ("the replay of the same records from a FIFO (/dev/uhid: %s)" %
                         (error.strerror or error))
            self.program_args = ["--testPedalFifo", fifo_path]

    def _write(self, record):
        view = memoryview(record)
        while view:
            view = view[os.write(self.fd, view):]

    def plug(self):
        name = b"Virtual pedal of the tests"
        self._write(_record(UHID_CREATE2, struct.pack(
            "<128s64s64sHHIIII", name, b"", b"", len(DESCRIPTOR), BUS_USB, VENDOR, PRODUCT, 0,
            0) + DESCRIPTOR))

    def report(self, buttons):
        """Sends the report of the buttons held now (0: none)."""
        self._write(_record(UHID_INPUT2, struct.pack("<H", 1) + bytes([buttons])))

    def close(self):
        try:
            self._write(_record(UHID_DESTROY, b""))
        finally:
            os.close(self.fd)
