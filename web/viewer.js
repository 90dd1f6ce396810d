// The page around the live viewer: it loads the WebAssembly module and a magazine, hands the
// viewer its keys (from the keyboard, or the buttons of a touch screen), shows its frames on the
// canvas and as text for assistive technology, and its start screen as text, and starts a run
// again when one ends or another magazine arrives.
import createZelkModule from './zelkview.js';
import { readZip } from './zip_reader.js';

const kWidthPx = 640;
const kHeightPx = 480;
const kBytesPerPixel = 4;
// The modifier bits of src/platform/browser/dom_key_down.h.
const kShift = 1;
const kCtrl = 2;
const kAlt = 4;
const kAltGraph = 8;
// Room for KeyboardEvent.code and .key as UTF-8; longer names ("Unidentified") still fit.
const kKeyNameCapacity = 64;
const kFileList = 'files.txt';
const kCatalogueName = 'VIEW.DAT';
// Keys the browser keeps for itself (reload, full screen, its tools): the viewer gets them
// too, and no screen gives them a meaning.
const kBrowserKeys = new Set(['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12']);
// The bits of the keys a screen takes (offered_key in src/platform/browser/screen_tracker.h),
// each a button of the touch screen's row; the line is the text field of the prompt.
const kOffered = Object.freeze({ enter: 1, up: 2, down: 4, p: 8, q: 16, line: 32 });
// What the viewer hears of a member that could not be read (src/platform/browser/page_bridge.cpp).
const kMemberDamaged = -1;
const kMemberOutOfMemory = -2;
// The window's rule for the size of the screen (src/platform/window/frame_presenter.cpp): a
// whole-number scale is kept while it leaves at most a quarter of the width or the height unused.
const kUnusedShareDenominator = 4;
const kAspectWidth = 4;
const kAspectHeight = 3;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const startScreen = document.getElementById('start-screen');
const ended = document.getElementById('ended');
const endStatus = document.getElementById('end-status');
const magazineNote = document.getElementById('magazine-note');
const printPage = document.getElementById('print-page');
const screenText = document.getElementById('screen-text');
const touchKeys = document.getElementById('touch-keys');
const touchLine = document.getElementById('touch-line');
// The printed page's glyphs (web/page.css), loaded before anything is printed. Should they fail
// to load, the page prints in the fallback font rather than not at all.
const kPrintFont = '16px "ZELK 437"';
const printFont = document.fonts.load(kPrintFont).catch(() => []);

const viewer = {
  module: null,
  running: null, // the promise of the run in progress
  waiter: null, // resolves the viewer's wait for a key
  ending: false, // the page asked the run to end, to load another magazine
  storing: false, // a magazine is being stored: no run may start on half of it
  opening: Promise.resolve(), // magazines are opened one after the other, in the order given
  waits: 0,
  runs: 0,
  codeBuffer: 0,
  keyBuffer: 0,
  members: [], // the members of the magazine's archive, by the number the viewer knows them by
  readers: new Map(), // the members being read, by the viewer's number for the read
  offeredKeys: 0,
};

// What a test or a measurement reads off the page, on the body's data attributes.
function setState(name) {
  document.body.dataset.state = name;
}

// Memory that runs out is the browser's RangeError; anything else that stops a read is damage.
function memberFault(error) {
  return error instanceof RangeError ? kMemberOutOfMemory : kMemberDamaged;
}

