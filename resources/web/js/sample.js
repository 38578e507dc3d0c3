// Giving the instrument a sample: a file dropped anywhere on the page or chosen with the file
// input is read whole and sent as the sample-data message; the instrument answers whether it
// loaded. The page remembers which file it sent so it can show that name when the answer is yes.

import { MsgTag, arbitraryMessage } from './protocol.js';

export class SampleDrop {
  // post(message) sends to the instrument; onSent(fileName) is told when bytes went out.
  constructor(post, onSent) {
    this.post = post;
    this.onSent = onSent;
    this.pendingName = null;
  }

  async send(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length === 0) return;
    this.pendingName = file.name;
    this.post(arbitraryMessage(MsgTag.SampleData, bytes));
    this.onSent(file.name);
  }

  // The name of the file the latest answer is about, once.
  takePendingName() {
    const name = this.pendingName;
    this.pendingName = null;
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
