// The paths handed over from outside while the program runs (a file opened
// with Quillbay from the desktop): taken from the host whenever no dialog or
// picker stands in the way. What an open does is the open flow's, handed down
// with setOutsideOpener, so the save flow can run the queue after a dialog
// without standing above the open flow.
import { S } from "./state.js";
import { isDialogOpen } from "./dialogs.js";
import { call, hooks } from "./flows-model.js";

let openPlanned = async () => {};

export function setOutsideOpener(open) {
  openPlanned = open;
}

// One runner at a time; a call while it runs makes it run once more.
let outsideBusy = false;
let outsideAgain = false;

export async function externalOpens() {
  if (outsideBusy) {
    outsideAgain = true;
    return;
  }
  outsideBusy = true;
  try {
    do {
      outsideAgain = false;
      await hooks.whenEditor();
      if (isDialogOpen() || S.dialogOpen || S.panelOpen) return;
      const paths = await call("take_open_requests");
      if (Array.isArray(paths) && paths.length > 0) await openPlanned(await call("plan_open", { paths }));
    } while (outsideAgain);
  } finally {
    outsideBusy = false;
  }
}
