#!/usr/bin/env python3
"""Rewrites a .tar.gz or .zip package so that its bytes depend on its files
alone: entries in name order, owned by root, every time stamp the given one
(seconds since 1970, UTC), modes 644 or 755, and no name or time in the gzip
header. Usage: canonical_archive.py ARCHIVE SECONDS"""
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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, seconds = sys.argv[1], int(sys.argv[2])
    if path.endswith(".tar.gz"):
        canonical_tar_gz(path, seconds)
    elif path.endswith(".zip"):
        canonical_zip(path, seconds)
    else:
        sys.exit(f"{path}: neither .tar.gz nor .zip")


main()
