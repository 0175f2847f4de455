// Bundles the bare editor of the typing benchmark into one module.
//   node bench/preview_typing/build.mjs ENTRY OUTFILE
import { build } from "esbuild";

const [entry, outfile] = process.argv.slice(2);
await build({ entryPoints: [entry], bundle: true, format: "esm", target: "es2022", minify: true, outfile, logLevel: "error" });
