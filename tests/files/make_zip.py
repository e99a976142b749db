#!/usr/bin/python3
"""Writes a ZIP archive from a JSON list of entries, for the archive reader's tests.

Each entry: "name" and one of "text" (UTF-8), "hex" (the bytes in hexadecimal), "zeros" (a count
of zero bytes, written in chunks), "random" (a count of seeded pseudo-random bytes), "symlink"
(the link's target); optional "stored" (no compression), "encrypted" (the encryption flag set),
"bad_crc" (the CRC in both headers off by one). Two entries may share a name.

A top-level {"count": N} instead of a list writes N empty entries; with "declare": M the end
record claims M entries instead. A top-level {"entries": [...]} writes the list and then, with
"alias": {"of": NAME, "names": [...]}, adds a directory record for each name that points at the
local record and data of the entry NAME; with "unlisted": N, puts N local records of empty
entries that the directory does not list between the last entry's data and the directory. Large counts are written by cloning the records zipfile wrote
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


def rewrite_directory(out, alias, unlisted):
    data = open(out, "rb").read()
    eocd = data.rfind(b"PK\x05\x06")
    count, cd_size, cd = struct.unpack("<HII", data[eocd + 10:eocd + 20])
    body, central = data[:cd], data[cd:cd + cd_size]
    records, at = [], 0
    while at < len(central):
        n, m, k = struct.unpack("<HHH", central[at + 28:at + 34])
        records.append(central[at:at + 46 + n + m + k])
        at += 46 + n + m + k
    if alias:
        source = [r for r in records if r[46:46 + struct.unpack("<H", r[28:30])[0]] ==
                  alias["of"].encode("utf-8")][0]
        n = struct.unpack("<H", source[28:30])[0]
        for name in alias["names"]:
            raw = name.encode("utf-8")
            records.append(source[:28] + struct.pack("<H", len(raw)) + source[30:46] + raw +
                           source[46 + n:])
    if unlisted:
        empty = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, 0, 0, 0, 0, 0, 0, 0, 5, 0) + b"x.txt"
        body += empty * unlisted
    directory = b"".join(records)
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, len(records), len(records),
                      len(directory), len(body), 0)
    open(out, "wb").write(body + directory + end)


out, layout = sys.argv[1], json.load(open(sys.argv[2], encoding="utf-8"))
rewrite = None
if isinstance(layout, dict) and "entries" in layout:
    rewrite = (layout.get("alias"), layout.get("unlisted", 0))
    layout = layout["entries"]
elif isinstance(layout, dict):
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
if rewrite:
    rewrite_directory(out, *rewrite)