const page = {
  openDisplay() {
    startScreen.hidden = true;
    startScreen.textContent = '';
    canvas.hidden = false;
    canvas.focus();
  },
  showScreenText(text) {
    screenText.textContent = text;
  },
  offerKeys(keys) {
    viewer.offeredKeys = keys;
    showTouchKeys();
  },
  showPixels(buffer, pointer, left, top, width, height) {
    const pixels = new Uint8ClampedArray(buffer, pointer, kWidthPx * kHeightPx * kBytesPerPixel);
    context.putImageData(new ImageData(pixels, kWidthPx, kHeightPx), 0, 0, left, top, width, height);
    if (document.body.dataset.firstFrameMs === undefined) {
      document.body.dataset.firstFrameMs = performance.now().toFixed(1);
    }
  },
  showStartScreen() {
    canvas.hidden = true;
    startScreen.hidden = false;
    screenText.textContent = '';
  },
  writeStartScreen(text, rgb) {
    const span = document.createElement('span');
    span.style.color = '#' + rgb.toString(16).padStart(6, '0');
    span.textContent = text;
    startScreen.append(span);
    screenText.append(text);
  },
  print(text) {
    // The dialog lays the sheets out at once: with the glyphs still loading they would come
    // out in the fallback font. They are loaded from the start, so this waits only on a page
    // that has just opened.
    printFont.then(() => {
      printPage.replaceChildren();
      for (const sheet of text.split('\f')) {
        const block = document.createElement('pre');
        block.textContent = sheet;
        printPage.append(block);
      }
      window.print();
    });
  },
  openMember(stream, member) {
    try {
      viewer.readers.set(stream, viewer.members[member].open());
      return 0;
    } catch (error) {
      return memberFault(error);
    }
  },
  async readMember(stream, capacity) {
    try {
      return await viewer.readers.get(stream).read(capacity);
    } catch (error) {
      return memberFault(error);
    }
  },
  closeMember(stream) {
    viewer.readers.get(stream)?.cancel();
    viewer.readers.delete(stream);
  },
  nextEvent() {
    return new Promise((resolve) => {
      viewer.waiter = resolve;
      viewer.waits += 1;
      document.body.dataset.waits = String(viewer.waits);
      setState('waiting');
    });
  },
};

function wake() {
  const waiter = viewer.waiter;
  if (waiter === null) return;
  viewer.waiter = null;
  setState('running');
  waiter();
}

function writeKeyName(pointer, text) {
  viewer.module.stringToUTF8(text, pointer, kKeyNameCapacity);
}

function isFormControl(target) {
  return target instanceof HTMLElement && target.closest('input, button, select, textarea, a') !== null;
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.getElementById('screen-area').requestFullscreen?.();
  }
}

// One key as the viewer takes it, by the event's code and key; the page's key handler and the
// touch screen's buttons both hand keys over so.
// How many keys the event stood for: none for a character that code page 437 lacks.
function deliverKey(code, key, modifiers) {
  writeKeyName(viewer.codeBuffer, code);
  writeKeyName(viewer.keyBuffer, key);
  const keys = viewer.module._zelk_key_down(viewer.codeBuffer, viewer.keyBuffer, modifiers);
  wake();
  return keys;
}

document.addEventListener('keydown', (event) => {
  if (viewer.running === null || isFormControl(event.target) || event.isComposing) return;
  // As in the window, Alt+Enter switches to full screen and back, and is no key of the viewer.
  if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    event.preventDefault();
    if (!event.repeat) toggleFullScreen();
    return;
  }
  const modifiers =
    (event.shiftKey ? kShift : 0) |
    (event.ctrlKey ? kCtrl : 0) |
    (event.altKey ? kAlt : 0) |
    (event.getModifierState('AltGraph') ? kAltGraph : 0);
  deliverKey(event.code, event.key, modifiers);
  if (!kBrowserKeys.has(event.code)) event.preventDefault();
});

function leavesTooMuchUnused(availablePx, usedPx) {
  return (availablePx - usedPx) * kUnusedShareDenominator > availablePx;
}

