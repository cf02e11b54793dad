#!/usr/bin/env python3
"""Sets the creation and last-saved times in an MSI's summary information.

wixl stamps both with the clock, and no tool of msitools sets them, so a package
built twice would differ. The MSI is an OLE compound file; its summary
information is a property set in the stream "\\x05SummaryInformation". Each time
is a FILETIME of fixed size, so it is overwritten where it lies, and nothing else
in the file moves.

Usage: summary_times.py MSI SECONDS_SINCE_1970
"""
import struct
import sys

SIGNATURE = bytes.fromhex("d0cf11e0a1b11ae1")
END_OF_CHAIN = 0xFFFFFFFA  # this and the markers above it end a chain
STREAM_NAME = "\x05SummaryInformation"
VT_FILETIME = 0x40
TIME_PROPERTIES = (12, 13)  # created, last saved
FILETIME_EPOCH = 11644473600  # seconds from 1601-01-01 to 1970-01-01


def chain(table, start):
    while start < END_OF_CHAIN:
        yield start
        start = table[start]


class CompoundFile:
    def __init__(self, data):
        if data[:8] != SIGNATURE:
            sys.exit("not an OLE compound file")
        self.data = data
        self.sector_size = 1 << struct.unpack_from("<H", data, 0x1E)[0]
        self.mini_sector_size = 1 << struct.unpack_from("<H", data, 0x20)[0]
        # From 0x2C: the counts and first sectors of the allocation tables and the
        # directory, with the size below which a stream lives in the mini stream.
        fat_sectors, first_directory, self.mini_cutoff, first_mini_fat, _, first_difat = (
            struct.unpack_from("<II4xIIII", data, 0x2C))
        # The first 109 sectors of the allocation table are named in the header,
        # any more in a chain of sectors of their own.
        fat_list = list(struct.unpack_from("<109I", data, 0x4C))
        per_sector = self.sector_size // 4
        sector = first_difat
        while sector < END_OF_CHAIN:
            entries = struct.unpack_from(f"<{per_sector}I", data, self.offset(sector))
            fat_list += entries[:-1]
            sector = entries[-1]
        self.fat = []
        for sector in fat_list[:fat_sectors]:
            self.fat += struct.unpack_from(f"<{per_sector}I", data, self.offset(sector))
        self.mini_fat = []
        for sector in chain(self.fat, first_mini_fat):
            self.mini_fat += struct.unpack_from(f"<{per_sector}I", data, self.offset(sector))
        self.entries = []
        for sector in chain(self.fat, first_directory):
            for at in range(self.offset(sector), self.offset(sector) + self.sector_size, 128):
                self.entries.append(at)
        root = self.entries[0]
        self.mini_stream = [self.offset(s) for s in chain(self.fat, self.entry_start(root))]

    def offset(self, sector):
        return (sector + 1) * self.sector_size

    def entry_start(self, at):
        return struct.unpack_from("<I", self.data, at + 0x74)[0]

    def find(self, name):
        for at in self.entries:
            length = struct.unpack_from("<H", self.data, at + 0x40)[0]
            if length >= 2 and self.data[at:at + length - 2].decode("utf-16-le") == name:
                return at
        sys.exit(f"no stream {name!r}")

    def stream_offsets(self, at):
        """The file offset of each byte of the stream whose directory entry is at `at`."""
        size = struct.unpack_from("<Q", self.data, at + 0x78)[0]
        if self.sector_size == 512:
            size &= 0xFFFFFFFF  # version 3 files leave the high half undefined
        start = self.entry_start(at)
        offsets = []
        if size < self.mini_cutoff:
            for mini in chain(self.mini_fat, start):
                position = mini * self.mini_sector_size
                base = self.mini_stream[position // self.sector_size]
                first = base + position % self.sector_size
                offsets += range(first, first + self.mini_sector_size)
        else:
            for sector in chain(self.fat, start):
                offsets += range(self.offset(sector), self.offset(sector) + self.sector_size)
        if len(offsets) < size:
            sys.exit("the summary information stream is cut short")
        return offsets[:size]


def time_offsets(stream):
    """Where, in the property set, the value of each time property begins."""
    section = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    found = {}
    for index in range(count):
        identifier, at = struct.unpack_from("<II", stream, section + 8 + 8 * index)
        if identifier in TIME_PROPERTIES:
            if struct.unpack_from("<H", stream, section + at)[0] != VT_FILETIME:
                sys.exit(f"summary property {identifier} is not a FILETIME")
            found[identifier] = section + at + 4
    missing = set(TIME_PROPERTIES) - found.keys()
    if missing:
        sys.exit(f"the summary information has no property {sorted(missing)}")
    return found.values()


def main():
    path, seconds = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as msi:
        data = bytearray(msi.read())
    compound = CompoundFile(data)
    offsets = compound.stream_offsets(compound.find(STREAM_NAME))
    stream = bytes(data[at] for at in offsets)
    value = struct.pack("<Q", (seconds + FILETIME_EPOCH) * 10_000_000)
    for start in time_offsets(stream):
        for index, byte in enumerate(value):
            data[offsets[start + index]] = byte
    with open(path, "r+b") as msi:
        msi.write(data)


if __name__ == "__main__":
    main()
