#!/usr/bin/env python3
"""Checks that every program of a Windows build carries its version
information and its manifest, by reading the resource directory of each
PE file; nothing is started.

    check_pe_resources.py --version 0.1.0 quillbay-0.1.0-win32.zip
    check_pe_resources.py --version 0.1.0 bin/ravick.exe bin/tavlet.exe ...
    check_pe_resources.py --version 0.1.0 --setup quillbay-0.1.0-setup.exe quillbay-0.1.0-win32.zip

A zip must hold all seven programs (tavlet.exe in tools/). For each program:
RT_VERSION with the file and product version, product name "Quillbay",
the original file name, a file description and the copyright notice;
RT_MANIFEST that asks for asInvoker and names the supported Windows
versions. The setup program must carry the same version information
(its own file name aside) and a manifest that declares it DPI-aware.
Exits 1 on any fault and names each one.
"""
import argparse
import io
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

PROGRAMS = ["ravick", "logverdict", "needapps", "fmtmenu", "pathforms",
            "regpurge", "tools/tavlet"]
RT_VERSION = 16
RT_MANIFEST = 24
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
WINDOWS_10_ID = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
COPYRIGHT_HOLDER = "Corve_Macro"


class PeError(Exception):
    pass


def u16(data, off):
    return struct.unpack_from("<H", data, off)[0]


def u32(data, off):
    return struct.unpack_from("<I", data, off)[0]


def resources(pe):
    """Returns {type id: data of its first name and language} of a PE file."""
    if pe[:2] != b"MZ":
        raise PeError("no MZ header")
    nt = u32(pe, 0x3C)
    if pe[nt:nt + 4] != b"PE\0\0":
        raise PeError("no PE header")
    coff = nt + 4
    sections = u16(pe, coff + 2)
    optional = coff + 20
    magic = u16(pe, optional)
    if magic == 0x10B:
        directories = optional + 96
    elif magic == 0x20B:
        directories = optional + 112
    else:
        raise PeError(f"unknown optional header magic {magic:#x}")
    resource_rva = u32(pe, directories + 2 * 8)
    if resource_rva == 0:
        return {}
    table = optional + u16(pe, coff + 16)

    def offset_of(rva):
        for i in range(sections):
            s = table + 40 * i
            size, address, raw_size, raw = struct.unpack_from("<IIII", pe, s + 8)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise PeError(f"RVA {rva:#x} lies in no section")

    base = offset_of(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", pe, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", pe, base + directory + 16 + 8 * i)
            yield name, target

    def first_leaf(target):
        while target & 0x80000000:
            target = next(entries(target & 0x7FFFFFFF))[1]
        rva, size = struct.unpack_from("<II", pe, base + target)
        start = offset_of(rva)
        return pe[start:start + size]

    found = {}
    for name, target in entries(0):
        if not name & 0x80000000:
            found[name] = first_leaf(target)
    return found


def version_strings(data):
    """Returns the fixed file version and the strings of a VS_VERSIONINFO."""
    def block(off):
        length, value_length, kind = struct.unpack_from("<HHH", data, off)
        end = data.index(b"\0\0", off + 6)
        while (end - off - 6) % 2:
            end = data.index(b"\0\0", end + 1)
        key = data[off + 6:end].decode("utf-16-le")
        value = (end + 2 + 3) & ~3
        size = value_length * 2 if kind == 1 else value_length
        children = []
        child = (value + size + 3) & ~3
        while child < off + length:
            children.append(block(child))
            child = (child + u16(data, child) + 3) & ~3
        return key, data[value:value + size], children

    key, fixed, children = block(0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52 or u32(fixed, 0) != FIXED_FILE_INFO_SIGNATURE:
        raise PeError("the version resource has no fixed file information")
    ms, ls = u32(fixed, 8), u32(fixed, 12)
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for key, _, tables in children:
        if key == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return numbers, strings


def check_program(name, pe, version, setup=False):
    faults = []
    try:
        found = resources(pe)
    except (PeError, struct.error, IndexError) as e:
        return [f"{name}: unreadable PE file: {e}"]
    exe = name.rsplit("/", 1)[-1]
    if RT_VERSION not in found:
        faults.append(f"{name}: no version resource")
    else:
        try:
            numbers, strings = version_strings(found[RT_VERSION])
        except (PeError, struct.error, ValueError) as e:
            faults.append(f"{name}: unreadable version resource: {e}")
        else:
            wanted = tuple(int(n) for n in (version.split(".") + ["0"] * 4)[:4])
            if numbers != wanted:
                faults.append(f"{name}: fixed file version {numbers}, expected {wanted}")
            expected = {"ProductName": "Quillbay", "FileVersion": version,
                        "ProductVersion": version}
            if not setup:
                expected["OriginalFilename"] = exe
            for key, value in expected.items():
                if strings.get(key) != value:
                    faults.append(f"{name}: {key} is {strings.get(key)!r}, expected {value!r}")
            if not strings.get("FileDescription"):
                faults.append(f"{name}: no FileDescription")
            if COPYRIGHT_HOLDER not in strings.get("LegalCopyright", ""):
                faults.append(f"{name}: LegalCopyright is {strings.get('LegalCopyright')!r}, "
                              f"expected a notice of {COPYRIGHT_HOLDER}")
    if RT_MANIFEST not in found:
        faults.append(f"{name}: no manifest")
    else:
        try:
            root = ET.fromstring(found[RT_MANIFEST])
        except ET.ParseError as e:
            faults.append(f"{name}: manifest is no XML: {e}")
        else:
            levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
            if levels != ["asInvoker"]:
                faults.append(f"{name}: requested execution levels {levels}, expected ['asInvoker']")
            systems = [e.get("Id", "").lower() for e in root.iter(COMPAT + "supportedOS")]
            if WINDOWS_10_ID not in systems:
                faults.append(f"{name}: the manifest names no supported Windows 10 or 11")
            if setup:
                aware = [(e.text or "").strip().lower() for e in root.iter(WINDOWS_SETTINGS + "dpiAware")]
                if aware != ["true"]:
                    faults.append(f"{name}: dpiAware is {aware}, expected ['true']")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", required=True, help="the project version, e.g. 0.1.0")
    parser.add_argument("--setup", help="the installer, checked as well")
    parser.add_argument("files", nargs="+", help="one zip, or .exe files")
    args = parser.parse_args()

    programs = {}
    if len(args.files) == 1 and args.files[0].endswith(".zip"):
        with zipfile.ZipFile(args.files[0]) as archive:
            for info in archive.infolist():
                if info.filename.lower().endswith(".exe"):
                    # Names below the package's top folder.
                    programs[info.filename.split("/", 1)[-1]] = archive.read(info)
        missing = [p for p in PROGRAMS if p + ".exe" not in programs]
        if missing:
            print(f"{args.files[0]}: missing " + ", ".join(p + ".exe" for p in missing))
            return 1
    else:
        for path in args.files:
            with open(path, "rb") as f:
                programs[path] = f.read()

    faults = []
    for name, pe in sorted(programs.items()):
        faults += check_program(name, pe, args.version)
    checked = len(programs)
    if args.setup:
        with open(args.setup, "rb") as f:
            faults += check_program(args.setup, f.read(), args.version, setup=True)
        checked += 1
    for fault in faults:
        print(fault)
    print(f"{checked} programs checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