// The screen's size in device pixels, by the window's rule: the largest whole-number scale of
// the 640x480 frame, unless that leaves too much unused; then the largest 4:3 size, also below
// the frame's own size (a phone). Drawn pixelated, every device pixel shows one of the viewer's
// colours, at any size.
function screenSizePx(widthPx, heightPx) {
  const scale = Math.floor(Math.min(widthPx / kWidthPx, heightPx / kHeightPx));
  const wholeWidth = kWidthPx * scale;
  const wholeHeight = kHeightPx * scale;
  if (scale >= 1 && !leavesTooMuchUnused(widthPx, wholeWidth) && !leavesTooMuchUnused(heightPx, wholeHeight)) {
    return [wholeWidth, wholeHeight];
  }
  if (widthPx * kAspectHeight >= heightPx * kAspectWidth) {
    return [Math.floor((heightPx * kAspectWidth) / kAspectHeight), heightPx];
  }
  return [widthPx, Math.floor((widthPx * kAspectHeight) / kAspectWidth)];
}

// The screen fills the page's width, and its height beside the controls, in whole device pixels.
function fitScreen() {
  const controls = document.getElementById('controls');
  const ratio = window.devicePixelRatio || 1;
  const full = document.fullscreenElement !== null;
  const around = full ? 0 : controls.offsetHeight + ended.offsetHeight + touchKeys.offsetHeight;
  const width = Math.floor((full ? window.innerWidth : document.documentElement.clientWidth) * ratio);
  const height = Math.floor(Math.max(0, window.innerHeight - around) * ratio);
  const [widthPx, heightPx] = screenSizePx(width, height);
  // The screen and the start screen are sized, not their frame: in full screen the browser
  // stretches the frame over the whole display, and the screen stays centred on black in it.
  for (const element of [canvas, startScreen]) {
    element.style.width = `${widthPx / ratio}px`;
    element.style.height = `${heightPx / ratio}px`;
  }
}
window.addEventListener('resize', fitScreen);
document.addEventListener('fullscreenchange', fitScreen);

// About 10 ms of storing names.
const kFilesInASlice = 4096;
const utf8 = new TextEncoder();
const namesAsText = new TextDecoder('utf-8');

// A magazine is { files, damage, home }: files a list of { name: Uint8Array, utf8: boolean, and
// either data: Uint8Array, the file whole, or member: a member of an archive (zip_reader.js),
// read when the viewer reads it }; damage why its archive is damaged as a whole, if it is; home
// the folder of the site it is served from, which becomes the viewer's current folder. Stored
// in the viewer's memory under their names; what was left out, and whether the home became
// current. An archive of many thousands of names is stored a slice at a time, so that the page
// keeps answering meanwhile.
// The module's own allocation. It returns 0 when its memory cannot grow, and a write there
// would land on the module's own data: that is memory running out, and the magazine half
// stored is cleared.
function allocate(size) {
  const pointer = viewer.module._malloc(size);
  if (pointer === 0) throw new RangeError('out of memory');
  return pointer;
}

async function storeMagazine(magazine) {
  viewer.storing = true;
  try {
    return await storeFiles(magazine);
  } catch (error) {
    viewer.module._zelk_clear_magazine();
    throw error;
  } finally {
    viewer.storing = false;
  }
}

async function storeFiles(magazine) {
  const module = viewer.module;
  module._zelk_clear_magazine();
  viewer.members = [];
  viewer.readers.clear();
  let leftOut = 0;
  const longest = magazine.files.reduce((most, file) => Math.max(most, file.name.length), 0);
  const name = allocate(longest + 1);
  for (const [i, file] of magazine.files.entries()) {
    if (i > 0 && i % kFilesInASlice === 0) await new Promise((resolve) => setTimeout(resolve, 0));
    module.HEAPU8.set(file.name, name);
    let stored;
    if (file.member !== undefined) {
      stored = module._zelk_add_member(name, file.name.length, file.utf8 ? 1 : 0, viewer.members.length,
        file.member.readable ? 0 : 1);
      viewer.members.push(file.member);
    } else {
      const bytes = allocate(file.data.length + 1);
      module.HEAPU8.set(file.data, bytes);
      stored = module._zelk_add_file(name, file.name.length, file.utf8 ? 1 : 0, bytes, file.data.length);
      module._free(bytes);
    }
    if (!stored) leftOut += 1;
  }
  module._free(name);
  let home = false;
  if (magazine.home !== undefined) {
    const path = utf8.encode(magazine.home);
    const bytes = allocate(path.length + 1);
    module.HEAPU8.set(path, bytes);
    home = module._zelk_set_current_folder(bytes, path.length) === 1;
    module._free(bytes);
  }
  return { leftOut, home };
}

