// Reads ZIP archives in the page: the central directory by hand and within bounds, checked
// once against the members' own headers; each member inflated by the browser's own
// DecompressionStream only as the viewer reads it, never past the size its directory entry
// gives. Nothing else is needed for the archives magazines travel in: stored and deflated
// members, no encryption, no ZIP64.

// The bounds of an archive. An archive beyond the first two, or whose directory disagrees with
// its members' headers, is damaged as a whole; a member stated larger than the third cannot be
// read. The first two hold on the desktop too (src/core/files/archive_bounds.h); the third is
// the page's alone.
export const kMostEntries = 65535;
export const kMostDirectoryBytes = 4 * 1024 * 1024;
export const kMostMemberBytes = 1024 * 1024 * 1024;

const kEndOfDirectorySignature = 0x06054b50;
const kDirectoryEntrySignature = 0x02014b50;
const kLocalHeaderSignature = 0x04034b50;
const kEndOfDirectorySize = 22;
const kLongestComment = 0xffff;
const kDirectoryEntrySize = 46;
const kLocalHeaderSize = 30;
const kStored = 0;
const kDeflated = 8;
const kEncryptedFlag = 0x0001;
const kSizesAfterDataFlag = 0x0008;
const kUtf8NameFlag = 0x0800;
const kWideMarker = 0xffffffff;
// The compressed data goes into the inflater this much at a time, and only when the viewer
// needs more: deflate makes at most about a thousand bytes of one, so no step of the inflater
// holds more than a few megabytes or keeps the page busy for long.
const kInflaterInputBytes = 4096;
// A stored member is handed over this much at a time.
const kStoredChunkBytes = 65536;

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// The running form of the CRC-32: start at 0xffffffff, finish with crcValue.
function crcUpdate(crc, bytes) {
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return crc;
}

function crcValue(crc) {
  return (crc ^ 0xffffffff) >>> 0;
}

// The file is no archive this page reads: it is not opened as a magazine.
export class ZipError extends Error {}

// A member's data is damaged: it does not inflate, or runs past or short of its stated size, or
// fails its check sum.
export class MemberDamage extends Error {}

function findEndOfDirectory(view) {
  const last = view.byteLength - kEndOfDirectorySize;
  const first = Math.max(0, last - kLongestComment);
  for (let at = last; at >= first; at--) {
    if (view.getUint32(at, true) === kEndOfDirectorySignature) return at;
  }
  throw new ZipError('not a ZIP archive: no central directory');
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) return false;
  }
  return true;
}

// The directory's entries, as far as they lie within the bounds, and what is wrong with the
// directory itself, if anything.
function directoryEntries(bytes, view, endAt) {
  const count = view.getUint16(endAt + 10, true);
  const size = view.getUint32(endAt + 12, true);
  const start = view.getUint32(endAt + 16, true);
  if (start === kWideMarker || size === kWideMarker) {
    throw new ZipError('ZIP64 archives are not supported');
  }
  let damage = null;
  let end = start + Math.min(size, kMostDirectoryBytes);
  if (size > kMostDirectoryBytes) damage = `its directory is larger than ${kMostDirectoryBytes} bytes`;
  if (start + size > endAt) {
    damage = 'its directory lies outside it';
    end = Math.min(end, endAt);
  }
  const entries = [];
  let at = start;
  while (at < end) {
    if (at + kDirectoryEntrySize > end || view.getUint32(at, true) !== kDirectoryEntrySignature) {
      damage ??= 'an entry of its directory is broken';
      break;
    }
    const nameLength = view.getUint16(at + 28, true);
    const length = kDirectoryEntrySize + nameLength + view.getUint16(at + 30, true) +
      view.getUint16(at + 32, true);
    if (at + length > end) {
      damage ??= 'an entry of its directory is broken';
      break;
    }
    if (entries.length === kMostEntries) {
      damage = `it has more than ${kMostEntries} entries`;
      break;
    }
    entries.push({
      flags: view.getUint16(at + 8, true),
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      compressedSize: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
      localHeaderOffset: view.getUint32(at + 42, true),
      name: bytes.subarray(at + kDirectoryEntrySize, at + kDirectoryEntrySize + nameLength),
    });
    at += length;
  }
  if (damage === null && entries.length !== count) damage = 'its entry count disagrees with its directory';
  return { entries, start, damage };
}

// Where each entry's data starts, from its own header, and what is wrong between the headers
// and the directory: a header that is missing or names another member, sizes that disagree,
// data that runs into the directory, or data that two entries share (the overlapping-member
// bomb, where many names inflate one member). One pass over the entries in the order of their
// headers.
function checkMembers(bytes, view, entries, directoryStart) {
  const ranges = [];
  for (const entry of entries) {
    const at = entry.localHeaderOffset;
    if (at + kLocalHeaderSize > directoryStart || view.getUint32(at, true) !== kLocalHeaderSignature) {
      return 'a member has no header of its own';
    }
    const nameLength = view.getUint16(at + 26, true);
    entry.dataStart = at + kLocalHeaderSize + nameLength + view.getUint16(at + 28, true);
    if (!sameBytes(bytes.subarray(at + kLocalHeaderSize, at + kLocalHeaderSize + nameLength), entry.name)) {
      return 'a member\'s header names another member';
    }
    const sizesInHeader = (entry.flags & kSizesAfterDataFlag) === 0;
    if (sizesInHeader && (view.getUint32(at + 18, true) !== entry.compressedSize ||
      view.getUint32(at + 22, true) !== entry.size)) {
      return 'a member\'s header gives other sizes than its directory';
    }
    const end = entry.dataStart + entry.compressedSize;
    if (end > directoryStart) return 'a member\'s data runs into its directory';
    ranges.push({ start: at, end });
  }
  ranges.sort((a, b) => a.start - b.start);
  let reached = 0;
  for (const range of ranges) {
    if (range.start < reached) return 'two of its members share data';
    reached = range.end;
  }
  return null;
}

