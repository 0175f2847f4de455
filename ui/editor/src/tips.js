// Hover tips in teaching files: what a tag, CSS property or colour name
// means, and a look at the picture an address points to.
import { hoverTooltip, closeHoverTooltips } from '@codemirror/view';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { el } from './dom.js';

export const TIP_DELAY_MS = 600;
const TIP_PARSE_MS = 50;
const PICTURE_ENDINGS = /\.(png|jpe?g|gif|webp|bmp|ico|svg)$/i;

export const CSS_COLOR_NAMES = new Set((
  'aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown ' +
  'burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan ' +
  'darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid darkred ' +
  'darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink ' +
  'deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold ' +
  'goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush ' +
  'lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey ' +
  'lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime ' +
  'limegreen linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen ' +
  'mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin ' +
  'navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise ' +
  'palevioletred papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue ' +
  'saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow ' +
  'springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen'
).split(' '));

function inside(node, name) {
  for (let p = node.parent; p; p = p.parent) if (p.name === name) return p;
  return null;
}

function hasError(node) {
  let found = false;
  node.toTree().iterate({ enter(n) { if (n.type.isError) found = true; return !found; } });
  return found;
}

// What the mouse rests on: a word to explain or a picture address.
export function tipTargetAt(state, pos) {
  const tree = ensureSyntaxTree(state, Math.min(state.doc.length, pos + 200), TIP_PARSE_MS) || syntaxTree(state);
  const doc = state.doc;
  for (const side of [1, -1]) {
    const node = tree.resolveInner(pos, side);
    if (node.from > pos || node.to < pos) continue;
    const parent = node.parent;
    const word = () => doc.sliceString(node.from, node.to).toLowerCase();
    if (node.name === 'TagName' && parent &&
      (parent.name === 'OpenTag' || parent.name === 'CloseTag' || parent.name === 'SelfClosingTag')) {
      return { kind: 'tag', word: word(), from: node.from, to: node.to };
    }
    if (node.name === 'PropertyName' && parent && parent.name === 'Declaration') {
      return { kind: 'word', word: word(), from: node.from, to: node.to };
    }
    if (node.name === 'ValueName' && inside(node, 'Declaration') && CSS_COLOR_NAMES.has(word())) {
      return { kind: 'color', word: word(), from: node.from, to: node.to };
    }
    const picture = pictureTarget(doc, node);
    if (picture) return picture;
  }
  return null;
}

function pictureTarget(doc, node) {
  let value = null;
  if (node.name === 'AttributeValue' || node.name === 'UnquotedAttributeValue') value = node;
  else if (node.parent && node.parent.name === 'AttributeValue') value = node.parent;
  if (value) {
    const attr = value.parent;
    const nameNode = attr && attr.name === 'Attribute' ? attr.getChild('AttributeName') : null;
    const attrName = nameNode ? doc.sliceString(nameNode.from, nameNode.to).toLowerCase() : '';
    if (attrName !== 'src' && attrName !== 'poster') return null;
    let text = doc.sliceString(value.from, value.to);
    if (value.name === 'AttributeValue') {
      const q = text[0];
      if ((q === '"' || q === "'")) {
        if (text.length < 2 || text[text.length - 1] !== q) return null;
        text = text.slice(1, -1);
      }
    }
    const src = text.trim();
    return isPicture(src) ? { kind: 'picture', src, from: value.from, to: value.to } : null;
  }
  let call = null;
  for (let p = node; p; p = p.parent) {
    if (p.name === 'CallLiteral') { call = p; break; }
    if (p.name === 'Declaration' || p.name === 'Block') break;
  }
  if (!call || !inside(call, 'Declaration')) return null;
  const tag = call.getChild('CallTag');
  if (!tag || doc.sliceString(tag.from, tag.to).toLowerCase() !== 'url' || hasError(call)) return null;
  const open = call.getChild('(');
  const close = call.getChild(')');
  if (!open || !close) return null;
  let arg = doc.sliceString(open.to, close.from).trim();
  const q = arg[0];
  if ((q === '"' || q === "'") && arg.length >= 2 && arg[arg.length - 1] === q) arg = arg.slice(1, -1).trim();
  return isPicture(arg) ? { kind: 'picture', src: arg, from: call.from, to: call.to } : null;
}

