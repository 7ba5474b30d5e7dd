#!/usr/bin/python3
"""Prints what a Windows shortcut (.lnk) points to, one "field=value" line each:
target, arguments, working_dir, icon (the icon file and its index, "path,index").

usage: read_lnk.py FILE.lnk [ANSI_CODE_PAGE]

Reads the shell-link binary layout: a 76-byte header, an optional item-ID list, the link-info
block with the target's local path, then counted strings (UTF-16 when the header says so). A
link-info block may hold the path only in the ANSI code page of the system that wrote it
(cp1251 on a Russian Windows; cp1252, the default here, on a Western one).
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


def c_string(data, at, unicode, ansi):
    if unicode:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at:data.index(b"\0", at)].decode(ansi)


def link_info_target(data, at, ansi):
    size, header_size, flags, _volume, local, _network, suffix = struct.unpack_from("<7I", data, at)
    if not flags & 0x1:  # no local path: a network target, not what an installer makes
        return "", at + size
    if header_size >= 0x24:
        local_w, suffix_w = struct.unpack_from("<2I", data, at + 28)
        target = c_string(data, at + local_w, True, ansi) + c_string(data, at + suffix_w, True, ansi)
    else:
        target = c_string(data, at + local, False, ansi) + c_string(data, at + suffix, False, ansi)
    return target, at + size


def read(path, ansi="cp1252"):
    data = open(path, "rb").read()
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data)[0] != HEADER_SIZE or data[4:20] != LINK_CLSID:
        sys.exit(f"read_lnk: {path} is not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    icon_index = struct.unpack_from("<i", data, 56)[0]
    at = HEADER_SIZE
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        target, at = link_info_target(data, at, ansi)
    unicode = bool(flags & IS_UNICODE)
    strings = {}
    for flag, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative_path"), (HAS_WORKING_DIR, "working_dir"),
                       (HAS_ARGUMENTS, "arguments"), (HAS_ICON_LOCATION, "icon_file")):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if unicode else 1
            raw = data[at + 2:at + 2 + count * width]
            # Some writers count the terminating NUL as well.
            strings[name] = raw.decode("utf-16-le" if unicode else ansi).rstrip("\0")
            at += 2 + count * width
    icon = f"{strings['icon_file']},{icon_index}" if "icon_file" in strings else ""
    return {"target": target, "arguments": strings.get("arguments", ""),
            "working_dir": strings.get("working_dir", ""), "icon": icon}


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[3])
    for field, value in read(*sys.argv[1:]).items():
        print(f"{field}={value}")
