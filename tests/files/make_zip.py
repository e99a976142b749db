#!/usr/bin/python3
"""Writes a ZIP archive from a JSON list of entries, for the archive reader's tests.

Each entry: "name" and one of "text" (UTF-8), "hex" (the bytes in hexadecimal), "zeros" (a count
of zero bytes, written in chunks), "random" (a count of seeded pseudo-random bytes), "symlink"
(the link's target); optional "stored" (no compression), "encrypted" (the encryption flag set),
"bad_crc" (the CRC in both headers off by one). Two entries may share a name.

A top-level {"count": N} instead of a list writes N empty entries; with "declare": M the end
record claims M entries instead. Large counts are written by cloning the records zipfile wrote
for the first entry (names of one width), which takes seconds instead of minutes.
"""
import json
import random
import struct
import sys
import warnings
import zipfile

warnings.simplefilter("ignore")  # zipfile warns about duplicate names, which tests want


def write_count(out, count, declare):
    width = len(str(max(count - 1, 0)))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        z.writestr("e%0*d.txt" % (width, 0), b"")
    data = open(out, "rb").read()
    cd = data.rfind(b"PK\x01\x02")
    eocd = data.rfind(b"PK\x05\x06")
    local, central = data[:cd], data[cd:eocd]
    names = [b"e%0*d.txt" % (width, i) for i in range(count)]
    size = len(names[0])
    head, tail = local[:30], local[30 + size:]
    body = b"".join([head + name + tail for name in names])
    step = len(local)
    fixed, rest = central[:42], central[46 + size:]
    offsets = struct.pack("<%dI" % count, *range(0, count * step, step))
    directory = b"".join([fixed + offsets[4 * i:4 * i + 4] + name + rest
                          for i, name in enumerate(names)])
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, min(declare, 0xFFFF),
                      min(declare, 0xFFFF), len(directory), len(body), 0)
    open(out, "wb").write(body + directory + end)


out, layout = sys.argv[1], json.load(open(sys.argv[2], encoding="utf-8"))
if isinstance(layout, dict):
    write_count(out, layout["count"], layout.get("declare", layout["count"]))
    sys.exit(0)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for e in layout:
        info = zipfile.ZipInfo(e["name"], (2020, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_STORED if e.get("stored") else zipfile.ZIP_DEFLATED
        if "symlink" in e:
            info.create_system = 3
            info.external_attr = (0o120777 << 16)
            z.writestr(info, e["symlink"])
        elif "zeros" in e:
            with z.open(info, "w", force_zip64=e["zeros"] > 2**31) as f:
                left = e["zeros"]
                block = bytes(1 << 20)
                while left > 0:
                    f.write(block[: min(left, len(block))])
                    left -= len(block)
        else:
            if "random" in e:
                data = random.Random(7).randbytes(e["random"])
            elif "hex" in e:
                data = bytes.fromhex(e["hex"])
            else:
                data = e["text"].encode("utf-8")
            z.writestr(info, data)
        if e.get("encrypted"):
            info.flag_bits |= 0x1
        if e.get("bad_crc"):
            info.CRC ^= 1
if any(e.get("encrypted") or e.get("bad_crc") for e in layout):
    # Rewrite the headers with the changed flags: patch local headers in place.
    data = bytearray(open(out, "rb").read())
    with zipfile.ZipFile(out) as z:
        infos = z.infolist()
    for info, e in zip(infos, layout):
        off = info.header_offset
        if e.get("encrypted"):
            data[off + 6] |= 1
        if e.get("bad_crc"):
            crc = int.from_bytes(data[off + 14 : off + 18], "little") ^ 1
            data[off + 14 : off + 18] = crc.to_bytes(4, "little")
    # Central directory entries follow the same order.
    pos = data.rfind(b"PK\x05\x06")
    cd = int.from_bytes(data[pos + 16 : pos + 20], "little")
    for e in layout:
        assert data[cd : cd + 4] == b"PK\x01\x02"
        if e.get("encrypted"):
            data[cd + 8] |= 1
        if e.get("bad_crc"):
            crc = int.from_bytes(data[cd + 16 : cd + 20], "little") ^ 1
            data[cd + 16 : cd + 20] = crc.to_bytes(4, "little")
        n, m, k = (int.from_bytes(data[cd + o : cd + o + 2], "little") for o in (28, 30, 32))
        cd += 46 + n + m + k
    open(out, "wb").write(bytes(data))
