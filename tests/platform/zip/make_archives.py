#!/usr/bin/env python3
"""Writes the archives of the archive tests into the folder given, made by real archivers
(Python's zipfile and Info-ZIP zip), then damaged on purpose where a test needs it."""
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

LOCAL_SIGNATURE = b"PK\x03\x04"
CENTRAL_SIGNATURE = b"PK\x01\x02"
END_SIGNATURE = b"PK\x05\x06"
CENTRAL_NAME_LENGTH_AT, CENTRAL_HEADER_BYTES = 28, 46
END_DIRECTORY_OFFSET_AT = 16
LOCAL_METHOD_AT, LOCAL_CRC_AT = 8, 14
CENTRAL_METHOD_AT, CENTRAL_CRC_AT = 10, 16
LOCAL_HEADER_BYTES = 30
SHRINK, IMPLODE = 1, 6
UTF8_FLAG = 0x800
INVALID_BLOCK_HEADER = 0x07  # the last block, of the reserved type 3


class RawName(zipfile.ZipInfo):
    """A member whose name bytes and name flag are given as they are to be stored."""

    def __init__(self, raw, flags=0):
        super().__init__(raw.decode("latin-1"))
        self.raw, self.name_flags = raw, flags

    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits | self.name_flags


def text_lines(count, seed):
    """Numbered lines of made-up words, alike for a seed: text that deflates as prose does."""
    rng = random.Random(seed)
    vocabulary = ["".join(rng.choices("abcdefghijklmnopqrstuvwxyz", k=rng.randint(2, 9)))
                  for _ in range(500)]
    return "".join(f"Line {number}: {' '.join(rng.choices(vocabulary, k=rng.randint(3, 10)))}\r\n"
                   for number in range(1, count + 1)).encode("ascii")


def write_inner_zip():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as inner:
        inner.writestr("INSIDE.TXT", b"inside the inner archive\r\n")
    return buffer.getvalue()


def write_magazine(path):
    stored, deflated = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("VIEW.DAT", b"2\r\nART1.TXT   Editorial\r\nSUB\\DEEP\\ART2.TXT\r\n", stored)
        z.writestr("art1.txt", b"Editorial\r\nSecond line\r\n", deflated)
        z.writestr("Sub/Deep/Art2.txt", b"Deep down\r\n", deflated)
        z.writestr("DOCS/", b"")
        z.writestr("DOCS/README.TXT", b"read me\r\n", stored)
        z.writestr(RawName("Für/Grüße.txt".encode("utf-8"), UTF8_FLAG), b"utf-8 name\r\n")
        z.writestr(RawName("MÜLLER.TXT".encode("cp437")), b"code page 437 name\r\n")
        z.writestr(RawName("ÄRGER.TXT".encode("utf-8")), b"utf-8 bytes, no flag\r\n")
        z.writestr("../X.TXT", b"climbed\r\n")
        z.writestr("/ABS/ROOTED.TXT", b"rooted\r\n")
        z.writestr("A/../B.TXT", b"came back\r\n")
        z.writestr("X.TXT", b"second X\r\n")
        z.writestr("INNER.ZIP", write_inner_zip(), stored)
        z.writestr("BZIP2.TXT", b"bzip2 data\r\n" * 50, zipfile.ZIP_BZIP2)
        z.writestr("LZMA.TXT", b"lzma data\r\n" * 50, zipfile.ZIP_LZMA)
        z.writestr("EMPTY.TXT", b"", stored)
        z.writestr(".HIDDEN.TXT", b"hidden\r\n", stored)
        z.writestr("BIG.TXT", text_lines(5000, 1), deflated)
        z.writestr("BIGSTORE.TXT", text_lines(3000, 2), stored)


def members(data):
    """(name, local header offset, central entry offset, info) of each member, in order."""
    archive = zipfile.ZipFile(io.BytesIO(data))
    at = central_directory_offset(data)
    found = []
    for info in archive.infolist():
        assert data[at:at + 4] == CENTRAL_SIGNATURE
        found.append((info.filename, info.header_offset, at, info))
        name, extra, comment = struct.unpack_from("<HHH", data, at + CENTRAL_NAME_LENGTH_AT)
        at += CENTRAL_HEADER_BYTES + name + extra + comment
    return found


def central_directory_offset(data):
    # Stored members (an archive inside) may hold signatures of their own: go by the end record.
    end = data.rfind(END_SIGNATURE)
    return struct.unpack_from("<I", data, end + END_DIRECTORY_OFFSET_AT)[0]


def patch(data, at, raw):
    data[at:at + len(raw)] = raw


