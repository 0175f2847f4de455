// A timer for the runners' time limits that a test moves by hand, and one
// turn of the event loop.
export function fakeTimer() {
  const waiting = new Map();
  let next = 1;
  return {
    set: (fn, ms) => {
      waiting.set(next, { fn, ms });
      return next++;
    },
    clear: (id) => waiting.delete(id),
    fire() {
      for (const [id, { fn }] of [...waiting]) {
        waiting.delete(id);
        fn();
      }
    },
    get size() {
      return waiting.size;
    },
  };
}

export const tick = () => new Promise((resolve) => setImmediate(resolve));