// The directory to type at the prompt: where the catalogue is, nearest the top.
function directoryToType(files) {
  let best = null;
  for (const file of files) {
    const name = namesAsText.decode(file.name);
    const slash = Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    if (name.slice(slash + 1).toUpperCase() !== kCatalogueName) continue;
    const directory = name.slice(0, slash + 1);
    if (best === null || directory.length < best.length) best = directory;
  }
  return best;
}

function describe(magazine, source, stored) {
  const directory = directoryToType(magazine.files);
  let note = `Magazine: ${source}. `;
  if (magazine.damage) {
    note += `The archive is damaged (${magazine.damage}): opening any file in it stops the viewer with error 72.`;
  } else if (directory === null) {
    note += `It holds no ${kCatalogueName}.`;
  } else if (stored.home || directory === '') {
    note += 'At the prompt, press Enter alone (the current directory).';
  } else {
    note += `At the prompt, type ${directory}`;
  }
  if (stored.leftOut > 0) note += ` ${stored.leftOut} file(s) with names outside code page 437 were left out.`;
  magazineNote.textContent = note;
}

// What went wrong, in words; a failure need not be an Error.
function reason(error) {
  return error?.message || String(error);
}

function fileEntry(path, data) {
  return { name: utf8.encode(path), utf8: true, data };
}

function archiveMagazine(bytes) {
  const { members, damage } = readZip(bytes);
  return { files: members.map((member) => ({ name: member.name, utf8: member.utf8, member })), damage };
}

// The site's own magazine: an archive, or a folder with the list of its files (files.txt),
// stored under the folder's path as the page names it. Either is the viewer's current folder.
async function siteMagazine(source) {
  if (/\.zip$/i.test(source)) {
    const response = await fetch(source);
    if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
    return { ...archiveMagazine(new Uint8Array(await response.arrayBuffer())), home: '' };
  }
  const folder = source.endsWith('/') ? source : `${source}/`;
  const listing = await fetch(folder + kFileList);
  if (!listing.ok) throw new Error(`${folder}${kFileList}: ${listing.status} ${listing.statusText}`);
  const names = (await listing.text()).split(/\r?\n/).filter((name) => name !== '');
  const prefix = folder.replace(/^(\.\/|\/)+/, '');
  const files = await Promise.all(
    names.map(async (name) => {
      const address = folder + name.split('/').map(encodeURIComponent).join('/');
      const response = await fetch(address);
      // A file the list names but the site lacks is missing for the viewer too.
      if (!response.ok) return null;
      return fileEntry(prefix + name, new Uint8Array(await response.arrayBuffer()));
    }),
  );
  return { files: files.filter((file) => file !== null), home: prefix };
}

async function zipFile(file) {
  return archiveMagazine(new Uint8Array(await file.arrayBuffer()));
}

// Files chosen with the folder picker carry their path below the chosen folder's parent.
async function chosenFolder(fileList) {
  const files = await Promise.all(
    Array.from(fileList, async (file) =>
      fileEntry(file.webkitRelativePath || file.name, new Uint8Array(await file.arrayBuffer()))),
  );
  return { files };
}

async function entryFiles(entry) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [fileEntry(entry.fullPath.replace(/^\/+/, ''), new Uint8Array(await file.arrayBuffer()))];
  }
  const reader = entry.createReader();
  const children = [];
  // A folder's reader hands out its entries in batches until one comes empty.
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    children.push(...batch);
  }
  const files = await Promise.all(children.map(entryFiles));
  return files.flat();
}