class FlushedOnce:
    """A deflater that ends its blocks at a byte three quarters into the data, so that a test
    can put an invalid block header there, which any inflater must refuse."""

    flushed_at = None

    def __init__(self):
        self.deflater = zlib.compressobj(zlib.Z_DEFAULT_COMPRESSION, zlib.DEFLATED, -15)

    def compress(self, data):
        cut = len(data) * 3 // 4
        head = self.deflater.compress(data[:cut]) + self.deflater.flush(zlib.Z_FULL_FLUSH)
        FlushedOnce.flushed_at = len(head)
        return head + self.deflater.compress(data[cut:])

    def flush(self):
        return self.deflater.flush()


def write_damaged_members(path):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("GOOD.TXT", b"good\r\n", zipfile.ZIP_DEFLATED)
        plain_deflater = zipfile._get_compressor
        zipfile._get_compressor = lambda *_: FlushedOnce()
        try:
            z.writestr("CORRUPT.TXT", text_lines(20000, 3), zipfile.ZIP_DEFLATED)
        finally:
            zipfile._get_compressor = plain_deflater
        z.writestr("BADCRC.TXT", b"the check sum is wrong\r\n" * 10, zipfile.ZIP_DEFLATED)
        z.writestr("IMPLODE.TXT", b"imploded once\r\n", zipfile.ZIP_STORED)
        z.writestr("SHRINK.TXT", b"shrunk once\r\n", zipfile.ZIP_STORED)
    data = bytearray(open(path, "rb").read())
    for name, local, central, info in members(bytes(data)):
        if name == "CORRUPT.TXT":
            start = local + LOCAL_HEADER_BYTES + len(info.filename) + len(info.extra)
            patch(data, start + FlushedOnce.flushed_at, bytes([INVALID_BLOCK_HEADER]))
        elif name == "BADCRC.TXT":
            wrong = struct.pack("<I", info.CRC ^ 0x5A5A5A5A)
            patch(data, local + LOCAL_CRC_AT, wrong)
            patch(data, central + CENTRAL_CRC_AT, wrong)
        elif name in ("IMPLODE.TXT", "SHRINK.TXT"):
            method = struct.pack("<H", IMPLODE if name == "IMPLODE.TXT" else SHRINK)
            patch(data, local + LOCAL_METHOD_AT, method)
            patch(data, central + CENTRAL_METHOD_AT, method)
    open(path, "wb").write(data)


def write_damaged_directories(folder, intact):
    data = open(intact, "rb").read()
    first_entry = central_directory_offset(data)
    broken = bytearray(data)
    patch(broken, first_entry, b"PK\x01\x00")
    open(os.path.join(folder, "broken-entry.zip"), "wb").write(broken)
    # Cut inside the directory: the end record is gone with it.
    open(os.path.join(folder, "truncated.zip"), "wb").write(data[:first_entry + 20])
    # An end record that points past the directory's start.
    end = data.rfind(END_SIGNATURE)
    shifted = bytearray(data)
    struct.pack_into("<I", shifted, end + END_DIRECTORY_OFFSET_AT, first_entry + 7)
    open(os.path.join(folder, "shifted-directory.zip"), "wb").write(shifted)
    # The UTF-8 flag on a name that is no UTF-8: the library refuses the whole directory.
    with zipfile.ZipFile(os.path.join(folder, "false-utf8-name.zip"), "w") as z:
        z.writestr("VIEW.DAT", b"1\r\nA.TXT\r\n")
        z.writestr(RawName(b"M\x9aLLER.TXT", UTF8_FLAG), b"flagged, but code page 437\r\n")
    open(os.path.join(folder, "not-an-archive.zip"), "wb").write(b"just text\r\n" * 100)
    open(os.path.join(folder, "empty.zip"), "wb").write(b"")


def write_archive_ends(folder):
    """Archives whose end record sits as far from the file's end as it can, and as near."""
    with zipfile.ZipFile(os.path.join(folder, "longest-comment.zip"), "w") as z:
        z.writestr("VIEW.DAT", b"1\r\nA.TXT\r\n")
        z.comment = b"PK" + b"-" * 65533  # the longest a comment can be
    with zipfile.ZipFile(os.path.join(folder, "no-members.zip"), "w"):
        pass  # its end record alone, 22 bytes


def write_encrypted(path):
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "SECRET.TXT"), "wb") as f:
            f.write(b"secret\r\n")
        with open(os.path.join(work, "PLAIN.TXT"), "wb") as f:
            f.write(b"plain\r\n")
        target = os.path.abspath(path)
        subprocess.run(["zip", "-q", "-P", "password", target, "SECRET.TXT"], cwd=work, check=True)
        subprocess.run(["zip", "-q", target, "PLAIN.TXT"], cwd=work, check=True)
    finally:
        shutil.rmtree(work)


def main():
    folder = sys.argv[1]
    magazine = os.path.join(folder, "magazine.zip")
    write_magazine(magazine)
    write_damaged_members(os.path.join(folder, "damaged-members.zip"))
    write_damaged_directories(folder, magazine)
    write_encrypted(os.path.join(folder, "encrypted.zip"))
    write_archive_ends(folder)


if __name__ == "__main__":
    main()
