#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/) from the test fixtures
and the formats' own examples. Run again after a format changes; the seeds are kept in the tree."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def seed(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def utf16(text, bom=True):
    return (b"\xff\xfe" if bom else b"") + text.encode("utf-16-le")


def hex_struct(data):
    return data.hex().upper() + "%02X" % (sum(data) & 0xFF)


# --- settings file -----------------------------------------------------------------------------
fixture = open(os.path.join(root, "tests/fixtures/base/windows_settings.db"), "rb").read()
seed("fuzz_profile_file", "windows_settings.db", fixture)
ini = ("[Settings]\r\nCloseBtnOperation=1\r\nName=\"quoted value\"\r\n; comment\r\n"
       "[LastStatus]\r\nCurrentEffect=" + hex_struct(bytes(range(16))) + "\r\n"
       "[HotKey]\r\n0=  -42abc\r\n1=+7\r\n")
seed("fuzz_profile_file", "utf16_bom.ini", utf16(ini))
seed("fuzz_profile_file", "ansi.ini", ini.encode("utf-8"))
seed("fuzz_profile_file", "utf8_bom.ini", b"\xef\xbb\xbf" + ini.encode("utf-8"))
seed("fuzz_profile_file", "odd_bytes.ini", utf16(ini)[:-1])
seed("fuzz_profile_file", "lone_surrogate.ini",
     b"\xff\xfe" + "[S".encode("utf-16-le") + b"\x00\xd8" + "]\r\nK=".encode("utf-16-le") + b"\x00\xdc"
     + "v\r\n".encode("utf-16-le"))
seed("fuzz_profile_file", "huge_line.ini", utf16("[Big]\r\nKey=" + "A" * 20000 + "\r\n"))
seed("fuzz_profile_file", "bom_only.ini", b"\xff\xfe")
seed("fuzz_profile_file", "no_newline.ini", utf16("[Settings]\r\nCloseBtnOperation=1"))

# --- hex structures and records ----------------------------------------------------------------
for payload in (bytes([1, 2, 3, 4]), bytes(range(16)), b"\xff" * 8):
    seed("fuzz_hex_struct", "struct_%d" % len(payload),
         struct.pack("<H", len(payload)) + hex_struct(payload).encode())
seed("fuzz_hex_struct", "struct_lower", struct.pack("<H", 4) + hex_struct(bytes([0xAB, 0xCD, 0, 1])).lower().encode())
effect = bytearray(1560)
effect[256:256 + 8] = "Live".encode("utf-16-le")
seed("fuzz_hex_struct", "effect_record", struct.pack("<H", 1560) + bytes(effect))
seed("fuzz_hex_struct", "preset_record", struct.pack("<H", 168) + bytes(168))
seed("fuzz_hex_struct", "cloud_record", struct.pack("<H", 784) + bytes(784))

# --- device paths ------------------------------------------------------------------------------
for i, path in enumerate([
        "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.3/0003:2B53:0085.0004/hidraw/hidraw2",
        "/dev/hidraw0",
        "\\\\?\\hid#vid_2b53&pid_0085&mi_03#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        "\\\\?\\HID#VID_2B53&PID_0085#6&ABC",
        "/sys/devices/virtual/misc/uhid/0005:2B53:0085.0001/0003:2B53:0085.0002"]):
    seed("fuzz_vid_pid", "path_%d" % i, path.encode())

# --- HID report descriptors --------------------------------------------------------------------
seed("fuzz_report_descriptor", "card_64", bytes.fromhex(
    "0600FF0901A101150026FF007508954009018102954009029102C0"))
seed("fuzz_report_descriptor", "numbered", bytes.fromhex(
    "0600FF0901A1018501150026FF0075089540090181028502953F09029102C0"))
seed("fuzz_report_descriptor", "push_pop_long", bytes.fromhex(
    "0600FF0901A1017508A4954081029540B4FE020100AA9102C0"))


# --- effect files ------------------------------------------------------------------------------
def effect_file(params, block1=b"", block2=b"", block3=b"", record=16):
    block = b""
    for k, low, high, value in params:
        block += struct.pack("<iiif", k, low, high, value) + bytes(record - 16)
    head = struct.pack("<10I", 2, 0, record, len(block), 8, 8, 24, len(block1), len(block2), len(block3))
    return head + block1 + block2 + block3 + block


records8 = bytes(i & 0xFF for i in range(8 * 6))
record24 = struct.pack("<6I", 1, 2, 3, 4, 5, 6)
seed("fuzz_effect_file", "plain.dteff", effect_file([(6, 0, 100, 50.0), (12, -10, 10, 3.5), (44, 0, 1, 1.0)],
                                                    records8, records8, record24 * 3))
seed("fuzz_effect_file", "wide_records.dteff", effect_file([(5, 0, 10, 20.0), (7, 5, 5, 1.0)], record=24))
seed("fuzz_effect_file", "empty.dteff", effect_file([]))


# --- card frames -------------------------------------------------------------------------------
def frame(cmd, flag, payload):
    f = bytearray(64)
    f[0] = cmd
    f[3] = flag
    f[4:4 + len(payload)] = payload
    return bytes(f)


def triples(pairs):
    out = bytes([len(pairs)])
    for pid, value in pairs:
        out += bytes([pid, 0x10 | (value >> 8), value & 0xFF])
    return out


notify = frame(0x9E, 0, triples([(4, 3), (6, 200), (20, 0xFFF)]))
levels = frame(0x1F, 0, bytes([40, 60]))
state = frame(0x91, 0xFF, bytes([1]) + triples([(4, 2), (0, 1), (9, 77)]))
seed("fuzz_card_frames", "notify", bytes([0x00 | 0x08 | 0x20 | 0x40]) + notify + b"\x04")
seed("fuzz_card_frames", "levels", bytes([0x00 | 0x10]) + levels + b"\x04")
seed("fuzz_card_frames", "state_read", bytes([0x01 | 0x38]) + state + bytes([0x03]) + b"\x04")
seed("fuzz_card_frames", "flush_with_notify",
     bytes([0x02, 7, 0x34, 0x01]) + bytes([0x48]) + notify + bytes([0x02 | 0x08, 12, 0x10, 0]) + b"\x04")
seed("fuzz_card_frames", "wrong_replies",
     bytes([0x01 | 0x08]) + frame(0x00, 0x00, b"") + bytes([0x01]) + notify + bytes([0x03 | 0x10]) + b"\x04")
seed("fuzz_card_frames", "short_frames", b"\x05" + bytes([0x48 | 0x20]) + notify[:40] + b"\x03\x04\x05")
