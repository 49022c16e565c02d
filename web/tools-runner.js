// Runs stackpoly and stackvm, built by em++ into one module (tools.js and tools.wasm), as a
// shell would: arguments, bytes on standard input, files to read, and back come the exit status
// and the bytes of standard output and standard error.  Each run has an instance of its own, so
// that nothing is carried from one to the next; the wasm is compiled once.  The page and the
// node test both use this file.  Standard input and output go through two devices of the
// module's file system, /.stdin and /.stdout, which the module's main puts in their place
// (web/main.cpp): the tools read and write them in blocks, as they do a pipe, where the module's
// own streams take a byte at a time.
'use strict';

(function (root) {
  // Bytes written, a byte or a block at a time, into a buffer that doubles as it fills: a byte
  // of output costs a byte or two of memory, whatever its size.
  function byteSink() {
    let bytes = new Uint8Array(4096);
    let size = 0;
    const room = (n) => {
      if (size + n <= bytes.length) return;
      const larger = new Uint8Array(Math.max(bytes.length * 2, size + n));
      larger.set(bytes.subarray(0, size));
      bytes = larger;
    };
    return {
      put(c) {
        room(1);
        bytes[size++] = c & 255;
      },
      putBlock(block) {
        room(block.length);
        bytes.set(block, size);
        size += block.length;
      },
      bytes: () => bytes.subarray(0, size),
    };
  }

  // Makes a runner from the module's factory (createTools) and its compiled WebAssembly.Module.
  function makeRunner(createTools, wasmModule) {
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();

    // Runs `tool` ('stackpoly' or 'stackvm') with `args` and `input` (text or bytes) on
    // standard input, `files` (name: text or bytes) in its working folder; resolves to {status,
    // bytes, out, err}: `bytes` is standard output as bytes, `out` the same as text, made when
    // first asked for.
    return function run(tool, args, input, files) {
      const bytes = typeof input === 'string' || !input ? encoder.encode(input || '') : input;
      const out = byteSink();
      const err = byteSink();
      let at = 0;
      let status = null;
      const result = (code, error) => {
        const written = out.bytes();
        let text = null;
        return {
          status: code,
          bytes: written,
          get out() {
            if (text === null) text = decoder.decode(written);
            return text;
          },
          err: error === undefined ? decoder.decode(err.bytes()) : String(error),
        };
      };
      return createTools({
        thisProgram: tool,
        arguments: args,
        instantiateWasm(imports, ready) {
          WebAssembly.instantiate(wasmModule, imports).then((instance) => ready(instance));
          return {};
        },
        preRun: [
          (module) => {
            const fs = module.FS;
            for (const [name, data] of Object.entries(files || {}))
              fs.writeFile(name, typeof data === 'string' ? encoder.encode(data) : data);
            // Standard input and output as devices that take whole blocks.
            const input = fs.makedev(64, 0);
            fs.registerDevice(input, {
              read(stream, buffer, offset, length) {
                const n = Math.min(length, bytes.length - at);
                buffer.set(bytes.subarray(at, at + n), offset);
                at += n;
                return n;
              },
            });
            fs.mkdev('/.stdin', input);
            const output = fs.makedev(64, 1);
            fs.registerDevice(output, {
              write(stream, buffer, offset, length) {
                out.putBlock(buffer.subarray(offset, offset + length));
                return length;
              },
            });
            fs.mkdev('/.stdout', output);
          },
        ],
        stdin: () => null,
        stdout: () => {},
        stderr: err.put,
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
        () => result(status),
        (e) => result(status === null ? 134 : status, e),
      );
    };
  }

  if (typeof module === 'object' && module.exports) module.exports = { makeRunner };
  else root.makeRunner = makeRunner;
})(this);
