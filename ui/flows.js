// The project flows: opening, making, saving and closing work. The boot
// wires them with its hooks; the preview's reactions come the same way.
import { setHooks } from "./flows-model.js";

export { findOpen, loadLanguagesFor, newPath, pathInProject, queued, refreshLone } from "./flows-model.js";
export { __openList, droppedFiles, openFlow, openPageTab, openPaths } from "./flows-open.js";
export { externalOpens } from "./flows-outside.js";
export { writeSession } from "./flows-session.js";
export { __openContent, addFileFlow, addToCode, canAdd, newFlow, placeForBlock, shownHere, tryIt } from "./flows-new.js";
export {
  __autosaveClock, __firstSaveTo, clearAutosave, noteChangeForAutosave, onDialogClosed, onWindowBlurred, saveCopyFlow,
  saveFlow,
} from "./flows-save.js";
export {
  __closeAllNow, __closeProjectNow, __quitWith, closeTabFlow, onCloseRequested, openInSafari, restoreSession,
  showProjectFolder,
} from "./flows-close.js";

export function initFlows(given) {
  setHooks(given);
}
