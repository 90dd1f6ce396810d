// Reads the members of a ZIP archive in the page: the central directory by hand, the data
// inflated by the browser's own DecompressionStream. Nothing else is needed for the archives
// magazines travel in: stored and deflated members, no encryption, no ZIP64.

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
const kUtf8NameFlag = 0x0800;
const kWideMarker = 0xffffffff;

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

export class ZipError extends Error {}

function findEndOfDirectory(view) {
  const last = view.byteLength - kEndOfDirectorySize;
  const first = Math.max(0, last - kLongestComment);
  for (let at = last; at >= first; at--) {
    if (view.getUint32(at, true) === kEndOfDirectorySignature) return at;
  }
  throw new ZipError('not a ZIP archive: no central directory');
}

async function inflate(compressed) {
  const stream = new Blob([compressed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The data of one member, or null when it cannot be read: a method other than stored or
// deflated, encryption, damaged data or a wrong checksum.
async function memberData(bytes, view, entry) {
  if (entry.flags & kEncryptedFlag) return null;
  const at = entry.localHeaderOffset;
  if (at + kLocalHeaderSize > bytes.length || view.getUint32(at, true) !== kLocalHeaderSignature) {
    return null;
  }
  const start = at + kLocalHeaderSize + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  const end = start + entry.compressedSize;
  if (end > bytes.length) return null;
  const stored = bytes.subarray(start, end);
  let data;
  if (entry.method === kStored) {
    data = stored.slice();
  } else if (entry.method === kDeflated) {
    try {
      data = await inflate(stored);
    } catch {
      return null;
    }
  } else {
    return null;
  }
  if (data.length !== entry.size || crc32(data) !== entry.crc) return null;
  return data;
}

// The members that are files, in the order of the directory, each as
// { name: Uint8Array of the stored name, utf8: whether the archive says the name is UTF-8
// (else it is code page 437), data: Uint8Array, or null when the member cannot be read }.
export async function readZip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < kEndOfDirectorySize) throw new ZipError('not a ZIP archive: too short');
  const end = findEndOfDirectory(view);
  const count = view.getUint16(end + 10, true);
  const directorySize = view.getUint32(end + 12, true);
  let at = view.getUint32(end + 16, true);
  if (at === kWideMarker || directorySize === kWideMarker) {
    throw new ZipError('ZIP64 archives are not supported');
  }
  const members = [];
  for (let i = 0; i < count; i++) {
    if (at + kDirectoryEntrySize > bytes.length || view.getUint32(at, true) !== kDirectoryEntrySignature) {
      throw new ZipError('damaged central directory');
    }
    const nameLength = view.getUint16(at + 28, true);
    const entry = {
      flags: view.getUint16(at + 8, true),
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      compressedSize: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
      localHeaderOffset: view.getUint32(at + 42, true),
    };
    const name = bytes.slice(at + kDirectoryEntrySize, at + kDirectoryEntrySize + nameLength);
    at += kDirectoryEntrySize + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    const isFolder = name.length > 0 && (name[name.length - 1] === 0x2f || name[name.length - 1] === 0x5c);
    if (isFolder || name.length === 0) continue;
    members.push({
      name,
      utf8: (entry.flags & kUtf8NameFlag) !== 0,
      data: await memberData(bytes, view, entry),
    });
  }
  return members;
}
