// The editor module the page loads once: the controller and the small
// commands the menu and the page's modules call.
export { createEditor, helpersFor } from './controller.js';
export { runEdit, commentLine, wordAtCursor, insertBlock, insertLineChange, renameEdit } from './edit.js';
export { runFind, countMatches, countText } from './find.js';
export { tidy, tidyChanges } from './tidy.js';
export { foldHere, unfoldHere, unfoldEverything } from './fold.js';
export { highlightRuns } from './highlight.js';
export { insidePath, codePath, selectRange } from './paths.js';
export { codeElements, elementAt, alignPage, setLit, selectTagName, cssRuleAt } from './page.js';
export { findMistake, unfinishedTagAt } from './hints.js';
export { EditorView, runScopeHandlers } from '@codemirror/view';
export { Transaction } from '@codemirror/state';
export { ensureSyntaxTree } from '@codemirror/language';
export { undo, redo } from '@codemirror/commands';
export { __bareStyleView } from './bare.js';