// A dropped ZIP is read as an archive; anything else (a folder, loose files) as files.
async function droppedMagazine(dataTransfer) {
  const entries = Array.from(dataTransfer.items, (item) => item.webkitGetAsEntry?.()).filter(Boolean);
  if (entries.length === 1 && entries[0].isFile && /\.zip$/i.test(entries[0].name)) {
    return zipFile(dataTransfer.files[0]);
  }
  if (entries.length > 0) return { files: (await Promise.all(entries.map(entryFiles))).flat() };
  return chosenFolder(dataTransfer.files);
}

function run() {
  if (viewer.running !== null || viewer.storing) return;
  ended.hidden = true;
  setState('running');
  viewer.runs += 1;
  document.body.dataset.runs = String(viewer.runs);
  viewer.running = viewer.module.ccall('zelk_run', 'number', [], [], { async: true });
  viewer.running.then(
    (status) => {
      viewer.running = null;
      if (viewer.ending) return;
      setState('ended');
      document.body.dataset.exitStatus = String(status);
      endStatus.textContent =
        status === 0 ? 'The viewer has ended.' : `The viewer stopped with error ${status}.`;
      ended.hidden = false;
      fitScreen();
      document.getElementById('start-again').focus();
    },
    (error) => failed(error),
  );
}

// The module itself broke down (a fault the viewer has no error number for): it cannot run
// again, and the page says so instead of leaving a screen that no longer answers.
function failed(error) {
  setState('failed');
  page.offerKeys(0);
  canvas.hidden = true;
  startScreen.hidden = false;
  startScreen.textContent = `The viewer failed: ${reason(error)}. Reload the page to start again.`;
}

// Another magazine: the run in progress ends the way closing the window ends it, then a new
// one starts with the new files.
async function openMagazine(magazine, source) {
  if (viewer.running !== null) {
    viewer.ending = true;
    viewer.module._zelk_request_end();
    wake();
    await viewer.running;
    viewer.ending = false;
  }
  describe(magazine, source, await storeMagazine(magazine));
  canvas.focus();
  run();
}

function openFrom(load, source) {
  const loading = load();
  loading.catch(() => {}); // reported below, once it is this magazine's turn
  viewer.opening = viewer.opening.then(async () => {
    try {
      await openMagazine(await loading, source);
    } catch (error) {
      magazineNote.textContent = `Could not read ${source}: ${reason(error)}`;
    }
  });
}

document.getElementById('start-again').addEventListener('click', () => {
  canvas.focus();
  run();
});
document.getElementById('choose-folder').addEventListener('change', (event) => {
  const input = event.target;
  if (input.files.length > 0) openFrom(() => chosenFolder(input.files), 'the chosen folder');
});
document.getElementById('choose-zip').addEventListener('change', (event) => {
  const file = event.target.files[0];
  if (file) openFrom(() => zipFile(file), file.name);
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  const transfer = event.dataTransfer;
  const name = transfer.files.length === 1 ? transfer.files[0].name : 'the dropped files';
  // The entries must be taken while the event lasts (openFrom starts the load at once); their
  // contents can be read later.
  openFrom(() => droppedMagazine(transfer), name);
});
canvas.addEventListener('pointerdown', () => canvas.focus());

// The touch screen's row: a button for each key the screen takes, and at the prompt a text
// field, which brings up the phone's keyboard. A tap is the key as the key handler delivers it.
const kTouchKeys = [
  { bit: kOffered.enter, code: 'Enter', key: 'Enter', label: 'Enter', text: 'Enter' },
  { bit: kOffered.up, code: 'ArrowUp', key: 'ArrowUp', label: 'Up', text: '\u2191' },
  { bit: kOffered.down, code: 'ArrowDown', key: 'ArrowDown', label: 'Down', text: '\u2193' },
  { bit: kOffered.p, code: 'KeyP', key: 'p', label: 'P, print the page', text: 'P' },
  { bit: kOffered.q, code: 'KeyQ', key: 'q', label: 'Q, quit', text: 'Q' },
];
const coarsePointer = window.matchMedia('(pointer: coarse)');
let touchSeen = false;
// What the text field held when it last typed into the line; the field is emptied when the
// prompt is over.
let typedLine = '';

