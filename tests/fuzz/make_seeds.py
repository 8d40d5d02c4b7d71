#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<name>/) in the formats the
readers take. Run it again after a format changes: python3 tests/fuzz/make_seeds.py"""
import hashlib
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def u16(n): return struct.pack("<H", n)
def u32(n): return struct.pack("<I", n)
def u64(n): return struct.pack("<Q", n)


# ---- archive: ops bytes first (count in the first byte), then the archive
def wide(s):
    units = s.encode("utf-16-le")
    return b"\xff" + u16(0xFFFE) + bytes([len(units) // 2]) + units


def new_class(name, schema=0):
    return u16(0xFFFF) + u16(schema) + u16(len(name)) + name.encode()


def archive():
    # one ReadObject: an object array holding a string list and a back reference to itself
    objs = new_class("CObArray") + u16(2) + new_class("CStringList") + u16(2) + wide("a") + b"\x01b" + u16(2)
    put("archive", "objarray", bytes([0, 0]) + objs)
    # texts, a count, numbers
    put("archive", "values", bytes([3, 2, 3, 4, 5]) + wide("x\u00e9") + b"\x03abc" + u16(0xFFFF) + u32(70000)
        + u64(1) + struct.pack("<d", 2.5) + u16(7))
    # a map of texts to objects read into a map on the stack
    m = u16(2) + b"\x01k" + new_class("CMapWordToOb") + u16(1) + u16(5) + u16(0) + b"\x01l" + u16(0)
    put("archive", "map", bytes([0, 8]) + m)
    put("archive", "nested", bytes([0, 0]) + new_class("CObArray") + (u16(1) + u16(0x8001)) * 20 + u16(0))


# ---- stored property values
def prop(tag, data): return u32(tag) + u32(len(data)) + data


def props(items): return u32(len(items)) + b"".join(items)


def message(p, recips=(), attachs=()):
    out = u32(0x4F4D5347) + props(p) + u32(len(recips))
    out += b"".join(u32(i) + props(r) for i, r in enumerate(recips))
    out += u32(len(attachs)) + u32(len(attachs))
    for i, (ap, emb) in enumerate(attachs):
        out += u32(i) + props(ap) + u32(1 if emb else 0) + (emb or b"")
    return out


def propvalue():
    uni = b"".join(u32(ord(c)) for c in "Hi\u00e9")
    p = [prop(0x0037001F, uni), prop(0x0E070003, u32(9)), prop(0x0037001E, b"text"),
         prop(0x10001F, u32(2) + u32(4) + u32(ord("a")) + u32(0)), prop(0x00300040, u64(0x01D0000000000000)),
         prop(0x11020102, u32(2) + u32(1) + b"\x01" + u32(0)), prop(0x00480048, bytes(16))]
    put("propvalue", "proplist", props(p))
    inner = message([prop(0x0037001F, uni)])
    put("propvalue", "message", message(p, recips=[[prop(0x3001001F, uni)]], attachs=[([prop(0x37050003, u32(5))], inner)]))
    put("propvalue", "oneprop", u32(0x1003) + u32(3) + u32(1) + u32(2) + u32(3))
    # A head: no attachments, the size of its tree, a subject (compact: byte 1, then one
    # byte a letter), flags, and a body only named (too large for the head).
    subject = b"\x01Hi"
    head = [u32(0x0037001F) + u32(len(subject)) + subject, u32(0x0E070003) + u32(4) + u32(9),
            u32(0x1000001F) + u32(0xFFFFFFFF)]
    put("propvalue", "head", u32(0x4F484431) + u32(0) + u32(4096) + u32(len(head)) + b"".join(head))


# ---- storage images
def name16(n): return u32(len(n)) + n.encode("utf-16-le")


def storage_body(elements):
    out = bytes(16) + u32(len(elements))
    for kind, name, content in sorted(elements, key=lambda e: e[1].lower()):
        out += bytes([kind]) + name16(name)
        out += (u64(len(content)) + content) if kind == 2 else content
    return out


def storage():
    sub = storage_body([(2, "a", b"inner")])
    put("storage", "image", b"ORVSTG01" + storage_body([(2, "stream", b"hello"), (1, "storage", sub), (2, "b", b"")]))
    put("storage", "empty", b"ORVSTG01" + storage_body([]))


def msgimage():
    uni = b"".join(u32(ord(c)) for c in "Weekly")
    inner = message([prop(0x0037001F, uni)])
    body = message([prop(0x0037001F, uni), prop(0x0E070003, u32(1))], recips=[[prop(0x3001001F, uni)]],
                   attachs=[([prop(0x37050003, u32(5))], inner)])
    put("msgimage", "message", b"ORVSTG01" + storage_body([(2, "__properties_version1.0", body),
                                                        (2, "__nameid_version1.0", u32(0))]))
    put("msgimage", "nomessage", b"ORVSTG01" + storage_body([(2, "stream", b"hello")]))


# ---- compressed RTF
def crc32(data):
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    crc = 0
    for b in data:
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8)
    return crc


def lzfu_literals(rtf):
    content = b""
    for i in range(0, len(rtf), 8):
        content += b"\x00" + rtf[i:i + 8]
    return u32(len(content) + 12) + u32(len(rtf)) + u32(0x75465A4C) + u32(crc32(content)) + content


def rtf():
    doc = rb"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}\pard Hello \b world\b0\par\'e9\u8364?\tab x}"
    put("rtf", "mela", u32(len(doc) + 12) + u32(len(doc)) + u32(0x414C454D) + u32(0) + doc)
    put("rtf", "lzfu", lzfu_literals(doc))
    put("rtf", "text", doc)


# ---- resource texts
def restext():
    put("restext", "menus", 'menu 200\n  popup "&File"\n    item 57600 "&New"\n    separator\n'
        '    popup "Sub"\n      item 1 "x\\t\\"q\\""\n    end\n  end\n  item 57664 "&About"\nend\n')
    put("restext", "accelerators", '# keys\naccelerators 128\n  key VK_F5 32771\n  key "N" 0xE100 ctrl virtkey\n'
        '  key VK_NUMPAD7 8 alt noinvert\n  key "?" 32772\n  key 0x41 9 alt\nend\n')
    put("restext", "strings", '\xef\xbb\xbf# strings\n100 "Hello"\n0x65 "Two\\nlines"\n')
    put("restext", "dialogs", open(os.path.join(HERE, "..", "platform", "afx", "resources", "dialogs.txt"), "rb").read()
        if os.path.exists(os.path.join(HERE, "..", "platform", "afx", "resources", "dialogs.txt")) else "dialog 1\nend\n")
    # Dialogs with places, a font, help ids and init data; and a module's designed dialogs.
    put("restext", "placed", 'dialog 7 "Pick" at 0,0,200,100 font 8 "MS Shell Dlg" helpid 0x1234\n'
        '  control ComboBox 10 "" at 7,7,100,60 helpid 77 style CBS_DROPDOWNLIST|CBS_SORT|WS_TABSTOP\n'
        '  control ListBox 11 "" at -4,30,100,40 style LBS_NOTIFY\n'
        '  control Button 1 "OK" at 143,79,50,14 style BS_DEFPUSHBUTTON|WS_TABSTOP\n'
        '  init 10 CB_ADDSTRING "Weekly"\n  init 11 0x0180 "Tasks"\nend\n'
        'dialog 8 "Page" at 0,0,32767,32767 font 9 "A" style WS_CHILD|WS_CAPTION\n'
        '  control Edit 1 "" at -32768,-32768,32767,32767\nend\n')
    ledgerlane = os.path.join(HERE, "..", "..", "ledgerlane", "resources", "dialogs.txt")
    if os.path.exists(ledgerlane):
        put("restext", "ledgerlane-dialogs", open(ledgerlane, "rb").read())


# ---- clipboard file: "OCB1", then per format its number, its size and its bytes
def clipboard():
    text = "clip\u00e9\0".encode("utf-32-le")
    put("clipboard", "text", b"OCB1" + u32(13) + u32(len(text)) + text)
    put("clipboard", "two", b"OCB1" + u32(1) + u32(3) + b"ab\0" + u32(13) + u32(4) + b"\0\0\0\0")
    put("clipboard", "empty", b"OCB1")
    put("clipboard", "truncated", b"OCB1" + u32(13) + u32(100) + b"xy")
    face = b"OCBM" + u32(2) + u32(2) + u32(24) + u32(0xFF0000FF) * 4
    put("clipboard", "bitmap", face)
    put("clipboard", "bitmapshort", face[:-3])


# ---- rich edit stream: a format byte (0 RTF, 1 UTF-8 text, 2 UTF-16 text; +4 the selection), the bytes
def richedit():
    doc = rb"{\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}}\pard Hello \b world\b0\par\'e9\u-10187?\u-8930?{\*\blip\bin3 }{}}x}"
    put("richedit", "rtf", b"\x00" + doc)
    put("richedit", "cutoff", b"\x00" + doc[:40])
    put("richedit", "selection", b"\x04{\\rtf1 \\{a\\}}\r\n\0")
    put("richedit", "utf8", b"\x01" + "clef \U0001D11E\r\nline".encode("utf-8") + b"\xff")
    put("richedit", "utf16", b"\x02" + "a\U0001D11E".encode("utf-16-le") + b"\x00\xd8")


# ---- registry values: type selector byte, then the data
def registry():
    put("registry", "sz", b"\x00" + "text\0".encode("utf-32-le"))
    put("registry", "multi", b"\x02" + "a\0bc\0\0".encode("utf-32-le"))
    put("registry", "dword", b"\x03" + u32(42))
    put("registry", "expand", b"\x01" + "%HOME%\\x\0".encode("utf-32-le"))


# ---- variant text
def variant():
    for i, t in enumerate(["12.5", " -1,234.5e3 ", "true", "1e28", "0.0000000000000000000000000001", "2024-03-05 12:30",
                           "18446744073709551615"]):
        put("variant", "t%d" % i, b"\x00" + t.encode())


# ---- date texts: mask NUL typed NUL pattern
def datetext():
    for i, (mask, typed, pattern) in enumerate([("DD/MM/YYYY", "05/03/2024", "%d %B %Y"), ("YYYY-MM-DD", "20240305", "%y%%"),
                                                ("MM.DD.YY", "3.5.24", "%b"), ("HH:MM:SS", "12:30:45", "%D"),
                                                ("DD/MM/YYYY HH:NN:SS", "20240305 12:30:00", "")]):
        put("datetext", "d%d" % i, "%s\0%s\0%s" % (mask, typed, pattern))


# ---- date edits: short date NUL time separator NUL format NUL value text NUL, then flags,
# year step, month, day, hour, minute, second
def dateedits():
    for i, (short, sep, fmt, value, flags) in enumerate([("dd/MM/yyyy", ":", "d.M.yy", "14:30", 0),
                                                          ("M/d/yyyy", ".", "HH.MM AM", "02:30:15", 1 | 8),
                                                          ("yyyy-MM-dd", ":", "yyyy-mm-dd hh:nn:ss", "20240305 14:30:45", 2 | 16),
                                                          ("wini", "", "h:m am", "garbage", 1 | 4 | 0x40)]):
        put("dateedits", "f%d" % i, "%s\0%s\0%s\0%s\0" % (short, sep, fmt, value)
            + chr(flags) + "\x70\x03\x05\x0e\x1e\x2d")


# ---- connection strings: key NUL connection string
def connstring():
    put("connstring", "plain", "PWD\0DSN=x;UID=u;PWD=secret")
    put("connstring", "braced", "DATABASE\0DRIVER={SQLite3};DATABASE={a;b}}c};Timeout=5")


# ---- web addresses typed into an edit or read from a field
def webaddress():
    for i, text in enumerate(["www.velmora.example", "https://www.velmora.example/help?a=1#b", "mailto:ann@velmora.example",
                              "localhost:8080/x", "file:///etc/passwd", "C:\\Windows\\notepad.exe", "\\\\server\\share",
                              "/usr/bin/xterm", " javascript:alert(1) "]):
        put("webaddress", "a%d" % i, text)


# ---- the export dialog's stored column choice: columns, order and positions, NUL-separated
def exportchoice():
    for i, (columns, order, selected) in enumerate([("Name\tCity\tNote", "City\tName\tNote", "0\t1"),
                                                    ("A\tB\tC", "C\tA\tB", "7\t1\tx\t\t-1"),
                                                    ("A-B\tC", "A\tB-C", "0"), ("D\u00e9", "D\u00e9", "")]):
        put("exportchoice", "c%d" % i, columns + "\0" + order + "\0" + selected)


# ---- Items.Restrict filter texts and entry-id texts
def olfilter():
    for i, text in enumerate(["[Subject] = 'Ada Byron'", "[Subject] <> 'x' AND [Importance] > 1",
                              "([Subject] = 'Alan Turing') OR NOT ([CompanyName] = '')",
                              "[LastModificationTime] >= '01/02/2020 10:00 AM'",
                              "@SQL=\"urn:schemas:contacts:cn\" LIKE '%Ada%'",
                              "[Categories] = 'Business' OR [Categories] <> 'Navy'",
                              "@SQL=\"http://schemas.microsoft.com/mapi/proptag/0x0037001F\" ci_startswith 'Ad'",
                              "@SQL=(\"urn:schemas-microsoft-com:office:office#Keywords\" = 'x' AND NOT "
                              "\"http://schemas.microsoft.com/mapi/id/{00062004-0000-0000-C000-000000000046}/8083001F\""
                              " LIKE 'ada%')"]):
        put("olfilter", "f%d" % i, text)
    # an entry-id text: 45 bytes as hexadecimal digits
    put("olfilter", "entryid", "00000000" + "0123456789ABCDEF" * 5 + "0A")


# ---- storedpassword: a mode byte (0 raw value, 1 text to encrypt, 2 position + text to encrypt and change)
def storedpassword():
    put("storedpassword", "raw", b"\x00\x01" + bytes(range(24)) + b"cipher text and its tag")
    put("storedpassword", "text", b"\x01" + "p\u00e4ssw\u00f6rd \u20ac".encode("utf-8"))
    put("storedpassword", "notutf8", b"\x01ab\xff\xfe")
    put("storedpassword", "changed", b"\x02\x07database password")


# ---- passwordhash: the stored configuration password's hash text (Argon2id, its costs, salt, hash)
def passwordhash():
    salt = "c2FsdHNhbHRzYWx0c2FsdA"
    for name, costs in (("lowest", "m=8,t=1,p=1"), ("interactive", "m=65536,t=2,p=1"), ("huge", "m=4194304,t=99,p=1")):
        put("passwordhash", name, ("$argon2id$v=19$%s$%s$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g" % (costs, salt)).encode())
    put("passwordhash", "encrypted", b"\x01" + bytes(range(40)))


# ---- key files: two length bytes (main length << 1, low bit set: no companion), main, companion
def keyfile():
    def entry(*texts): return b"".join(wide(t) for t in texts)
    def seed(main, companion=None):
        n = len(main)
        head = bytes([((n << 1) & 0xFF) | (1 if companion is None else 0), (n >> 7) & 0xFF])
        return head + main + (companion or b"")
    main = u16(1) + entry("abc", "abc", "abc", "")
    put("keyfile", "example", seed(main, u16(1) + wide("abc") + wide("2026-01-02,7")))
    put("keyfile", "empty", seed(u16(0), u16(0)))
    put("keyfile", "narrow", seed(u16(2) + b"\x040A1B\x05ID\tNR\x037\t8\x05Caf\xc3\xa9" + entry("X", "ID", "1", "s")))
    put("keyfile", "longcount", seed(u16(0xFFFF) + u32(1) + entry("a" * 200, "ID", "1", "")))
    # the seal beside it ("OVKS", identity, checksum of the key file, checksum of the one
    # replaced), and an older build's identity after the map
    def seal(checksum, previous=bytes(32)):
        return b"OVKS" + bytes(range(16)) + checksum + previous
    put("keyfile", "sealed", seed(main, seal(hashlib.blake2b(main, digest_size=32).digest()) + u16(0)))
    put("keyfile", "sealedelsewhere", seed(main, seal(bytes(32), hashlib.blake2b(main, digest_size=32).digest())))
    put("keyfile", "identitytrailer", seed(main + b"OVKI" + bytes(range(16)), u16(0)))

# ---- key file journals: a mode byte (bit 0: read read-only), then the journal's bytes beside
# a key file without identity (records of the all-zero identity)
CHECK_MODULUS = (1 << 61) - 1
CHECK_BASE = 0x2F6B3A91D5


def journal_check(payload):
    h = 0
    for b in payload:
        h = (h * CHECK_BASE + b + 1) % CHECK_MODULUS
    return h & 0xFFFFFFFF


def journal_record(kind, *texts, file_id=bytes(16)):
    payload = file_id + bytes([kind]) + b"".join(u32(len(t.encode("utf-16-le")) // 2) + t.encode("utf-16-le")
                                                 for t in texts)
    return b"OVKR" + u32(len(payload)) + u32(journal_check(payload)) + payload


def keyjournal():
    records = [journal_record(1, "A", "ID", "1", "a"), journal_record(3, "A", "2026-01-02,7"),
               journal_record(1, "B", "ID\tNR", "2\t3", "Caf\u00e9"), journal_record(2, "abc"),
               journal_record(4, "A")]
    whole = b"".join(records)
    put("keyjournal", "records", b"\x00" + whole)
    put("keyjournal", "readonly", b"\x01" + whole)
    put("keyjournal", "torn", b"\x00" + whole[:-3])
    put("keyjournal", "resync", b"\x00" + records[0] + records[1][:9] + records[2] + records[3])
    put("keyjournal", "otherfile", b"\x00" + records[0] + journal_record(1, "X", "ID", "9", "x", file_id=bytes(range(1, 17))))
    false_header = b"OVKR" + u32(4000) + u32(0x12345678) + b"\x01\x00\x00\x00"
    put("keyjournal", "falseheaders", b"\x01" + records[0] + false_header * 200 + records[1])


def fieldlink():
    put("fieldlink", "description", b"\x00Name\t12\t40\t1\t0\x00Anna,Bob")
    put("fieldlink", "number", b"\x05Amount\t4\t0\t0\t1\x00-12,7,x")
    put("fieldlink", "date", b"\x08\x00%d.%m.%Y %H:%M[UTC_DB_VALUES]")
    put("fieldlink", "bits", b"\x07Flag\t-7\t1\t0\t0\x000,1,2")
    put("fieldlink", "conversion", b"\x02Created\t93\t0\t1\t1\t[UTC_DB_VALUES]%Y\textra\x00")
    put("fieldlink", "keycolumn", b"\x03Id\t4\t10\t1\t1\tSELECT MAX(Id)+1[AUTO INCREMENT]\x00")
    put("fieldlink", "nestedmarker", b"\x08\x00%d.%M[UTC_DB_VAL[UTC_DB_VALUES]UES]")


def itemvalue():
    # column type index, column size, property type index (+0x80 for the RTF body link),
    # conversion text, NUL, value text
    put("itemvalue", "truncated", b"\x01\x05\x01\x00abcdefgh  ")
    put("itemvalue", "decimalcomma", b"\x07\x00\x03\x0012,7")
    put("itemvalue", "dateformat", b"\x01\x14\x05%d.%m.%Y %H:%M[UTC_DB_VALUES]\x0003.02.2001 04:05")
    put("itemvalue", "datetime", b"\x15\x00\x05\x002001-02-03 04:05:06")
    put("itemvalue", "list", b"\x08\x00\x03Free,Busy,Out\x00Busy")
    put("itemvalue", "keywords", b"\x01\x00\x0b,\x00a,b,c")
    put("itemvalue", "negativekey", b"\x0a\x00\x00\x00-12")
    put("itemvalue", "rtfbody", b"\x02\x00\x81\x00{\\rtf1 x}")
    put("itemvalue", "time", b"\x14\x00\x05%H:%M\x0023:59")
    put("itemvalue", "outofrangetime", b"\x15\x00\x05\x0020010203 04:305:00")


def settings():
    # flags (bit 0: VARIANT elements, bits 1-2: lower bound), the conflict list, NUL, the
    # SetSettings entries separated by NUL
    put("settings", "sixteen", b"\x00" + b"1,2,1\x00" + b"\x00".join([b"1", b"0", b"1", b"0", b"0", b"1", b"0", b"1",
                                                                      b"120", b"1", b"0", b"0", b"0", b"0", b"0", b"1"]))
    put("settings", "timeout", b"\x02" + b"3x,07\x00" + b"\x00".join([b"01", b" +1", b"1x", b"", b"", b"", b"", b"",
                                                                       b"-5"]))
    put("settings", "short", b"\x06" + b",,\x00" + b"1\x002")
    put("settings", "variants", b"\x01" + b"9\x00" + b"1\x001\x001")


# ---- the item module's property writes from text: a mode byte (low four bits: the property
# type; 0x70 set: an RTF body, bit 7 with a \ucN of the low four bits), then the text
def itemprop():
    put("itemprop", "currency", b"\x04-1234.56785")
    put("itemprop", "binary", b"\x0a00FF10ab")
    put("itemprop", "binarynul", b"\x0aAB\x00CD")
    put("itemprop", "systime", b"\x092024-03-05 14:30:00")
    put("itemprop", "rtf", "\x70{\\rtf1\\ansi\\uc2 Gr\u00fc\u00dfe {\\uc0 \u6771}\\par x}".encode("utf-8"))
    put("itemprop", "rtfuc0", b"\xf0" + "Gr\u00fc\u00dfe aus Z\u00fcrich \U0001F600".encode("utf-8"))
    put("itemprop", "rtfuc3", b"\xf3" + " caf\u00e9 5\u00e95".encode("utf-8"))


# ---- the scan cache and the items' key texts: flags (bit 0: no companion, bit 1: duplicates
# allowed, bit 2: names marked "not stored yet", bit 3: reverse order), the lengths of the
# scan-cache file and its companion (two bytes each), both files, then the folder entry id,
# the key names and the key values, each ended by NUL
def scankeys():
    def entry(*texts): return b"".join(wide(t) for t in texts)
    def seed(flags, main, companion, folder, names, values):
        return (bytes([flags]) + u16(len(main)) + u16(len(companion)) + main + companion +
                folder.encode() + b"\x00" + names.encode() + b"\x00" + values.encode() + b"\x00")
    two = u16(2) + entry("0A1B", "ID\tNR", "1\t2", "s") + entry("0A1C", "NR\tID", "3\t4", "t")
    put("scankeys", "twocolumns", seed(0, two, u16(1) + wide("0A1B") + wide("2026-01-02,7"), "00ab12cd", "id\tNR", "5\t6"))
    put("scankeys", "reversed", seed(8 | 1, two, b"", "0A", "NR\tID", "3\t4"))
    one = u16(2) + entry("0A", "ID", "42", "") + entry("0B", "ID", "42", "x")
    put("scankeys", "duplicates", seed(2 | 1, one, b"", "FFEE", "ID", "42"))
    put("scankeys", "notstored", seed(4 | 1, u16(1) + entry("0C", "\x01?ID", "7", ""), b"", "12", "ID", "7"))
    put("scankeys", "placeholder", seed(2 | 1, u16(1) + entry("0D", "HWPRIMNAMES0 $\tX", "\t", ""), b"", "1", "HWPRIMNAMES0 $\tX", "\t"))
    put("scankeys", "badfolder", seed(1, b"", b"", "..\\..\\x", "ID", "1"))


# ---- a folder link read from the registry: flags (the folder in the low three bits, 0x08 a full
# scan, 0x10 another stored table), then entries of a kind byte (section, LinkedFields,
# MandatoryKey, MAPINamedFields, 4: the password; 0x08: written as a number), a name and a
# value, each ended by NUL
def folderlink():
    def e(kind, name, value):
        if isinstance(value, str): value = value.encode("utf-8")
        return bytes([kind]) + name.encode("utf-8") + b"\x00" + value + b"\x00"
    put("folderlink", "contact", b"\x00" + e(1, "FullName", "Name\t12\t50\t0\t0") + e(1, "Birthday", "Born\t93\t0\t0\t0\t%d.%m.%Y") +
        e(0, "MandatoryKey", "Id\tNr") + e(2, "Id", "4\t4\t1\t1\tSELECT MAX(Id)+1") + e(2, "Nr", "12") +
        e(8, "ANSISQL", "0") + e(8, "SubmitAfterInsert", "1"))
    put("folderlink", "named", b"\x02" + e(3, "Color", "2147876895") + e(3, "Bad", "12a") +
        e(0, "[Linked User Defined Fields]", "Code(User Defined Type)1\tOther(User Defined Type)6") +
        e(1, "Code", "CodeCol\t4\t0\t0\t1"))
    put("folderlink", "badtexts", b"\x19" + e(1, "Subject", "Title\t12") + e(1, "Body", "\t\t\t\t") +
        e(0, "MandatoryKey", "\t\tX") + e(2, "X", "a\tb\tc\td"))
    put("folderlink", "password", b"\x01" + e(4, "Password", bytes(range(40))))
    put("folderlink", "fullscan", b"\x0b" + e(1, "Importance", "Prio\t-6\t0\t0\t0\tLow,Normal,High"))


# ---- field-link writes into a new item: the folder (contacts, tasks, calendar, inbox, notes,
# journal; 0x80: the recurrence link, bit 0 set: of the tasks), the link, the column type (bit
# 7: UTC values), bit 0 of a flags byte: compare first, then the text
def itemwrite():
    put("itemwrite", "recurrence", b"\x80\x00\x00\x00" + b"1,20260106,10:30:00,2,0,10,45,,20260317,11:15:00,,,,20")
    put("itemwrite", "recurrenceutc", b"\x80\x00\x90\x01" + b"5,20260105,09:00:00,,1,,15,,,,5,1,,2")
    put("itemwrite", "taskrecurrence", b"\x81\x00\x00\x00" + b"3,20260105,09:00:00,1,1,,15,2,,,,,,2")
    put("itemwrite", "badrecurrence", b"\x80\x00\x00\x00" + b"1,next monday,09:00:00,1,1,,15,,,,,,,2")
    put("itemwrite", "contact", b"\x00\x05\x00\x00" + "Gr\u00fc\u00dfe".encode("utf-8"))
    put("itemwrite", "number", b"\x00\x11\x05\x01" + b"12")
    put("itemwrite", "date", b"\x02\x21\x10\x00" + b"2026-01-05 09:00:00")
    put("itemwrite", "recipients", b"\x03\x07\x00\x00" + b"a@example.com;b@example.com;;")


# ---- linkfile: a mode byte (bit 0 an attachment table's page; bits 1-3 the advanced values, the
# toolbar flags and the extraction settings passed), then the file's bytes
def linkfile():
    head = "# Orvantis settings file\r\n# Comments are allowed on a single line only!\r\n\r\n"
    put("linkfile", "link", b"\x0e" + (head + "[Fields]\r\nFullName=name,\r\nBirthday=id,DD.MM.YYYY[UTC_DB_VALUES]\r\n\r\n"
        "[PrimaryKeys]\r\nid=SELECT 1\r\n[MandatoryKeys]\r\nname=''\r\n[WhereFilter]\r\nWHERE=a = 1\r\n"
        "[OptionsWhereFilter]\r\nWHEREOPTIONS=1,0\r\n[FolderOptions]\r\nOPTIONS=0,0,0\\1,0\r\n"
        "[InsertSQLCmd]\r\nInsertSQLCmd=INSERT\r\nINTO t [Fields]\r\nWHERE b = 2\r\n"
        "[DBDetectEnable]\r\nDBDetectEnable=1\r\n[DBDetectExecSeconds]\r\nDBDetectExecSeconds=0\r\n"
        "[PrimKeyStoreType]\r\nPrimKeyStoreType=1\r\n[PrimKeyFile]\r\nPrimKeyFile=k.ov\r\n"
        "[DisableToolbarButtons]\r\nDisableToolbarButtons=1,0,1,0\r\n").encode("utf-8"))
    put("linkfile", "attachments", b"\x09" + (head + "[Attachments_Fields]\r\nFullName=name,\r\n"
        "[Attachments_PrimaryKeys]\r\nid=[ParentColumn]task\r\n[Fields]\r\nx=y\r\n"
        "[Attachments_AttachmentExtractionPath]\r\nAttachments_AttachmentExtractionPath=/tmp\r\n"
        "[Attachments_StartSQLCmd]\r\nAttachments_StartSQLCmd=x\r\n").encode("utf-8"))
    put("linkfile", "lineends", b"\x02\xef\xbb\xbf[InsertSQLCmd]\nInsertSQLCmd=a\rb\n\xff\xfe=c\r\n(User Defined Type)=1,\r\n")
    put("linkfile", "userfield", b"\x02[Fields]\r\nCode(User Defined Type)6=name,1;0\r\nFullName=name\r\n")


# ---- regxml: a registry export of a folder link, imported into another link
def regxml():
    def chain(inner, entry="00AA11"):
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n <registry>\r\n  <k name=\"HKEY_CURRENT_USER\">"
                "<k name=\"SOFTWARE\"><k name=\"Velmora\"><k name=\"Orvantis\"><k name=\"Folders\">"
                "<k name=\"" + entry + "\">" + inner + "</k></k></k></k></k></k>\r\n </registry>\r\n")
    put("regxml", "link", chain("<v name=\"(Default)\" value=\"\" type=\"REG_SZ\"/>"
        "<v name=\"Bin\" value=\"0a 1b ff\" type=\"REG_BINARY\"/><v name=\"Dword\" value=\"0x0000002a (42)\" type=\"REG_DWORD\"/>"
        "<v name=\"Q\" value=\"0x0102030405060708\" type=\"REG_QWORD\"/>"
        "<v name=\"Multi\" value=\"a&#13;&#10;b&#13;&#10;\" type=\"REG_MULTI_SZ\"/><v name=\"None\" value=\"n\"/>"
        "<v name=\"T\" value=\"&#09;&quot;&amp;&lt;\u00e4\" type=\"REG_EXPAND_SZ\"/>"
        "<k name=\"Attachments\"><v name=\"Table\" value=\"att\" type=\"REG_SZ\"/></k><k name=\"Empty\"/>"))
    put("regxml", "foreign", "<?xml version=\"1.0\"?><registry><k name=\"HKEY_LOCAL_MACHINE\"><k name=\"SOFTWARE\">"
        "<v name=\"Run\" value=\"x\"/></k></k></registry>")
    put("regxml", "twolinks", chain("<v name=\"A\" value=\"1\"/>") + chain("<v name=\"A\" value=\"1\"/>", "00BB22"))
    put("regxml", "badnumber", chain("<v name=\"N\" value=\"0xzz\" type=\"REG_DWORD\"/>"))
    put("regxml", "dtd", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\">]><registry>&a;</registry>")
    # a value's type number and bytes beside its text, and a value whose own name is (Default)
    put("regxml", "typed", chain("<v name=\"(Default)\" value=\"\" type=\"REG_SZ\" typecode=\"1\" data=\"\"/>"
        "<v name=\"(default)\" value=\"n\" type=\"REG_SZ\" named=\"1\"/>"
        "<v name=\"L\" value=\"a&#10;b\" type=\"REG_MULTI_SZ\" typecode=\"7\" data=\"61 00 00 00 0a 00 00 00\"/>"
        "<v name=\"X\" value=\"\" typecode=\"4294967295\" data=\"01 02\"/><v name=\"Y\" typecode=\"x\"/>"))


# ---- the rich edit control's content from a stored block: a flag byte (bit 0 plain text), the block
def richeditblob():
    doc = rb"{\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard Gr\u252?n {\b fett}\par\'e9\u-10187?\u-8930?}"
    put("richeditblob", "rtf", b"\x00" + doc + b"\x00")
    put("richeditblob", "cutoff", b"\x00" + doc[:30])
    put("richeditblob", "rtfasplain", b"\x01" + doc)
    put("richeditblob", "utf8", b"\x01" + "na\u00efve\r\nline \U0001D11E".encode("utf-8") + b"\xff\x00x")
    put("richeditblob", "empty", b"\x00")


# ---- fileversion: a module's version resource (version.txt)
def fileversion():
    put("fileversion", "module", "# Version resource\nFileVersion\t1.0.0.0\nProductVersion\t1.0.0.0\n"
        "Translation\t0409 04b0\nCompanyName\tOrvantis\nProductName\tOrvantis\nFileDescription\tLedgerlane\n")
    put("fileversion", "crlf", "\xef\xbb\xbfFileVersion\t65535.0.1.2\r\nProductVersion\t2.3.4.5\r\n"
        "Translation\t0407 04e4\r\nComments\t\xc3\x9f\r\n")
    put("fileversion", "twice", "FileVersion\t1.0.0.0\nfileversion\t1.0.0.0\n")


# ---- maskedit: mask NUL text NUL then (operation, a, b) byte triples
def maskedit():
    for i, (mask, text, ops) in enumerate([("(999) 999-9999", "(555) 123-4567", bytes([0, 0, 0, 2, 5, 1, 5, 0, 0])),
                                           ("99//99//9999", "12052024", bytes([0x10, 3, 0, 3, 1, 8, 8, 0, 0])),
                                           ("LLUU-NNXX", "abCD12!?", bytes([0x20, 0, 0, 0x16, 2, 0x41, 4, 0, 0x2A])),
                                           ("99\u00e999/", "1234", bytes([0, 0, 0, 7, 4, 1, 2, 2, 0]))]):
        put("maskedit", "m%d" % i, mask.encode("utf-8") + b"\0"
            + text.encode("utf-8") + b"\0" + ops)


for f in (maskedit, exportchoice, richedit, clipboard, linkfile, regxml, scankeys, folderlink, itemwrite, itemprop, fieldlink, itemvalue, keyfile, keyjournal, archive, propvalue, storage, msgimage, rtf, restext, registry, variant, datetext, dateedits, connstring, webaddress, olfilter,
          storedpassword, passwordhash, settings, fileversion, richeditblob):
    f()


# ---- ribbondoc: a ribbon document as an add-in gives it (GetCustomUI)
def ribbondoc():
    ns = "http://schemas.microsoft.com/office/2009/07/customui"
    put("ribbondoc", "tab", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<customUI xmlns=\"" + ns
        + "\" onLoad=\"L\" loadImage=\"I\"><ribbon><tabs><tab id=\"t\" label=\"T\"><group id=\"g\" autoScale=\"true\">"
        "<splitButton id=\"s\" size=\"large\"><button id=\"b\" image=\"ID1\" onAction=\"A\"/><menu id=\"m\">"
        "<checkBox id=\"c\" getPressed=\"P\" onAction=\"C\"/></menu></splitButton>"
        "<button id=\"e\" getEnabled=\"E\" size=\"large\"/></group></tab></tabs></ribbon></customUI>")
    put("ribbondoc", "repeated", "<customUI xmlns=\"" + ns + "\"><ribbon><tabs><tab id=\"a\"><group id=\"a\"/></tab></tabs></ribbon></customUI>")
    put("ribbondoc", "dtd", "<?xml version=\"1.0\"?><!DOCTYPE customUI [<!ENTITY e \"x\">]><customUI xmlns=\"" + ns + "\">&e;</customUI>")


ribbondoc()


# ---- hostscript: the host program's script of user actions
def hostscript():
    put("hostscript", "session", "# a session\nstart Host 16.0.0.0\nfolder Contacts\nselect Ann \"Bob \"\"B\"\"\"\n"
        "answer ok\nclick OrvSync.Connect ID33014\ncheck OrvSync.Connect ID33020 on\nwait box \"Load all\" 5000\n"
        "explorer open\nexplorer activate 2\nexplorer close 2\naddin disconnect OrvSync.Connect\nshow\nquit fast\n")
    put("hostscript", "unclosed", "start Host\r\nselect \"Ann\n")
    put("hostscript", "unknown", "start Host\nfly away\n")
    put("hostscript", "waits", "start Host\nclick OrvTest.HostAddin Busy\nwait idle OrvTest.HostAddin 2000\n"
        "wait log \"/tmp/run logs\" \"Run finished\" 100\nwait gone Pivotrelay 100\nwait box Done 0\n")


hostscript()


# ---- homeboxes: a home's box script, "OHB1" then next, answers and boxes recorded (hex texts)
def homeboxes():
    put("homeboxes", "answers", "OHB1\nnext 1\nanswer 4242 6\nanswer 4242 7\n")
    put("homeboxes", "boxes", "OHB1\nnext 3\nbox 1 77 4 7 1 436f7079 52656d6f76653f\nbox 2 78 0 1 0 - -\n")
    put("homeboxes", "damaged", "OHB1\nnext 2\nbox 1 77 4 7 1 4 -\n")


homeboxes()


# ---- comwire: message bodies between processes (kind, call number, then the kind's fields)
def comwire():
    def text(s):
        return u32(len(s)) + b"".join(u32(ord(c)) for c in s)

    def ref(owner, obj):
        return u32(owner) + u64(obj)

    def var_i4(v): return u16(3) + struct.pack("<i", v)
    def var_bstr(s): return u16(8) + text(s)
    texts = u16(0x2008) + u16(1) + u32(2) + u32(0) + text("a") + text("bc")
    variants = u16(0x200C) + u16(1) + u32(2) + u32(1) + var_i4(5) + u16(9) + ref(0, 0)
    args = [var_i4(7), var_bstr("x\u00e9"), texts, variants, u16(14) + bytes([2, 0x80]) + u32(1) + u64(5),
            u16(13) + ref(42, 3)]
    invoke = bytes([1]) + u64(1) + u64(9) + u32(3) + u32(0) + u16(1) + b"\x01" + u32(len(args) + 1)
    invoke += b"".join(u16(0) + a for a in args) + u16(0x4003) + var_i4(1) + u32(0)
    put("comwire", "invoke", invoke)
    # a member of one dual interface of the object (flags byte bit 1, then the interface id)
    put("comwire", "invoke_on_interface", bytes([1]) + u64(8) + u64(9) + u32(1) + u32(0) + u16(2) + b"\x03"
        + bytes(range(1, 17)) + u32(0) + u32(0))
    error = b"\x01" + bytes(16) + u32(0x80004005) + u16(0) + u32(0) + text("Src") + text("Bad") + text("")
    put("comwire", "invoke_reply", bytes([6]) + u64(1) + b"\x01" + u32(0x80020009) + var_bstr("r") + u32(1)
        + u32(0) + var_i4(2) + u32(0) + error + b"\x00")
    put("comwire", "names", bytes([2]) + u64(2) + u64(9) + u32(0) + u32(2) + text("Echo") + text("Pid"))
    put("comwire", "names_reply", bytes([6]) + u64(2) + b"\x02" + u32(0) + u32(2) + u32(1) + u32(0xFFFFFFFF))
    put("comwire", "query", bytes([3]) + u64(3) + u64(9) + bytes(range(16)))
    put("comwire", "release", bytes([4]) + u64(0) + u64(9) + u32(2))
    put("comwire", "create", bytes([5]) + u64(4) + bytes(range(16)))
    put("comwire", "create_reply", bytes([6]) + u64(4) + b"\x05" + u32(0) + ref(42, 1))
    put("comwire", "active", bytes([7]) + u64(6) + bytes(range(16)))
    put("comwire", "active_reply", bytes([6]) + u64(6) + b"\x07" + u32(0x800401E3) + ref(0, 0))
    # a store object crossing by identity: the texts naming it
    named = u32(0xFFFFFFFF) + u64(0) + u32(5) + text("Outlook") + text("Default") + text("Item") + text("AB01") + text("CD02")
    put("comwire", "invoke_identity", bytes([1]) + u64(5) + u64(9) + u32(12) + u32(0) + u16(1) + b"\x01" + u32(1)
        + u16(0) + u16(9) + named + u32(0))


comwire()
# ---- resimage: a size byte, a drawing byte, then an icon or bitmap file (the resource images'
# own files, a PNG file standing for an icon)
def resimage():
    root = os.path.join(HERE, "..", "..")
    for name, path, style in (("icon", "ledgerlane/resources/ICON_202.ico", 0x15),
                              ("frame", "ledgerlane/resources/ICON_30805.ico", 0x07),
                              ("sortmark", "ledgerlane/resources/ICON_30800.ico", 0x21),
                              ("strip", "ledgerlane/resources/BITMAP_31000.bmp", 0x35),
                              ("folders", "ledgerlane/resources/BITMAP_206.bmp", 0x95),
                              ("pngicon", "hookwell/resources/PNG_259.png", 0x41),
                              ("rows", "tests/platform/module/resources/BITMAP_100.bmp", 0x80)):
        put("resimage", name, b"\x10" + bytes([style]) + open(os.path.join(root, path), "rb").read())
    put("resimage", "png", b"\x20\x01" + struct.pack("<HHHBBBBHHII", 0, 1, 1, 32, 32, 0, 0, 1, 32, 33, 22)
        + b"\x89PNG\r\n\x1a\n" + u32(13)[::-1] + b"IHDR" + struct.pack(">II", 32, 32) + b"\x08\x06\0\0\0")


resimage()
# ---- changefile: the connection module's change file (count, then per change three EntryID
# texts, the type and the key entry's three texts)
def changefile():
    def change(item, kind, names="", values="", subject=""):
        return wide(item) + wide("0001") + wide("0002") + struct.pack("<i", kind) + wide(names) + wide(values) + wide(subject)
    put("changefile", "empty", u16(0))
    put("changefile", "two", u16(2) + change("0A1B", 3, "ID", "7", "Caf\u00e9") + change("0A1C", 4))
    put("changefile", "narrow", u16(1) + b"\x040A1B\x02F1\x02S1" + struct.pack("<i", 5) + b"\x02ID\x017\x05Caf\xc3\xa9")
    put("changefile", "longcount", u16(0xFFFF) + u32(1) + change("a" * 254, 5))
    put("changefile", "lyingcount", u16(0xFFFF) + u32(0xFFFFFFFF) + u64(1 << 40) + change("A", 3))


changefile()


# ---- watchrecord: a folder's watch record (folder and store texts, count, then per item its
# EntryID, stamp and key entry's three texts)
def watchrecord():
    def item(entry, stamp, names="", values="", subject=""):
        return wide(entry) + wide(stamp) + wide(names) + wide(values) + wide(subject)
    head = wide("0001") + wide("0002")
    put("watchrecord", "empty", head + u16(0))
    put("watchrecord", "two", head + u16(2) + item("0A1B", "12345678901", "ID", "7", "Caf\u00e9") + item("0A1C", ""))
    put("watchrecord", "twice", head + u16(2) + item("0A1B", "1") + item("0A1B", "2"))
    put("watchrecord", "emptyid", head + u16(1) + item("", "1"))
    # a reproducer: an EntryID whose text holds zero characters read as another (empty) one
    put("watchrecord", "zeroinid", head + u16(2) + item("0A1B", "1") + item("\0\0\0V", "2"))
    put("watchrecord", "lyingcount", head + u16(0xFFFF) + u32(0xFFFFFFFF) + u64(1 << 40) + item("A", "1"))


watchrecord()


# ---- hookwelltext: an interval byte, then a text of the registry or of Outlook
def hookwelltext():
    for name, interval, text in (("control", 5, b"ID33014abc"), ("options", 0, b"0,0,0,1"),
                                 ("interval", 120, b"a,b,c,d,e"), ("pattern", 1, b"{*}Archive\\Projects"),
                                 ("nopattern", 1, b"x{*}Arc"), ("mailboxes", 2, b"Jane Doe;Bob Smith;"),
                                 ("barposition", 0, b"1,10,20,3,4"), ("buttonlook", 0xE8, b"2,1"),
                                 ("onaction", 3, b"33014x")):
        put("hookwelltext", name, bytes([interval]) + text)



# ---- pngimage: the ribbon's button images, and one cut short
def pngimage():
    root = os.path.join(HERE, "..", "..")
    data = open(os.path.join(root, "hookwell/resources/PNG_253.png"), "rb").read()
    put("pngimage", "button", data)
    put("pngimage", "short", data[:40])


hookwelltext()
pngimage()


# ---- dbchangejournal: the database change journal (count, then per change the folder's
# EntryID and StoreID, the transaction number, the operation (2 bytes), key names and values)
def dbchangejournal():
    def change(folder, nr, op, names, values):
        return wide(folder) + wide("0002") + wide(nr) + struct.pack("<H", ord(op)) + wide(names) + wide(values)
    put("dbchangejournal", "empty", u16(0))
    put("dbchangejournal", "two", u16(2) + change("0A1B", "17", "u", "CustomerNo\tBranch", "42\tB")
        + change("0A1C", "O'Neil", "d", "ID", "Caf\u00e9"))
    put("dbchangejournal", "lyingcount", u16(0xFFFF) + u32(0xFFFFFFFF) + u64(1 << 40) + change("A", "1", "r", "", ""))


# ---- detectionresult: column names, then rows, values split by 0x1F, one line each
def detectionresult():
    put("detectionresult", "keys", "id\x1fop\x1fCustomerNo\x1fBranch\n17\x1fUpdate\x1f42\x1fB\n18\x1f\x1f1\x1fA".encode())
    put("detectionresult", "operations", "id\x1fop\nI\x1fI\n2\x1finsert\n3\x1fDelete\n4\x1fX\n5\x1fr".encode())
    put("detectionresult", "wrongcount", "id\x1fop\x1fk\n1\x1fu\n2\x1fu\x1f3\x1f4".encode())
    put("detectionresult", "onecolumn", "id\n1\n2".encode())


dbchangejournal()
detectionresult()


# ---- linkfile_roundtrip: a mode byte (bit 0 an attachment table's page; bits 1-3 the advanced
# values, toolbar flags and extraction settings passed; bit 4 names and conversions every line
# keeps), then bytes that choose names, links, flags and the pieces of every text (a count,
# then piece numbers)
def linkfile_roundtrip():
    # pieces: 4 CR LF, 2 blank, 7 "#", 12 "[Fields]", 13 "[WhereFilter]", 14 "WHERE=", 15 "InsertSQLCmd="
    statement = bytes([6, 16, 4, 2, 16, 4, 7, 16])
    header = bytes([5, 16, 4, 13, 4, 14])
    plain_names = bytes([0, 1, 0, 0, 0, 1, 0, 0])  # the names' extra parts: none, or one piece
    body = plain_names[:4] + bytes([1, 3]) + plain_names[4:] + bytes([1, 5])
    links = bytes([0, 1, 4, 2])
    columns = b""
    for flags in (0x01, 0x06, 0x02, 0x09):
        columns += bytes([flags, 2, 0, 1]) + statement + bytes([1, 2])
    texts = header + bytes([2, 8, 11]) + statement * 5 + bytes([0xff]) + bytes([1, 16]) + statement * 4 + bytes([0x03, 3, 16, 4, 10])
    put("linkfile_roundtrip", "link", bytes([0x16]) + body + links + columns + texts)
    put("linkfile_roundtrip", "attachments", bytes([0x19]) + body + links + columns + texts)
    put("linkfile_roundtrip", "names", bytes([0x0e]) + bytes([2, 0, 8, 1, 9, 2, 3, 7, 1, 12, 1, 1, 1, 2]) + links +
        columns + texts)


# ---- regxml_roundtrip: values made of (name, type, key, length, bytes) groups, exported and
# imported into another link
def regxml_roundtrip():
    def value(name, type_index, key, data):
        return bytes([name, type_index, key, len(data)]) + data
    wide = lambda s: s.encode("utf-32-le")
    # names: 0 "", 1 "(Default)", 2 "(default)", 3 "A", 6 "l CR LF f"; types: 1 REG_SZ, 3 REG_BINARY,
    # 4 REG_DWORD, 7 REG_MULTI_SZ, 13 0xFFFFFFFF
    put("regxml_roundtrip", "every", value(0, 1, 0, b"") + value(2, 1, 0, wide("n\0")) +
        value(3, 7, 0, wide("a\nb\0c\0\0")) + value(4, 3, 1, b"") + value(6, 4, 2, b"\x2a\x00\x00\x00") +
        value(7, 13, 0, b"\x01\x02") + value(8, 1, 1, wide("\u00e4")))
    put("regxml_roundtrip", "unnamed", value(0, 0, 0, b"") + value(1, 1, 0, wide("x\0")))
    # a big-endian number without bytes (its text was made by copying from no address)
    put("regxml_roundtrip", "emptynumber", value(12, 5, 0, b""))


linkfile_roundtrip()
regxml_roundtrip()


# ---- savedhive: a saved hive (the registry's SQLite file), small pages so that it fits the
# fuzz inputs; the store's tables without their constraints, as a file from elsewhere may be
def savedhive():
    import sqlite3
    import tempfile

    def hive(name, sql):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "h.db")
            db = sqlite3.connect(path)
            db.executescript("PRAGMA page_size=512;"
                             "CREATE TABLE meta(k TEXT, v TEXT);"
                             "INSERT INTO meta VALUES('format', 'orvantis-registry-1');"
                             "CREATE TABLE keys(id INTEGER, parent INTEGER, name TEXT, fold TEXT, class TEXT DEFAULT '',"
                             " mtime INTEGER DEFAULT 0);"
                             "CREATE TABLE vals(key INTEGER, seq INTEGER, name TEXT, fold TEXT, type INTEGER, data BLOB);"
                             "INSERT INTO keys(id, parent, name, fold) VALUES(1, NULL, '', ''), (2, 1, 'Child', 'CHILD'),"
                             " (3, 2, 'Deep', 'DEEP');"
                             "INSERT INTO vals VALUES(1, 1, 'Root', 'ROOT', 1, x'52000000'), (2, 1, '', '', 4, x'01000000'),"
                             " (3, 1, 'B', 'B', 3, x'0102');" + sql)
            db.commit()
            db.close()
            with open(path, "rb") as f:
                put("savedhive", name, f.read())
    hive("tree", "")
    hive("loop", "UPDATE keys SET parent=3 WHERE id=1;")
    hive("twice", "INSERT INTO keys(id, parent, name, fold) VALUES(2, 1, 'Child', 'CHILD');")
    hive("badname", "UPDATE keys SET name='a\\b' WHERE id=3;")


savedhive()


# ---- taskfile: a task of the task store, "OTASK1", settings "<key> <value>", then "end"
def taskfile():
    put("taskfile", "full", "OTASK1\napplication C:\\\\Orvantis\\\\OVScheduler.exe\nparameters  -p Sales -s -n Night\n"
        "workdir C:\\\\Orvantis\ncomment N\u00e4chtlich\\nzwei\naccount OFFICE\\\\grace\nflags 8192\n"
        "maxruntime 259200000\nend\n".encode("utf-8"))
    put("taskfile", "empty", "OTASK1\nend\n")
    put("taskfile", "cutshort", "OTASK1\napplication a.exe\nflags 8192\n")
    put("taskfile", "twice", "OTASK1\nflags 1\nflags 2\nend\n")


taskfile()


# ---- taskparams: the parameter string of a scheduled synchronisation task (plain and quoted)
def taskparams():
    for name, text in [("plain", " -p Sales -s -e -o /nopollmail -n Night"),
                       ("quoted", " -p \"My Profile\" -s -o \"/nocustomize /nopollmail\" -n Pre-sales"),
                       ("escaped", " -p \"Ann \\\"A\\\" Lee\" -n \"C:\\My Dir\\\\\""),
                       ("open_quote", " -n \"Night run -s"),
                       ("inside", " -p Pre-sales -n Ex-emea -x")]:
        put("taskparams", name, text.encode("utf-8"))


taskparams()


# ---- dlgbinary: dialog templates (plain and extended) and control initialisation data
def dlgbinary():
    def text(s): return s.encode("utf-16-le") + u16(0)

    def align(b): return b + bytes(-len(b) % 4)

    def item(ex, cls, ctl_text, ctl_id, style=0x50000000, data=b""):
        fixed = (u32(7) + u32(0) + u32(style) + struct.pack("<hhhh", 5, 6, 50, 14) + u32(ctl_id & 0xFFFFFFFF)) if ex \
            else (u32(style) + u32(0) + struct.pack("<hhhh", 5, 6, 50, 14) + u16(ctl_id & 0xFFFF))
        cls_part = u16(0xFFFF) + u16(cls) if isinstance(cls, int) else text(cls)
        text_part = u16(0xFFFF) + u16(ctl_text) if isinstance(ctl_text, int) else text(ctl_text)
        return fixed + cls_part + text_part + u16(len(data)) + data

    def template(ex, items, font=True, style=None, menu=u16(0), cls=u16(0)):
        style = style if style is not None else (0x80C800C0 if font else 0x80C80080)
        head = (u16(1) + u16(0xFFFF) + u32(99) + u32(0) + u32(style)) if ex else (u32(style) + u32(0))
        head += u16(len(items)) + struct.pack("<hhhh", 0, 0, 200, 100) + menu + cls + text("Options")
        if font:
            head += u16(8) + ((u16(400) + b"\x00\x01") if ex else b"") + text("MS Shell Dlg")
        out = head
        for i in items:
            out = align(out) + i
        return out

    for ex, name in ((False, "plain"), (True, "extended")):
        items = [item(ex, 0x82, "Name:", -1), item(ex, 0x81, "", 101), item(ex, 0x80, "OK", 1),
                 item(ex, 0x85, "", 102), item(ex, "SysListView32", "", 103), item(ex, 0x82, 130, 104)]
        put("dlgbinary", name, template(ex, items))
        put("dlgbinary", name + "_nofont", template(ex, items[:2], font=False))
    # an extended template whose style's high word is 0xFFFF: not writable in the plain form
    put("dlgbinary", "style_ffff", template(True, [], style=0xFFFFFFFF))
    # an extended control id 65535: -1 once written in the plain form
    put("dlgbinary", "id_ffff", template(True, [item(True, 0x82, "x", 0xFFFF)]))
    put("dlgbinary", "init", u16(102) + u16(0x143) + u32(6) + b"Daily\x00" + u16(0xFFFF) + u16(0x180) + u32(1) + b"\x00"
        + u16(0))

    # childtemplate: a multiple-document dialog window's template as the window reads it (with
    # a menu, a window class and creation data) and makes from it
    child = 0x40C800C0
    for ex, name in ((False, "plain"), (True, "extended")):
        items = [item(ex, 0x82, "&Name:", -1), item(ex, 0x81, "", 1001, style=0x50810000),
                 item(ex, 0x82, 130, 1003), item(ex, 0x80, 7, 1005), item(ex, 0x80, "Apply", 1004, style=0x50010001),
                 item(ex, 0x85, "", 1006, data=b"\x01\x02")]
        put("childtemplate", name, template(ex, items, style=child))
        put("childtemplate", name + "_menu", template(ex, items[:2], style=child, menu=u16(0xFFFF) + u16(3031),
                                                      cls=text("Own")))
        put("childtemplate", name + "_empty", template(ex, [], style=child))
    put("childtemplate", "unknown_class", template(True, [item(True, "NoSuchClass", "x", 5)], style=child))


dlgbinary()


# ---- conversion texts of a folder link's columns: choice byte, stored text NUL value list
def conversiontext():
    for i, (choice, stored, values) in enumerate([
            (1, "%d-%B-%Y[UTC_DB_VALUES]", "ImportanceLow\t0\tImportanceNormal\t1\tImportanceHigh\t2"),
            (3, "%TIME_TO_LOCAL[UTC_DB_VALUES]", "FALSE\t0\tTRUE\t1"),
            (5, "L,N,H,X", "ImportanceLow\t0\tImportanceNormal\t1\tImportanceHigh\t2"),
            (2, ",,", "a\t0\tb\t1\tc"),
            (7, "[UTC_[UTC_DB_VALUES]DB_VALUES]%H:%M:%S", ""),
            (0, "SMTP", "SMTP")]):
        put("conversiontext", "c%d" % i, bytes([choice]) + ("%s\0%s" % (stored, values)).encode("utf-8"))


conversiontext()


# ---- placeholders: the Outlook user's name, NUL, the folder's path, NUL, a statement
def placeholders():
    for i, (user, folder, statement) in enumerate([
            ("O'Neil", "Mailbox\\Contacts", "owner = '{OUTLOOK_USER}' and folder = {OUTLOOK_FOLDER_NAME}"),
            ("a\"b", "x", 'select "{OUTLOOK_USER}" from t where n = {DB_LOGIN_USER}'),
            ("-5", "Public Folders\\-1", "n = -{OUTLOOK_USER} and m = {OUTLOOK_FOLDER_NAME}"),
            ("x' or '1'='1", "f\\", "name = {OUTLOOK_USER} -- {EXCHANGE_FOLDER_OWNER}")]):
        put("placeholders", "p%d" % i, ("%s\0%s\0%s" % (user, folder, statement)).encode("utf-8"))


placeholders()

