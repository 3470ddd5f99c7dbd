#!/usr/bin/env python3
"""Rewrites a package so that its bytes depend on its files alone, not on the
folder order, the owner, the time or the umask of the build. A .tar.gz or .zip
gets its entries in name order, owned by root, every time stamp the given one
(seconds since 1970, UTC), modes 644 or 755, and no name or time in the gzip
header. A .deb, whose members cpack makes so but for their modes, gets mode
644 on each. Usage: canonical_archive.py PACKAGE SECONDS"""
import gzip
import io
import sys
import tarfile
import time
import zipfile


def mode_of(mode, is_dir):
    return 0o755 if is_dir or mode & 0o100 else 0o644


def canonical_tar_gz(path, seconds):
    entries = []
    with tarfile.open(path, "r:gz") as archive:
        for member in archive.getmembers():
            if not (member.isfile() or member.isdir()):
                sys.exit(f"{path}: {member.name} is neither a file nor a folder")
            data = archive.extractfile(member).read() if member.isfile() else None
            entries.append((member.name, member.isdir(), member.mode, data))
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name, is_dir, mode, data in sorted(entries):
            member = tarfile.TarInfo(name)
            member.type = tarfile.DIRTYPE if is_dir else tarfile.REGTYPE
            member.mode = mode_of(mode, is_dir)
            member.mtime = seconds
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            member.size = 0 if is_dir else len(data)
            archive.addfile(member, None if is_dir else io.BytesIO(data))
    with open(path, "wb") as file:
        with gzip.GzipFile(filename="", mode="wb", fileobj=file, compresslevel=9, mtime=0) as compressed:
            compressed.write(out.getvalue())


def canonical_zip(path, seconds):
    with zipfile.ZipFile(path) as archive:
        entries = [(info.filename, info.external_attr >> 16, archive.read(info)) for info in archive.infolist()]
    # A ZIP time has two-second steps and no time zone: the UTC time.
    date_time = time.gmtime(seconds)[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name, mode, data in sorted(entries):
            is_dir = name.endswith("/")
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 3
            info.external_attr = ((0o040000 if is_dir else 0o100000) | mode_of(mode, is_dir)) << 16
            info.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)


def canonical_deb(path):
    # An ar archive: the magic line, then per member a 60-byte header (the
    # mode is 8 octal digits at offset 40, the size 10 decimal ones at 48) and
    # the member's bytes, padded to an even length.
    with open(path, "r+b") as file:
        data = bytearray(file.read())
        if not data.startswith(b"!<arch>\n"):
            sys.exit(f"{path}: not an ar archive")
        at = 8
        while at < len(data):
            data[at + 40:at + 48] = b"100644  "
            size = int(data[at + 48:at + 58])
            at += 60 + size + size % 2
        file.seek(0)
        file.write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, seconds = sys.argv[1], int(sys.argv[2])
    if path.endswith(".tar.gz"):
        canonical_tar_gz(path, seconds)
    elif path.endswith(".zip"):
        canonical_zip(path, seconds)
    elif path.endswith(".deb"):
        canonical_deb(path)
    else:
        sys.exit(f"{path}: neither .tar.gz, .zip nor .deb")


main()
