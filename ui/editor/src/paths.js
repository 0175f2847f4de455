// Where the cursor is: the tags or rules that hold it in a page or style
// sheet, and the classes, functions and blocks around it in code.
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { languageIdOf } from './facets.js';

const PATH_PARSE_MS = 20;
const LABEL_MAX = 40;
const SELECTOR_READ = 400;

export function cleanLabel(text) {
  const s = text.replace(/\s+/g, ' ').trim();
  return s.length > LABEL_MAX ? s.slice(0, LABEL_MAX - 1) + '…' : s;
}

function treeOf(state) {
  return ensureSyntaxTree(state, state.doc.length, PATH_PARSE_MS) || syntaxTree(state);
}

function startNode(tree, sel) {
  return sel.empty ? tree.resolveInner(sel.head, -1) : tree.resolveInner(sel.from, 1);
}

const AT_RULES = new Set([
  'MediaStatement', 'SupportsStatement', 'KeyframesStatement', 'ScopeStatement', 'FontFeatureStatement',
  'ImportStatement', 'CharsetStatement', 'NamespaceStatement', 'AtRule',
]);

function isOpen(node) {
  if (node.name === 'Element') {
    const first = node.firstChild;
    const last = node.lastChild;
    return !!first && first.name === 'OpenTag' && (!last || last.name !== 'CloseTag');
  }
  if (node.name === 'RuleSet' || AT_RULES.has(node.name)) {
    const last = node.lastChild;
    if (!last || last.type.isError) return true;
    if (last.name === 'Block' || last.name === 'KeyframeList') {
      const close = last.lastChild;
      return !close || close.name !== '}';
    }
  }
  return false;
}

function holds(from, to, open, sel) {
  if (sel.empty) return from < sel.head && (to > sel.head || (open && to === sel.head));
  return from <= sel.from && to >= sel.to;
}

function selectorLabel(doc, node) {
  let end = node.to;
  for (let c = node.firstChild; c; c = c.nextSibling) {
    if (c.name === 'Block' || c.type.isError) { end = c.from; break; }
  }
  return cleanLabel(doc.sliceString(node.from, Math.min(end, node.from + SELECTOR_READ)));
}

function insideStyleAttribute(sheet) {
  for (let p = sheet.parent; p; p = p.parent) {
    if (p.name === 'Attribute' || p.name === 'AttributeValue') return true;
    if (p.name === 'Element') return false;
  }
  return false;
}

function pathKey(kind, items) {
  return kind + JSON.stringify(items.map((i) => i.label));
}

export function insidePath(state) {
  const doc = state.doc;
  const tree = treeOf(state);
  const lang = languageIdOf(state);
  const isSheet = lang ? lang === 'css' : tree.topNode.name === 'StyleSheet';
  const sel = state.selection.main;
  const items = [];
  let rules = [];
  for (let node = startNode(tree, sel); node; node = node.parent) {
    const name = node.name;
    if (name === 'StyleSheet') {
      if (insideStyleAttribute(node)) rules = [];
      else items.push(...rules);
      rules = [];
      continue;
    }
    if (name === 'Block' && node.parent && node.parent.name === 'KeyframeList') {
      // A keyframe is its selectors and its block inside the keyframe list.
      let from = node.from;
      for (let s = node.prevSibling; s && s.name !== 'Block' && s.name !== '{'; s = s.prevSibling) from = s.from;
      const closed = node.lastChild && node.lastChild.name === '}';
      if (from < node.from && holds(from, node.to, !closed, sel)) {
        rules.push({ label: cleanLabel(doc.sliceString(from, node.from)), from, to: node.to });
      }
      continue;
    }
    const isElement = name === 'Element';
    const isRule = name === 'RuleSet' || AT_RULES.has(name);
    if (!isElement && !isRule) continue;
    if (!holds(node.from, node.to, isOpen(node), sel)) continue;
    if (isElement) {
      const tag = node.firstChild;
      const tagName = tag && (tag.name === 'OpenTag' || tag.name === 'SelfClosingTag') ? tag.getChild('TagName') : null;
      if (tagName) {
        const label = cleanLabel(doc.sliceString(tagName.from, tagName.to).toLowerCase());
        items.push({ label, from: node.from, to: node.to });
      }
    } else if (name === 'RuleSet') {
      const hasBlock = !!node.getChild('Block');
      const inRule = node.parent && node.parent.name === 'Block' && node.parent.parent &&
        node.parent.parent.name === 'RuleSet';
      if (!hasBlock && inRule) continue;
      rules.push({ label: selectorLabel(doc, node), from: node.from, to: node.to });
    } else {
      const m = /^@[\w-]*/.exec(doc.sliceString(node.from, Math.min(node.to, node.from + 100)));
      rules.push({ label: cleanLabel((m ? m[0] : '@').toLowerCase()), from: node.from, to: node.to });
    }
  }
  items.push(...rules);
  items.reverse();
  const kind = isSheet ? (items.length ? 'rule' : 'no-rule') : (items.length ? 'tags' : 'no-tag');
  return { kind, items, key: pathKey(kind, items) };
}