function isReadable(entry) {
  if (entry.flags & kEncryptedFlag) return false;
  if (entry.size > kMostMemberBytes) return false;
  if (entry.method === kStored) return entry.compressedSize === entry.size;
  return entry.method === kDeflated;
}

function isFolder(name) {
  const last = name[name.length - 1];
  return last === 0x2f || last === 0x5c;
}

// The archive's members that are files, in the order of the directory, as
// { name: Uint8Array of the stored name, utf8: whether the archive says the name is UTF-8 (else
// it is code page 437), readable: whether the member can be read, open(): its MemberReader },
// and damage: why the archive is damaged as a whole, or null. Every member of a damaged archive
// is unreadable; its names are those the directory holds within the bounds.
export function readZip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < kEndOfDirectorySize) throw new ZipError('not a ZIP archive: too short');
  const directory = directoryEntries(bytes, view, findEndOfDirectory(view));
  const damage = directory.damage ?? checkMembers(bytes, view, directory.entries, directory.start);
  const members = [];
  for (const entry of directory.entries) {
    if (entry.name.length === 0 || isFolder(entry.name)) continue;
    const readable = damage === null && isReadable(entry);
    members.push({
      name: entry.name.slice(),
      utf8: (entry.flags & kUtf8NameFlag) !== 0,
      readable,
      open: () => new MemberReader(bytes, entry),
    });
  }
  return { members, damage };
}

// The compressed data of a member, handed out in small pieces as the inflater asks for them.
function inflaterInput(data) {
  let at = 0;
  return new ReadableStream(
    {
      pull(controller) {
        if (at >= data.length) {
          controller.close();
          return;
        }
        controller.enqueue(data.slice(at, at + kInflaterInputBytes));
        at += kInflaterInputBytes;
      },
    },
    { highWaterMark: 0 },
  );
}

function storedChunks(data) {
  let at = 0;
  return {
    async read() {
      if (at >= data.length) return { done: true, value: undefined };
      const value = data.subarray(at, at + kStoredChunkBytes);
      at += value.length;
      return { done: false, value };
    },
    async cancel() {},
  };
}

// One member's bytes, in order, as the viewer asks for them. The data is inflated only as far
// as the reads need, and the member is damaged as soon as it runs past its stated size; at its
// end it must have the size and the check sum its directory entry gives. A read that fails,
// fails again.
export class MemberReader {
  #entry;
  #source;
  #pending = new Uint8Array(0);
  #produced = 0;
  #crc = 0xffffffff;
  #ended = false;
  #failure = null;

  constructor(bytes, entry) {
    this.#entry = entry;
    const data = bytes.subarray(entry.dataStart, entry.dataStart + entry.compressedSize);
    this.#source = entry.method === kStored
      ? storedChunks(data)
      : inflaterInput(data).pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  }

  // The next bytes, at most capacity of them; fewer only at the member's end, none after it.
  async read(capacity) {
    if (this.#failure !== null) throw this.#failure;
    try {
      return await this.#fill(capacity);
    } catch (error) {
      this.#failure = error instanceof TypeError ? new MemberDamage(error.message) : error;
      this.cancel();
      throw this.#failure;
    }
  }

  cancel() {
    this.#source.cancel().catch(() => {});
  }

  async #fill(capacity) {
    const out = new Uint8Array(capacity);
    let filled = 0;
    while (filled < capacity && !this.#ended) {
      if (this.#pending.length === 0) {
        await this.#next();
        continue;
      }
      const taken = Math.min(capacity - filled, this.#pending.length);
      out.set(this.#pending.subarray(0, taken), filled);
      this.#pending = this.#pending.subarray(taken);
      filled += taken;
    }
    // The last bytes are handed over only once the member is known to end where it says and
    // to pass its check.
    while (!this.#ended && this.#pending.length === 0 && this.#produced === this.#entry.size) {
      await this.#next();
    }
    return out.subarray(0, filled);
  }

  async #next() {
    const { done, value } = await this.#source.read();
    if (done) {
      this.#ended = true;
      if (this.#produced !== this.#entry.size) throw new MemberDamage('shorter than its stated size');
      if (crcValue(this.#crc) !== this.#entry.crc) throw new MemberDamage('wrong check sum');
      return;
    }
    this.#produced += value.length;
    if (this.#produced > this.#entry.size) throw new MemberDamage('longer than its stated size');
    this.#crc = crcUpdate(this.#crc, value);
    this.#pending = value;
  }
}