export function isPicture(src) {
  if (!src) return false;
  if (/^data:image\//i.test(src)) return true;
  const path = src.split(/[?#]/)[0];
  const last = path.slice(path.lastIndexOf('/') + 1);
  if (!last) return false;
  return !last.includes('.') || PICTURE_ENDINGS.test(last);
}

export function pictureName(src) {
  const path = src.split(/[?#]/)[0];
  const last = path.slice(path.lastIndexOf('/') + 1);
  try { return decodeURIComponent(last); } catch { return last; }
}

const saveText = (name) => `Save your project first. Then put ${name} in its folder.`;
const missingText = (name) => `Quillbay cannot find ${name} in this folder.`;

function rowOf(map, word) {
  if (!map) return null;
  if (map instanceof Map) return map.get(word) || null;
  return Object.hasOwn(map, word) ? map[word] : null;
}

export function createTips({ lookup, onHelpWord, pictureFor } = {}) {
  let lists = null; // the promise of the look-up lists, kept once it worked

  function askLists() {
    if (!lists) {
      lists = Promise.resolve()
        .then(() => (lookup ? lookup() : null))
        .catch(() => { lists = null; return null; });
    }
    return lists;
  }

  function explainTip(target, row) {
    return {
      pos: target.from,
      end: target.to,
      above: false,
      create(view) {
        const dom = el('div', 'explain-tip');
        const head = el('div', 'explain-head');
        if (row.color) {
          const swatch = el('span', 'explain-swatch');
          swatch.style.background = String(row.color);
          head.appendChild(swatch);
        }
        head.appendChild(el('code', 'explain-code', row.code ?? ''));
        const more = el('button', 'explain-more', 'More in Help');
        more.type = 'button';
        more.addEventListener('click', () => {
          view.dispatch({ effects: closeHoverTooltips });
          if (onHelpWord) onHelpWord(target.word);
        });
        dom.append(head, el('div', 'explain-means', row.means ?? ''), more);
        return { dom };
      },
    };
  }

  function pictureTip(target, result) {
    const name = pictureName(target.src);
    return {
      pos: target.from,
      end: target.to,
      above: false,
      create(view) {
        const dom = el('div', 'picture-tip');
        const message = () => el('p', 'picture-msg', result.unsaved ? saveText(name) : missingText(name));
        if (result.internet) {
          dom.appendChild(el('p', 'picture-msg', 'This picture is on the internet.'));
        } else if (!result.url) {
          dom.appendChild(message());
        } else {
          const img = el('img', 'picture-img');
          img.alt = '';
          img.draggable = false;
          img.addEventListener('error', () => {
            if (result.inline) view.dispatch({ effects: closeHoverTooltips });
            else img.replaceWith(message());
          });
          img.src = result.url;
          dom.appendChild(img);
        }
        return { dom };
      },
    };
  }

  async function source(view, pos) {
    const target = tipTargetAt(view.state, pos);
    if (!target) return null;
    if (target.kind === 'picture') {
      const src = target.src;
      if (/^data:/i.test(src)) return pictureTip(target, { url: src, inline: true });
      if (/^https?:/i.test(src)) return pictureTip(target, { internet: true });
      let result = null;
      try {
        result = pictureFor ? await pictureFor(view, src) : null;
      } catch {
        return null;
      }
      if (!result || !(result.internet || result.url || result.unsaved)) return null;
      return pictureTip(target, result);
    }
    const found = await askLists();
    if (!found) return null;
    const map = target.kind === 'tag' ? found.tags : target.kind === 'word' ? found.words : found.colors;
    const row = rowOf(map, target.word);
    return row ? explainTip(target, row) : null;
  }

  return hoverTooltip(source, { hoverTime: TIP_DELAY_MS, hideOnChange: true });
}