// ---- code paths --------------------------------------------------------------

const JS_STATEMENTS = {
  IfStatement: 'if', ForStatement: 'for', WhileStatement: 'while', DoStatement: 'do',
  SwitchStatement: 'switch', TryStatement: 'try',
};
const PY_STATEMENTS = {
  IfStatement: 'if', ForStatement: 'for', WhileStatement: 'while', TryStatement: 'try', WithStatement: 'with',
};

function text(doc, node) {
  return node ? doc.sliceString(node.from, node.to) : '';
}

// The name a function expression gets from what it is assigned to.
function assignedName(doc, node) {
  let prev = node.prevSibling;
  if (prev && (prev.name === 'Equals' || prev.name === ':')) prev = prev.prevSibling;
  else return '';
  if (!prev) return '';
  if (prev.name === 'VariableDefinition' || prev.name === 'VariableName' || prev.name === 'PropertyDefinition' ||
    prev.name === 'PropertyName') return text(doc, prev);
  if (prev.name === 'MemberExpression') {
    const last = prev.lastChild;
    if (last && (last.name === 'PropertyName' || last.name === 'PrivatePropertyName')) return text(doc, last);
  }
  return '';
}

function jsItem(doc, node) {
  const name = node.name;
  if (name === 'ClassDeclaration' || name === 'ClassExpression') {
    const n = node.getChild('VariableDefinition') || node.getChild('TypeDefinition');
    return n ? 'class ' + text(doc, n) : null;
  }
  if (name === 'FunctionDeclaration') {
    const n = node.getChild('VariableDefinition');
    return n ? 'function ' + text(doc, n) : null;
  }
  if (name === 'FunctionExpression' || name === 'ArrowFunction') {
    const own = node.getChild('VariableDefinition');
    const n = own ? text(doc, own) : assignedName(doc, node);
    return n ? 'function ' + n : null;
  }
  if (name === 'MethodDeclaration') {
    const n = node.getChild('PropertyDefinition') || node.getChild('PrivatePropertyDefinition');
    return n ? 'method ' + text(doc, n) : null;
  }
  if (name === 'Property' && node.getChild('ParamList')) {
    const n = node.getChild('PropertyDefinition');
    return n ? 'method ' + text(doc, n) : null;
  }
  return JS_STATEMENTS[name] || null;
}

function pyItem(doc, node) {
  if (node.name === 'ClassDefinition' || node.name === 'FunctionDefinition') {
    const n = node.getChild('VariableName');
    return n ? (node.name === 'ClassDefinition' ? 'class ' : 'def ') + text(doc, n) : null;
  }
  return PY_STATEMENTS[node.name] || null;
}

function jsonKey(doc, node) {
  const raw = text(doc, node);
  try {
    const v = JSON.parse(raw);
    if (typeof v === 'string') return v;
  } catch { /* shown with its quotes stripped */ }
  return raw.replace(/^"/, '').replace(/"$/, '');
}

const JSON_SKIP = new Set(['[', ']', ',']);

function jsonItem(doc, node, sel) {
  if (node.name === 'Property') {
    const key = node.getChild('PropertyName');
    return key ? jsonKey(doc, key) : null;
  }
  if (node.name === 'Array') {
    const at = sel.empty ? sel.head : sel.from;
    let index = 0;
    for (let c = node.firstChild; c; c = c.nextSibling) {
      if (JSON_SKIP.has(c.name) || c.type.isError) continue;
      if (c.to < at) index++;
    }
    return String(index);
  }
  return null;
}

const CODE_PATH_LANGUAGES = new Set(['javascript', 'typescript', 'python', 'json']);

export function codePath(state, languageId) {
  if (!CODE_PATH_LANGUAGES.has(languageId)) return null;
  const doc = state.doc;
  const tree = treeOf(state);
  const sel = state.selection.main;
  const endCounts = languageId !== 'javascript' && languageId !== 'typescript';
  const items = [];
  for (let node = startNode(tree, sel); node; node = node.parent) {
    const label = languageId === 'python' ? pyItem(doc, node)
      : languageId === 'json' ? jsonItem(doc, node, sel)
      : jsItem(doc, node);
    if (label == null) continue;
    if (!holds(node.from, node.to, endCounts, sel)) continue;
    items.push({ label: cleanLabel(label), from: node.from, to: node.to });
  }
  items.reverse();
  const kind = items.length ? 'code' : 'no-code';
  return { kind, items, key: pathKey(kind, items) };
}

export function selectRange(view, from, to) {
  const len = view.state.doc.length;
  const a = Math.max(0, Math.min(len, from));
  const b = Math.max(0, Math.min(len, to));
  view.dispatch({
    selection: EditorSelection.single(a, b),
    effects: EditorView.scrollIntoView(b, { y: 'nearest', yMargin: 48 }),
  });
  view.focus();
}
