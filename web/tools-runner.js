// Runs stackpoly and stackvm, built by em++ into one module (tools.js and tools.wasm), as a
// shell would: arguments, bytes on standard input, files to read, and back come the exit status
// and the bytes of standard output and standard error.  Each run has an instance of its own, so
// that nothing is carried from one to the next; the wasm is compiled once.  The page and the
// node test both use this file.
'use strict';

(function (root) {
  // Makes a runner from the module's factory (createTools) and its compiled WebAssembly.Module.
  function makeRunner(createTools, wasmModule) {
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();

    // Runs `tool` ('stackpoly' or 'stackvm') with `args` and the text `input` on standard input,
    // `files` (name: text) in its working folder; resolves to {status, out, err}.
    return function run(tool, args, input, files) {
      const bytes = encoder.encode(input || '');
      const out = [];
      const err = [];
      let at = 0;
      let status = null;
      return createTools({
        thisProgram: tool,
        arguments: args,
        instantiateWasm(imports, ready) {
          WebAssembly.instantiate(wasmModule, imports).then((instance) => ready(instance));
          return {};
        },
        preRun: [
          (module) => {
            for (const [name, text] of Object.entries(files || {}))
              module.FS.writeFile(name, encoder.encode(text));
          },
        ],
        stdin: () => (at < bytes.length ? bytes[at++] : null),
        stdout: (c) => out.push(c & 255),
        stderr: (c) => err.push(c & 255),
        print: () => {},
        printErr: () => {},
        // The first exit is the tool's; quitting throws, as in a browser, so that nothing of
        // the run goes on after it (under node the default would end node itself).
        onExit: (code) => {
          if (status === null) status = code;
        },
        quit: (code, toThrow) => {
          if (status === null) status = code;
          throw toThrow;
        },
      }).then(
        () => ({ status, out: decoder.decode(new Uint8Array(out)), err: decoder.decode(new Uint8Array(err)) }),
        (e) => ({ status: status === null ? 134 : status, out: decoder.decode(new Uint8Array(out)), err: String(e) }),
      );
    };
  }

  if (typeof module === 'object' && module.exports) module.exports = { makeRunner };
  else root.makeRunner = makeRunner;
})(this);
