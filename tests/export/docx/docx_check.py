"""Reads a DOCX package the way other programs do and prints what it found.

  docx_check.py package FILE    checks the package layout (part order, folder entries,
                                compression, well-formed parts, fonts that open after
                                de-obfuscation with their keys); prints "KEYS k1 k2 k3"
  docx_check.py paragraphs FILE prints each paragraph as "P style" and its runs as
                                "R props|text" (python-docx)
  docx_check.py wrongkey FILE   rewrites the package in place with another key for
                                Maven Pro Regular in the font table
  docx_check.py archive FILE    prints the entry names of a ZIP archive, one a line (UTF-8)
  docx_check.py fixed FILE      checks that the fixed parts equal the files of data/docx and
                                that each font, de-obfuscated with its key, equals its font
                                file byte for byte

Exits non-zero with a message on stderr when a check fails.
"""
import io
import os
import re
import subprocess
import sys
import zipfile

PARTS = ["[Content_Types].xml", "docProps/core.xml", "docProps/app.xml", "word/document.xml",
         "word/styles.xml", "word/fontTable.xml", "word/_rels/document.xml.rels", "_rels/.rels",
         "word/_rels/fontTable.xml.rels", "word/numbering.xml", "word/settings.xml",
         "word/webSettings.xml", "word/fonts/Hack-Regular.odttf",
         "word/fonts/MavenPro-Regular.odttf", "word/fonts/MavenPro-Bold.odttf"]
FOLDERS = {"word/_rels/document.xml.rels": ["word/", "word/_rels/"],
           "word/fonts/Hack-Regular.odttf": ["word/fonts/"]}


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def package(path):
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            fail("bad CRC")
        # The entries in the order they lie in the file (the central directory of the ZIP
        # writer is sorted by name).
        infos = sorted(z.infolist(), key=lambda i: i.header_offset)
        expected = []
        for part in PARTS:
            expected += FOLDERS.get(part, [])
            expected.append(part)
        names = [i.filename for i in infos]
        if names != expected:
            fail("entries %r" % names)
        for info in infos:
            if info.filename.endswith("/"):
                continue
            want = zipfile.ZIP_STORED if info.filename.endswith(".odttf") else zipfile.ZIP_DEFLATED
            if info.compress_type != want:
                fail("%s compressed with %d" % (info.filename, info.compress_type))
            if info.filename.endswith((".xml", ".rels")):
                result = subprocess.run(["xmllint", "--noout", "--nonet", "-"],
                                        input=z.read(info), capture_output=True)
                if result.returncode != 0:
                    fail("%s: %s" % (info.filename, result.stderr.decode()))
        table = z.read("word/fontTable.xml").decode()
        rels = dict(re.findall(r'Id="(rId\d)"[^>]*Target="([^"]+)"',
                               z.read("word/_rels/fontTable.xml.rels").decode()))
        embeds = re.findall(r'<w:(embed\w+) r:id="(rId\d)" w:fontKey="(\{[0-9A-F-]{36}\})"/>', table)
        if len(embeds) != 6:
            fail("font table embeds %r" % embeds)
        from fontTools.ttLib import TTFont
        keys = []
        for _, rid, key in embeds:
            data = bytearray(z.read("word/" + rels[rid]))
            k = bytes.fromhex(key.strip("{}").replace("-", ""))[::-1]
            for i in range(32):
                data[i] ^= k[i % 16]
            if bytes(data[:4]) != b"\x00\x01\x00\x00":
                fail("%s does not start as TrueType after de-obfuscation" % rels[rid])
            font = TTFont(io.BytesIO(bytes(data)))
            if "glyf" not in font or font["maxp"].numGlyphs < 100:
                fail("%s is no usable font" % rels[rid])
            if key not in keys:
                keys.append(key)
        if len(keys) != 3:
            fail("keys %r" % keys)
        print("KEYS " + " ".join(keys))
        core = z.read("docProps/core.xml").decode()
        if not re.search(r">\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ<", core):
            fail("core date " + core)


