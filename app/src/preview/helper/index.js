// The page helper: the one script the preview injects into every page it
// serves. It takes its own element out first, so the learner's document holds
// only what they wrote.
document.currentScript?.remove();
