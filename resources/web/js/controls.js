// Controls bound to one parameter each: knobs for the sound, sliders for the visual settings,
// switches for two-valued parameters. A control owns its element and its pointer and keyboard
// handling, and reports every change as a gesture (begin, values, end) to its owner; it shows
// the value the owner sets, so the instrument's own updates land in the same place. A gesture
// opens with its first change of value, so a press, a key or a wheel turn that changes
// nothing sends nothing.

const kKnobDragPixels = 220;      // a full turn of the knob over this many pixels of drag
const kFineFactor = 0.1;          // with Shift held, moves are ten times finer
const kArrowFraction = 0.01;      // arrow keys move 1 % of the range
const kPageFraction = 0.1;        // PageUp and PageDown move 10 %
const kWheelIdleMs = 300;         // a wheel gesture ends when the wheel rests this long
// A mouse wheel sends one event per notch: in lines or pages, or many pixels at once (about
// 100 in Chromium, 120 in the legacy wheelDelta of both engines). Each notch moves one arrow
// step. A touchpad sends many small pixel deltas; they move in proportion to the distance.
const kWheelNotchPixels = 100;
const kWheelNotchLegacyDelta = 120;
const kWheelPixelsPerRange = 1000; // touchpad scrolling crosses the whole range over this distance

// The parameter's name stays the accessible name; a visible label that the name does not
// already hold becomes its description, so a screen reader says both.
function describeByLabel(element, param, labelElement) {
  if (param.name.toLowerCase().includes(param.label.toLowerCase())) return;
  labelElement.id = `param-label-${param.id}`;
  element.setAttribute('aria-describedby', labelElement.id);
}

function make(tag, className, parent) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (parent) parent.appendChild(element);
  return element;
}

class ParamControl {
  // param: a Param; gesture(param, kind, normalized) with kind 'begin', 'set' or 'end'.
  constructor(param, gesture) {
    this.param = param;
    this.gesture = gesture;
    this.dragging = false;
    this.inGesture = false;
    this.wheelTimer = 0;
    this.wheelRaw = 0;   // unsnapped position of a touchpad scroll, so small moves add up
  }

  // Sends a new value, opening the gesture first; false when the value stays as it is.
  change(normalized) {
    const p = this.param;
    const n = p.snapNormalized(Math.min(1, Math.max(0, normalized)));
    if (n === p.normalized) return false;
    if (!this.inGesture) {
      this.inGesture = true;
      this.gesture(p, 'begin', p.normalized);
    }
    this.gesture(p, 'set', n);
    return true;
  }

  endGesture() {
    if (!this.inGesture) return;
    this.inGesture = false;
    this.gesture(this.param, 'end', this.param.normalized);
  }

  // The moves of one wheel turn or one scroll form one gesture.
  onWheel(event) {
    if (this.dragging || event.deltaY === 0) return;
    event.preventDefault();
    const p = this.param;
    const fine = event.shiftKey ? kFineFactor : 1;
    const notch = event.deltaMode !== WheelEvent.DOM_DELTA_PIXEL || Math.abs(event.deltaY) >= kWheelNotchPixels
      || Math.abs(event.wheelDeltaY || 0) >= kWheelNotchLegacyDelta;
    if (!this.wheelTimer) this.wheelRaw = p.normalized;
    if (notch) {
      const step = p.stepped ? 1 / p.stepCount : kArrowFraction * fine;
      this.wheelRaw = p.snapNormalized(p.normalized - Math.sign(event.deltaY) * step);
    } else {
      this.wheelRaw = Math.min(1, Math.max(0, this.wheelRaw - (event.deltaY / kWheelPixelsPerRange) * fine));
    }
    this.change(this.wheelRaw);
    clearTimeout(this.wheelTimer);
    this.wheelTimer = setTimeout(() => {
      this.wheelTimer = 0;
      this.endGesture();
    }, kWheelIdleMs);
  }

  // A whole gesture of one step: begin, the new value, end; nothing when the value stays.
  commit(normalized) {
    if (this.change(normalized) && !this.dragging && !this.wheelTimer) this.endGesture();
  }

  keyTarget(event) {
    const p = this.param;
    const fine = event.shiftKey ? kFineFactor : 1;
    const step = p.stepped ? 1 / p.stepCount : kArrowFraction * fine;
    const page = p.stepped ? Math.max(step, kPageFraction) : kPageFraction * fine;
    switch (event.key) {
      case 'ArrowUp':
      case 'ArrowRight':
        return p.normalized + step;
      case 'ArrowDown':
      case 'ArrowLeft':
        return p.normalized - step;
      case 'PageUp':
        return p.normalized + page;
      case 'PageDown':
        return p.normalized - page;
      case 'Home':
        return 0;
      case 'End':
        return 1;
      default:
        return null;
    }
  }

  attachSliderBehaviour(element) {
    element.setAttribute('role', 'slider');
    element.tabIndex = 0;
    element.setAttribute('aria-label', this.param.name);
    element.addEventListener('keydown', (event) => {
      const target = this.keyTarget(event);
      if (target === null) return;
      event.preventDefault();
      this.commit(Math.min(1, Math.max(0, target)));
    });
    element.addEventListener('dblclick', (event) => {
      event.preventDefault();
      this.commit(this.param.defaultNormalized);
    });
    element.addEventListener('wheel', (event) => this.onWheel(event), { passive: false });
    element.addEventListener('pointerdown', (event) => this.onPointerDown(event));
    element.addEventListener('pointermove', (event) => this.onPointerMove(event));
    element.addEventListener('pointerup', (event) => this.onPointerUp(event));
    element.addEventListener('pointercancel', (event) => this.onPointerUp(event));
  }