def paragraphs(path):
    import docx
    document = docx.Document(path)
    for paragraph in document.paragraphs:
        print("P " + paragraph.style.style_id if paragraph.style is not None else "P -")
        for run in paragraph.runs:
            props = []
            if run.bold:
                props.append("b")
            if run.italic:
                props.append("i")
            if run.underline:
                props.append("u")
            if run.font.strike:
                props.append("s")
            shd = run._r.find(".//{http://schemas.openxmlformats.org/wordprocessingml/2006/main}shd")
            if shd is not None:
                props.append(shd.get("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}fill"))
            print("R " + ",".join(props) + "|" + run.text.replace("\t", "\\t").replace("\n", "\\n"))


def archive(path):
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            fail("bad CRC")
        for info in z.infolist():
            if not info.flag_bits & 0x800 and any(ord(c) > 127 for c in info.filename):
                fail("non-ASCII name without the UTF-8 flag: %r" % info.filename)
            sys.stdout.buffer.write((info.filename + "\n").encode("utf-8"))


def wrongkey(path):
    with zipfile.ZipFile(path) as z:
        entries = [(i, z.read(i)) for i in z.infolist()]
    with zipfile.ZipFile(path, "w") as out:
        for info, data in entries:
            if info.filename == "word/fontTable.xml":
                text = data.decode()
                key = re.search(r'w:embedRegular r:id="rId1" w:fontKey="(\{[^}]+\})"', text).group(1)
                data = text.replace(key, "{00000000-0000-4000-8000-000000000000}").encode()
            out.writestr(info, data)


# The parts that are the same in every package and the files of data/docx they come from.
FIXED = {
    "[Content_Types].xml": "content_types.xml", "docProps/app.xml": "app.xml",
    "word/styles.xml": "styles.xml", "word/_rels/document.xml.rels": "document_rels.xml",
    "_rels/.rels": "package_rels.xml", "word/_rels/fontTable.xml.rels": "fonttable_rels.xml",
    "word/numbering.xml": "numbering.xml", "word/settings.xml": "settings.xml",
    "word/webSettings.xml": "webSettings.xml",
}


def fixed(path):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "data",
                          "docx")
    with zipfile.ZipFile(path) as z:
        for part, source in FIXED.items():
            with open(os.path.join(folder, source), "rb") as f:
                if z.read(part) != f.read():
                    fail("%s differs from %s" % (part, source))
            if z.getinfo(part).compress_type != zipfile.ZIP_DEFLATED:
                fail("%s not deflated" % part)
    fonts = {"fonts/MavenPro-Regular.odttf": os.path.join(folder, "..", "fonts",
                                                          "MavenPro-Regular.ttf"),
             "fonts/MavenPro-Bold.odttf": os.path.join(folder, "..", "fonts", "MavenPro-Bold.ttf"),
             "fonts/Hack-Regular.odttf": "/usr/share/fonts/truetype/hack/Hack-Regular.ttf"}
    with zipfile.ZipFile(path) as z:
        table = z.read("word/fontTable.xml").decode()
        rels = dict(re.findall(r'Id="(rId\d)"[^>]*Target="([^"]+)"',
                               z.read("word/_rels/fontTable.xml.rels").decode()))
        for rid, key in re.findall(r'r:id="(rId\d)" w:fontKey="(\{[0-9A-F-]{36}\})"', table):
            data = bytearray(z.read("word/" + rels[rid]))
            k = bytes.fromhex(key.strip("{}").replace("-", ""))[::-1]
            for i in range(32):
                data[i] ^= k[i % 16]
            with open(fonts[rels[rid]], "rb") as f:
                if bytes(data) != f.read():
                    fail("%s differs from its font after de-obfuscation" % rels[rid])
    print("FIXED %d" % len(FIXED))


{"wrongkey": wrongkey, "package": package, "paragraphs": paragraphs, "archive": archive, "fixed": fixed}[sys.argv[1]](sys.argv[2])