function showTouchKeys() {
  const touch = coarsePointer.matches || touchSeen;
  const keys = touch ? viewer.offeredKeys : 0;
  for (const button of touchKeys.querySelectorAll('button')) {
    button.hidden = (keys & Number(button.dataset.bit)) === 0;
  }
  const line = (keys & kOffered.line) !== 0;
  if (!line) {
    touchLine.value = '';
    typedLine = '';
    if (document.activeElement === touchLine) canvas.focus();
  }
  touchLine.hidden = !line;
  if (touchKeys.hidden !== (keys === 0)) {
    touchKeys.hidden = keys === 0;
    fitScreen();
  }
}

for (const touchKey of kTouchKeys) {
  const button = document.createElement('button');
  button.type = 'button';
  button.dataset.bit = String(touchKey.bit);
  button.setAttribute('aria-label', touchKey.label);
  button.textContent = touchKey.text;
  button.hidden = true;
  // The canvas keeps the focus, so that a keyboard still types after a tap.
  button.addEventListener('mousedown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    if (viewer.running !== null) deliverKey(touchKey.code, touchKey.key, 0);
  });
  touchKeys.append(button);
}

// The line follows the field: what the field lost is erased from the line's end, what it
// gained is typed, character by character, as typed keys are. A character the line does not
// take (one code page 437 lacks) leaves the field too, so that the two stay alike and an
// erase in the field erases what the line holds.
function typeFieldIntoLine() {
  if (viewer.running === null) return;
  const before = Array.from(typedLine);
  const after = Array.from(touchLine.value);
  let same = 0;
  while (same < before.length && same < after.length && before[same] === after[same]) same++;
  for (let i = same; i < before.length; i++) deliverKey('Backspace', 'Backspace', 0);
  const taken = after.slice(0, same);
  for (const character of after.slice(same)) {
    if (deliverKey('', character, 0) > 0) taken.push(character);
  }
  typedLine = taken.join('');
  if (touchLine.value !== typedLine) touchLine.value = typedLine;
}

function clearField() {
  touchLine.value = '';
  typedLine = '';
}

touchLine.addEventListener('input', typeFieldIntoLine);
touchLine.addEventListener('keydown', (event) => {
  if (viewer.running === null) return;
  if (event.key === 'Enter' || event.key === 'Escape') {
    event.preventDefault();
    typeFieldIntoLine();
    deliverKey(event.key, event.key, 0);
    clearField();
  } else if (event.key === 'Backspace' && touchLine.value === '') {
    // Nothing left in the field to erase: the line may still hold what a keyboard typed.
    deliverKey('Backspace', 'Backspace', 0);
  }
});
coarsePointer.addEventListener('change', showTouchKeys);
window.addEventListener('touchstart', () => {
  touchSeen = true;
  showTouchKeys();
}, { once: true, passive: true });

async function start() {
  fitScreen();
  const source = new URLSearchParams(location.search).get('magazine') ?? document.body.dataset.magazine;
  const [module, magazine] = await Promise.all([
    createZelkModule({ zelkPage: page, onAbort: failed }),
    siteMagazine(source).catch((error) => {
      magazineNote.textContent = `Could not read ${source}: ${reason(error)}`;
      return null;
    }),
  ]);
  viewer.module = module;
  viewer.codeBuffer = allocate(kKeyNameCapacity);
  viewer.keyBuffer = allocate(kKeyNameCapacity);
  if (magazine !== null) {
    describe(magazine, source, await storeMagazine(magazine));
  }
  canvas.focus();
  run();
}

// Browsers load neither the page's modules nor its magazine from the file system: the page's
// own line says so (web/index.html), and the page goes no further.
if (location.protocol !== 'file:') {
  // A magazine opened while the page still starts waits for the start.
  viewer.opening = start().catch((error) => {
    magazineNote.textContent = `The viewer could not start: ${reason(error)}`;
  });
}
