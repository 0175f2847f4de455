// The page's only road to the host. The shell injects the bridge into the
// page before any page script runs; it is read once here.
const bridge = globalThis.__quillbayBridge ?? null;

export function invoke(name, args = {}) {
  if (!bridge) return Promise.reject("no host bridge");
  return bridge.invoke(name, args);
}

export function listen(name, handler) {
  if (!bridge) return Promise.reject("no host bridge");
  return bridge.listen(name, (event) => handler(event.payload));
}