  onPointerDown(event) {
    if (event.button !== 0 || this.dragging) return;
    event.preventDefault();
    this.element.focus({ preventScroll: true });
    this.element.setPointerCapture(event.pointerId);
    this.dragging = true;
    this.element.classList.add('is-dragging');
    this.startDrag(event);
  }

  onPointerMove(event) {
    if (!this.dragging) return;
    this.drag(event);
  }

  onPointerUp(event) {
    if (!this.dragging) return;
    this.dragging = false;
    this.element.classList.remove('is-dragging');
    if (this.element.hasPointerCapture(event.pointerId)) this.element.releasePointerCapture(event.pointerId);
    if (!this.wheelTimer) this.endGesture();
  }

  showValue() {
    const p = this.param;
    const text = p.formatValue();
    this.element.setAttribute('aria-valuenow', String(p.value));
    this.element.setAttribute('aria-valuetext', text);
    this.element.style.setProperty('--n', p.normalized.toFixed(4));
    if (this.valueElement) this.valueElement.textContent = text;
  }

  setAriaRange() {
    this.element.setAttribute('aria-valuemin', String(this.param.min));
    this.element.setAttribute('aria-valuemax', String(this.param.max));
  }
}

// A knob: vertical or horizontal drag moves it relative to where the drag began; Shift makes
// the move finer, and changing Shift mid-drag re-anchors so the value never jumps.
export class Knob extends ParamControl {
  constructor(param, gesture) {
    super(param, gesture);
    const root = make('div', 'knob');
    root.dataset.param = param.name;
    const dial = make('div', 'knob-dial', root);
    make('div', 'knob-ring', dial);
    const cap = make('div', 'knob-cap', dial);
    make('i', 'knob-pointer', cap);
    const label = make('div', 'knob-label', root);
    label.textContent = param.label;
    this.valueElement = make('div', 'knob-value', root);
    if (param.texts) root.classList.add('is-stepped');
    this.element = root;
    this.attachSliderBehaviour(root);
    describeByLabel(root, param, label);
    this.setAriaRange();
    this.showValue();
  }

  startDrag(event) {
    this.anchor = { x: event.clientX, y: event.clientY, n: this.param.normalized, fine: event.shiftKey };
  }

  drag(event) {
    const a = this.anchor;
    if (event.shiftKey !== a.fine) {
      this.anchor = { x: event.clientX, y: event.clientY, n: this.rawNormalized ?? this.param.normalized, fine: event.shiftKey };
      return;
    }
    const pixels = (event.clientX - a.x) - (event.clientY - a.y);
    const scale = a.fine ? kFineFactor : 1;
    // Stepped knobs keep the unsnapped position so slow drags still reach the next step.
    this.rawNormalized = Math.min(1, Math.max(0, a.n + (pixels / kKnobDragPixels) * scale));
    this.change(this.rawNormalized);
  }

  onPointerUp(event) {
    this.rawNormalized = undefined;
    super.onPointerUp(event);
  }
}

// A horizontal slider for the visual settings: pressing on the track jumps to that place,
// dragging follows the pointer; with Shift the drag is finer and relative.
export class Slider extends ParamControl {
  constructor(param, gesture) {
    super(param, gesture);
    const root = make('div', 'slider');
    root.dataset.param = param.name;
    const head = make('div', 'slider-head', root);
    const label = make('span', 'slider-label', head);
    label.textContent = param.label;
    this.valueElement = make('span', 'slider-value', head);
    this.track = make('div', 'slider-track', root);
    make('div', 'slider-fill', this.track);
    make('div', 'slider-thumb', this.track);
    this.element = root;
    this.attachSliderBehaviour(root);
    describeByLabel(root, param, label);
    this.setAriaRange();
    this.showValue();
  }

  positionOf(event) {
    const box = this.track.getBoundingClientRect();
    return box.width > 0 ? (event.clientX - box.left) / box.width : this.param.normalized;
  }

  startDrag(event) {
    this.anchor = { x: event.clientX, n: this.param.normalized, fine: event.shiftKey };
    if (!event.shiftKey) this.change(this.positionOf(event));
  }

  drag(event) {
    if (event.shiftKey !== this.anchor.fine) {
      this.anchor = { x: event.clientX, n: this.param.normalized, fine: event.shiftKey };
      return;
    }
    if (!this.anchor.fine) {
      this.change(this.positionOf(event));
      return;
    }
    const width = this.track.getBoundingClientRect().width || 1;
    const n = this.anchor.n + ((event.clientX - this.anchor.x) / width) * kFineFactor;
    this.change(Math.min(1, Math.max(0, n)));
  }
}

// A two-valued parameter: a button that switches between its two values.
export class Switch {
  constructor(param, gesture, className = 'switch') {
    this.param = param;
    this.gesture = gesture;
    const root = make('button', className);
    root.type = 'button';
    root.dataset.param = param.name;
    root.setAttribute('role', 'switch');
    root.setAttribute('aria-label', param.name);
    make('span', 'switch-light', root);
    const label = make('span', 'switch-label', root);
    label.textContent = param.label;
    describeByLabel(root, param, label);
    root.addEventListener('click', () => {
      const n = this.param.normalized >= 0.5 ? 0 : 1;
      this.gesture(this.param, 'begin', n);
      this.gesture(this.param, 'set', n);
      this.gesture(this.param, 'end', n);
    });
    this.element = root;
    this.showValue();
  }

  showValue() {
    const on = this.param.normalized >= 0.5;
    this.element.setAttribute('aria-checked', on ? 'true' : 'false');
    this.element.classList.toggle('is-on', on);
  }
}

export function controlFor(param, gesture, kind) {
  if (param.type === 'bool') return new Switch(param, gesture);
  return kind === 'slider' ? new Slider(param, gesture) : new Knob(param, gesture);
}
