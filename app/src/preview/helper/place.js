// Where the tag-name label of one box goes, so that labels cover neither
// the page's text nor each other where that can be helped.

export const LABEL_HEIGHT = 16;
export const ABOVE_ROOM = LABEL_HEIGHT + 2;
export const RIGHT_EDGE_ROOM = 120;
export const BAND_HEIGHT = 32;

export function labelWidth(name) {
  return String(name).length * 7 + 8;
}

// More than 1 px of overlap on both axes.
export function overlaps(a, b) {
  return Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
}

// Rectangles sorted into horizontal bands, so a hit test looks only at the
// few rectangles near it.
export class BandGrid {
  constructor(band = BAND_HEIGHT) {
    this.band = band;
    this.bands = new Map();
  }

  rows(rect) {
    return [Math.floor(rect.top / this.band), Math.floor(rect.bottom / this.band)];
  }

  add(rect) {
    const [first, last] = this.rows(rect);
    for (let row = first; row <= last; row++) {
      let list = this.bands.get(row);
      if (!list) this.bands.set(row, (list = []));
      list.push(rect);
    }
  }

  hits(rect) {
    const [first, last] = this.rows(rect);
    for (let row = first; row <= last; row++) {
      for (const other of this.bands.get(row) ?? []) if (overlaps(rect, other)) return true;
    }
    return false;
  }
}

// The candidate label rectangles of a box (document coordinates), best
// first: above the box, then inside its top edge; within each, starting at
// its left, then ending at its right edge.
export function labelCandidates(box, name, docWidth) {
  const width = labelWidth(name);
  const tops = box.top >= ABOVE_ROOM ? [box.top - ABOVE_ROOM, box.top] : [box.top];
  const sides = docWidth - box.left < RIGHT_EDGE_ROOM ? ["right"] : ["left", "right"];
  const out = [];
  for (const top of tops) {
    for (const side of sides) {
      const left = side === "left" ? box.left - 2 : box.right - width;
      out.push({ left, top, right: left + width, bottom: top + LABEL_HEIGHT, side });
    }
  }
  return out;
}

// The chosen rectangle and whether it lies over text. The chosen label is
// added to `labels`.
export function placeLabel(box, name, docWidth, text, labels) {
  const candidates = labelCandidates(box, name, docWidth);
  const clear = candidates.find((rect) => !text.hits(rect) && !labels.hits(rect));
  const chosen = clear ?? candidates.find((rect) => !text.hits(rect)) ?? candidates[0];
  labels.add(chosen);
  return { rect: chosen, overText: !clear && text.hits(chosen) };
}
