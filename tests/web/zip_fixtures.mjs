// ZIP archives written byte by byte for the live viewer's tests and measurements, so that an
// archive can say what no archiver would: sizes that lie, names that point at another member's
// data, more entries than the page takes. Small on disk: gigabytes of zeros deflate to
// megabytes.
import { constants, crc32, deflateRawSync } from 'node:zlib';
import { kMostDirectoryBytes, kMostEntries } from '../../web/zip_reader.js';

const kLocalHeaderSignature = 0x04034b50;
const kDirectoryEntrySignature = 0x02014b50;
const kEndOfDirectorySignature = 0x06054b50;
const kLocalHeaderSize = 30;
const kDirectoryEntrySize = 46;
const kEndOfDirectorySize = 22;
const kVersion = 20;
const kStored = 0;
const kDeflated = 8;
const kMiB = 1024 * 1024;

export const kGiB = 1024 * kMiB;

// A member as an archiver would store it.
export function storedEntry(name, bytes) {
  const data = Buffer.from(bytes);
  return { name, method: kStored, data, size: data.length, crc: crc32(data) };
}

export function deflatedEntry(name, bytes) {
  const data = Buffer.from(bytes);
  return { name, method: kDeflated, data: deflateRawSync(data), size: data.length, crc: crc32(data) };
}

// Deflated data that inflates to this many zeros (a whole number of MiB), made of one flushed
// block of a MiB repeated, then an empty last block. Its check sum is left out: no reader
// that respects its bounds gets that far.
export function deflatedZeros(bytes) {
  const block = deflateRawSync(Buffer.alloc(kMiB), { finishFlush: constants.Z_FULL_FLUSH });
  const lastBlock = Buffer.from([0x03, 0x00]);
  return Buffer.concat([...Array(bytes / kMiB).fill(block), lastBlock]);
}

// An entry's local header and data.
export function localRecord(entry) {
  const name = Buffer.from(entry.localName ?? entry.name, 'latin1');
  const header = Buffer.alloc(kLocalHeaderSize);
  header.writeUInt32LE(kLocalHeaderSignature, 0);
  header.writeUInt16LE(kVersion, 4);
  header.writeUInt16LE(entry.method, 8);
  header.writeUInt32LE(entry.crc >>> 0, 14);
  header.writeUInt32LE(entry.localCompressedSize ?? entry.data.length, 18);
  header.writeUInt32LE(entry.localSize ?? entry.size, 22);
  header.writeUInt16LE(name.length, 26);
  return Buffer.concat([header, name, entry.data]);
}

// The archive of these entries, in order: each with its local record, unless headerAt names
// where its header is (another entry's, or one inside another entry's data), then the
// directory, each entry with its comment if it has one, and the end record.
export function zipArchive(entries) {
  const records = [];
  const offsets = [];
  let at = 0;
  for (const entry of entries) {
    if (entry.headerAt !== undefined) {
      offsets.push(entry.headerAt);
      continue;
    }
    const record = localRecord(entry);
    offsets.push(at);
    records.push(record);
    at += record.length;
  }
  const directory = entries.map((entry, i) => {
    const name = Buffer.from(entry.name, 'latin1');
    const comment = entry.comment ?? Buffer.alloc(0);
    const header = Buffer.alloc(kDirectoryEntrySize);
    header.writeUInt32LE(kDirectoryEntrySignature, 0);
    header.writeUInt16LE(kVersion, 4);
    header.writeUInt16LE(kVersion, 6);
    header.writeUInt16LE(entry.method, 10);
    header.writeUInt32LE(entry.crc >>> 0, 16);
    header.writeUInt32LE(entry.data.length, 20);
    header.writeUInt32LE(entry.size, 24);
    header.writeUInt16LE(name.length, 28);
    header.writeUInt16LE(comment.length, 32);
    header.writeUInt32LE(offsets[i], 42);
    return Buffer.concat([header, name, comment]);
  });
  const directoryBytes = Buffer.concat(directory);
  const end = Buffer.alloc(kEndOfDirectorySize);
  end.writeUInt32LE(kEndOfDirectorySignature, 0);
  // The count fields hold 16 bits; an archiver without the wide records lets a larger count
  // wrap, as here.
  end.writeUInt16LE(entries.length & 0xffff, 8);
  end.writeUInt16LE(entries.length & 0xffff, 10);
  end.writeUInt32LE(directoryBytes.length, 12);
  end.writeUInt32LE(at, 16);
  return Buffer.concat([...records, directoryBytes, end]);
}

const kCatalogue = 'VIEW.DAT';
const kSampleCatalogue = '1\r\nEDITOR.TXT Editorial\r\n';
const kLongestComment = 0xffff;

function emptyEntries(count) {
  return Array.from({ length: count }, (_, i) => storedEntry(`E${String(i).padStart(5, '0')}.TXT`, ''));
}

// Archives that would take the page's memory or time without bounds, each with the catalogue
// as the member that shows it, so that an empty line at the prompt reaches it: { name, bytes }.
export function hostileArchives() {
  const inner = storedEntry('INNER.TXT', 'inner');
  const quoting = storedEntry(kCatalogue, localRecord(inner));
  const wideComment = Buffer.alloc(kLongestComment, 0x20);
  const commented = Math.ceil(kMostDirectoryBytes / kLongestComment);
  const short = deflatedEntry(kCatalogue, kSampleCatalogue);
  return [
    {
      name: 'a member of 2 GiB, past the bound on a member',
      entries: [{ name: kCatalogue, method: kDeflated, data: deflatedZeros(2 * kGiB), size: 2 * kGiB, crc: 0 }],
    },
    {
      name: 'a member that says 10 bytes and inflates to 2 GiB',
      entries: [{ name: kCatalogue, method: kDeflated, data: deflatedZeros(2 * kGiB), size: 10, crc: 0 }],
    },
    {
      name: 'a member that says more than it holds',
      entries: [{ ...short, size: short.size + 1 }],
    },
    {
      name: 'four names sharing one member of 1 GiB',
      entries: [
        { name: kCatalogue, method: kDeflated, data: deflatedZeros(kGiB), size: kGiB, crc: 0 },
        ...['A.TXT', 'B.TXT', 'C.TXT'].map((name) => ({ ...storedEntry(name, ''), headerAt: 0 })),
      ],
    },
    {
      name: "a member whose data holds another member's header",
      entries: [quoting, { ...inner, headerAt: localRecord(quoting).length - localRecord(inner).length }],
    },
    {
      name: "a member whose header gives other sizes than the directory's",
      entries: [{ ...storedEntry(kCatalogue, kSampleCatalogue), localSize: 1 }],
    },
    {
      name: `more than ${kMostEntries} entries`,
      entries: [storedEntry(kCatalogue, kSampleCatalogue), ...emptyEntries(kMostEntries)],
    },
    {
      name: `a directory of more than ${kMostDirectoryBytes} bytes`,
      entries: [
        storedEntry(kCatalogue, kSampleCatalogue),
        ...emptyEntries(commented).map((entry) => ({ ...entry, comment: wideComment })),
      ],
    },
  ].map(({ name, entries }) => ({ name, bytes: zipArchive(entries) }));
}

// An archive of the sample's catalogue alone, deflated, whose member a test can make fail.
export function catalogueArchive() {
  return zipArchive([deflatedEntry(kCatalogue, kSampleCatalogue)]);
}
