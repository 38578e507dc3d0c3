// Giving the instrument a sample: a file dropped anywhere on the page or chosen with the file
// input is read and sent as the sample-data message; the instrument answers whether it
// loaded. The page remembers which file it sent so it can show that name when the answer is
// yes. The file is read and encoded in parts, so a large file never freezes the page, and
// every file gets a visible word: loading at once, or why it cannot be sent.

import { MsgTag, arbitraryTextMessage, asciiText, base64EncodeInto, base64EncodedLength } from './protocol.js';

// The kit takes a message whose base64 text is at most 2^31 - 1 characters long (the most a
// script string can hold, too), and the text is 4/3 of the file; the message's own words
// need a little room besides. About 1.5 GiB, below the instrument's 2^31-byte file limit.
const kMessageRoomChars = 1024;
export const kMaxSampleBytes = 3 * Math.floor((2 ** 31 - 1 - kMessageRoomChars) / 4);
const kMaxSampleText = `${(kMaxSampleBytes / 2 ** 30).toFixed(1)} GiB`;
// The file is read in parts; each part is encoded in pieces of whole 3-byte groups into a
// buffer of base64 codes and becomes one text, so the parts' texts join without padding
// between them. Encoding runs for a short turn and then lets the page draw and answer.
const kReadPartBytes = 3 * (1 << 22);
const kPieceBytes = 3 * (1 << 16);
const kTurnMs = 30;
const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

export class SampleDrop {
  #pendingName = null; // the file sent last, until an answer takes it

  // post(message) sends to the instrument; show(text, className, ms) shows a status of the
  // sample line ('is-busy' or 'is-error') for ms milliseconds, or until the next one (0).
  constructor(post, show) {
    this.post = post;
    this.show = show;
    this.sending = 0;   // the latest file taken; an older one still being read gives way
  }

  async send(file) {
    const ticket = ++this.sending;
    const name = file.name;
    if (file.size === 0) {
      this.show(`${name} is empty`, 'is-error');
      return;
    }
    if (file.size > kMaxSampleBytes) {
      this.show(`${name} is too large: samples up to ${kMaxSampleText} can be sent`, 'is-error');
      return;
    }
    this.show(`Loading ${name}…`, 'is-busy', 0);
    let data;
    try {
      data = await this.encode(file, ticket);
    } catch (error) {
      // A failed read rejects with a DOMException; a buffer or text larger than the script
      // engine can hold throws a RangeError.
      if (!(error instanceof DOMException || error instanceof RangeError)) throw error;
      if (ticket !== this.sending) return;
      this.show(`${name} ${error instanceof RangeError ? 'is too large to send' : 'could not be read'}`, 'is-error');
      return;
    }
    if (data === null) return;
    this.#pendingName = name;
    this.post(arbitraryTextMessage(MsgTag.SampleData, data));
    this.show(`Loading ${name}…`, 'is-busy');
  }

  // The file's base64 text; null when a newer file took over.
  async encode(file, ticket) {
    const codes = new Uint8Array(base64EncodedLength(Math.min(file.size, kReadPartBytes)));
    const texts = [];
    let turnStart = performance.now();
    for (let part = 0; part < file.size; part += kReadPartBytes) {
      const bytes = new Uint8Array(await file.slice(part, part + kReadPartBytes).arrayBuffer());
      let written = 0;
      for (let offset = 0; offset < bytes.length; offset += kPieceBytes) {
        if (ticket !== this.sending) return null;
        written = base64EncodeInto(bytes.subarray(offset, offset + kPieceBytes), codes, written);
        if (performance.now() - turnStart > kTurnMs) {
          await nextTurn();
          turnStart = performance.now();
        }
      }
      texts.push(asciiText(codes.subarray(0, written)));
    }
    return ticket === this.sending ? texts.join('') : null;
  }

  // The name of the file sent last that the instrument has not answered yet, or null.
  get pendingName() {
    return this.#pendingName;
  }

  // The name of the file the latest answer is about, once.
  takePendingName() {
    const name = this.#pendingName;
    this.#pendingName = null;
    return name;
  }

  attach(root, input, dropHint) {
    let depth = 0;
    const hasFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
    root.addEventListener('dragenter', (event) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      depth++;
      dropHint.classList.add('is-visible');
    });
    root.addEventListener('dragover', (event) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    });
    root.addEventListener('dragleave', () => {
      depth = Math.max(0, depth - 1);
      if (depth === 0) dropHint.classList.remove('is-visible');
    });
    root.addEventListener('drop', (event) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      depth = 0;
      dropHint.classList.remove('is-visible');
      const file = event.dataTransfer.files[0];
      if (file) this.send(file);
    });
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      if (file) this.send(file);
      input.value = '';
    });
  }
}
