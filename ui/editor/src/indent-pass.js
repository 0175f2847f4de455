// The indentation of many lines in one walk down the document. The
// language's own rules decide each line, exactly as the editor's
// line-by-line indentation does, but the syntax node at a line's start is
// found from the node found at the previous line's start instead of from
// the top of the tree. From the top, each line costs the depth of the tree,
// and a page of thousands of unclosed elements took many seconds.
import { MountedTree } from '@lezer/common';
import { TreeIndentContext, indentService } from '@codemirror/language';

// Whether a node holds a position, in the tree's own sense (side -1 lets
// a node end there, side 0 neither start nor end there).
function holds(node, pos, side) {
  if (node.from === node.to) return false;
  if (side < 1 ? node.from >= pos : node.from > pos) return false;
  if (side > -1 ? node.to <= pos : node.to < pos) return false;
  return true;
}

function hasOverlay(node) {
  const tree = node.tree;
  const mount = tree && MountedTree.get(tree);
  return !!(mount && mount.overlay);
}

// Follows the innermost node around line starts given in increasing order.
// `keepFrom(node)` is a position from which a line start inside the node is
// to be kept as it is (Infinity for never); the walk answers whether any
// node around the line asks that.
export class LineWalk {
  constructor(tree, keepFrom = () => Infinity) {
    this.tree = tree;
    this.keepFrom = keepFrom;
    this.path = [];
    this.keep = [];
    // The first node of the path that holds another language laid over
    // parts of it; below it the path is found afresh at every line, since
    // moving in or out of those parts changes the whole route down.
    this.overlayAt = -1;
    this.push(tree.topNode);
  }

  push(node) {
    const below = this.keep.length ? this.keep[this.keep.length - 1] : Infinity;
    if (this.overlayAt < 0 && hasOverlay(node)) this.overlayAt = this.path.length;
    this.path.push(node);
    this.keep.push(Math.min(below, this.keepFrom(node)));
  }

  cut(length) {
    this.path.length = length;
    this.keep.length = length;
    if (this.overlayAt >= length) this.overlayAt = -1;
  }

  get node() {
    return this.path[this.path.length - 1];
  }

  moveTo(pos) {
    let n = this.path.length;
    if (this.overlayAt >= 0) n = Math.min(n, this.overlayAt + 1);
    while (n > 1 && !holds(this.path[n - 1], pos, 0)) n--;
    this.cut(n);
    let node = this.path[n - 1];
    // The tree answers its top node for a position it does not hold.
    if (n === 1 && !holds(node, pos, 0)) return;
    for (let inner; (inner = node.enter(pos, 0)); node = inner) this.push(inner);
  }

  keptAt(pos) {
    return this.keep[this.keep.length - 1] <= pos;
  }

  // The indentation column the language gives the line starting at `pos`
  // (the walk moved there), or null when it has none.
  indentation(cx, pos) {
    for (const service of cx.state.facet(indentService)) {
      const result = service(cx, pos);
      if (result !== undefined) return result;
    }
    const tree = this.tree;
    if (tree.length < pos) return null;
    let stack;
    let inner;
    if (this.overlayAt >= 0) {
      stack = tree.resolveStack(pos);
      inner = tree.resolveInner(pos, -1).resolve(pos, 0).enterUnfinishedNodesBefore(pos);
    } else {
      stack = this.node;
      let before = stack;
      if (holds(before, pos, -1)) for (let next; (next = before.enter(pos, -1)); ) before = next;
      inner = before.resolve(pos, 0).enterUnfinishedNodesBefore(pos);
    }
    // Nodes left unfinished just before the line count as around it.
    if (inner !== stack.node) {
      const add = [];
      const top = stack.node;
      for (let cur = inner; cur && !(cur.from < top.from || cur.to > top.to ||
        (cur.from === top.from && cur.type === top.type)); cur = cur.parent) add.push(cur);
      for (let i = add.length - 1; i >= 0; i--) stack = { node: add[i], next: stack };
    }
    // `continue` asks the nodes of the given stack in turn, with the
    // language's default for nodes that carry no rule of their own.
    return TreeIndentContext.create(cx, pos, { node: null, next: stack }).continue();
  }
}

