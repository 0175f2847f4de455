// The page's error collector: every uncaught error and unhandled rejection
// becomes one line in `__quillbayErrors` and one entry of the host's
// errors.log.

function asText(value) {
  try {
    return String(value);
  } catch {
    // A value without a usable toString (a null-prototype object) still
    // deserves a line.
    try {
      return JSON.stringify(value);
    } catch {
      return Object.prototype.toString.call(value);
    }
  }
}

// WebKit's stacks hold only the frames; the error's own text leads the
// detail so the line says what went wrong and not only where.
export function errorDetail(value) {
  const stack = value != null && typeof value === "object" ? value.stack : undefined;
  if (typeof stack !== "string" || stack === "") return asText(value);
  const head = asText(value);
  return stack.startsWith(head) ? stack : `${head}\n${stack}`;
}

export function errorLine(kind, value, now = new Date()) {
  return `${now.toISOString()} ${kind}: ${errorDetail(value)}`;
}

// `send` delivers one line to the host; its failure is dropped so that
// reporting never reports itself.
export function installErrorCollector(target, send) {
  const errors = [];
  target.__quillbayErrors = errors;
  const report = (kind, value) => {
    const line = errorLine(kind, value);
    errors.push(line);
    try {
      Promise.resolve(send(line)).catch(() => {});
    } catch {
      // as above
    }
  };
  target.addEventListener("error", (event) => {
    report("error", event.error != null ? event.error : event.message);
  });
  target.addEventListener("unhandledrejection", (event) => {
    report("promise", event.reason);
  });
  return report;
}
