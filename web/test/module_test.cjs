// Holds the page's module against the native tools, byte for byte: for generated cases, good
// and damaged, stackpoly's programs in each form and word, messages and exit status; stackvm's runs of
// the programs of both forms at many x (the 64-bit edges included) in both words, its traces,
// as text and as JSON, and its --check reports on damaged streams of programs; and an output of
// 168 MB.
// Usage: node module_test.cjs STACKPOLY STACKVM PAGE_DIR
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [stackpoly, stackvm, page] = process.argv.slice(2).map((p) => path.resolve(p));
const native = { stackpoly, stackvm };
const createTools = require(path.join(page, 'tools.js'));
const { makeRunner } = require(path.join(page, 'tools-runner.js'));
const run = makeRunner(createTools, new WebAssembly.Module(fs.readFileSync(path.join(page, 'tools.wasm'))));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'stackpoly-web-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

// A generator of numbers from a seed, so that every run tests the same cases.
let seed = 28;
function random(n) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return Math.floor((seed / 2147483648) * n);
}
function pick(list) {
  return list[random(list.length)];
}

// A case file of 1 to 4 cases, with values from the edges of the 32-bit word and from within.
function caseFile() {
  const edges = [-2147483648, 2147483647, 0, 1, -1];
  let text = '';
  for (let c = 1 + random(4); c > 0; --c) {
    const xs = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10].sort(() => random(3) - 1);
    const n = 1 + random(5);
    text += `${n}\n`;
    for (let i = 0; i < n; ++i)
      text += `${xs[i]} ${random(4) === 0 ? pick(edges) : random(4294967296) - 2147483648}\n`;
  }
  return text + '0\n';
}

// The case file with one word replaced by something the reader rejects.
function damagedCases(text) {
  const words = text.split(/(\s+)/);
  const at = 2 * random(Math.ceil(words.length / 2));
  words[at] = pick(['11', '-1', '2147483648', '6', 'x', '', '5x', '+', '99999999999999999999']);
  return words.join('');
}

// The stream of programs damaged as a pipe or an editor might: a line lost, an operand
// changed, a program lost or doubled.
function damagedPrograms(text) {
  const lines = text.split('\n');
  const at = random(lines.length - 1);
  switch (random(4)) {
    case 0:
      lines.splice(at, 1);
      break;
    case 1:
      lines[at] = lines[at].startsWith('NUM ') ? `NUM ${Number(lines[at].slice(4)) + 1}` : 'NUM 1';
      break;
    case 2:
    case 3: {
      const programs = text.split(/(?<=END\n\n)/);
      const k = random(programs.length);
      if (random(2)) programs.splice(k, 1);
      else programs.splice(k, 0, programs[k]);
      return programs.join('');
    }
  }
  return lines.join('\n');
}

const xs64 = ['-9223372036854775808', '9223372036854775807', '-2147483649', '2147483648', '-1', '11',
  '1000000', '-4611686018427387904'];
let compared = 0;
let failures = 0;

// Runs one command both ways and demands the same status and bytes.
async function same(tool, args, input, files) {
  for (const [name, text] of Object.entries(files || {})) fs.writeFileSync(path.join(work, name), text);
  const want = spawnSync(native[tool], args, { input, cwd: work, encoding: 'latin1' });
  const got = await run(tool, args, input, files);
  ++compared;
  // Standard output as bytes: a report may hold UTF-8 ("…"), which the latin1 text keeps byte
  // for byte and the module's text decodes.
  const sameOut = Buffer.compare(Buffer.from(got.bytes), Buffer.from(want.stdout, 'latin1')) === 0;
  if (got.status !== want.status || !sameOut || got.err !== want.stderr) {
    if (++failures <= 5) {
      console.log(`FAIL: ${tool} ${args.join(' ')} on:\n${input.slice(0, 400)}`);
      console.log(`native: ${want.status} ${JSON.stringify(want.stdout.slice(0, 300))} ${JSON.stringify(want.stderr)}`);
      console.log(`module: ${got.status} ${JSON.stringify(got.out.slice(0, 300))} ${JSON.stringify(got.err)}`);
    }
  }
  return want.stdout;
}

(async () => {
  for (let round = 0; round < 60; ++round) {
    const cases = caseFile();
    const programs = await same('stackpoly', [], cases);
    await same('stackpoly', [], damagedCases(cases));
    const xs = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', pick(xs64), pick(xs64)];
    await same('stackvm', ['-k', ...xs], programs);
    await same('stackvm', ['--bits', '32', '-k', ...xs], programs);
    await same('stackvm', ['--trace', pick(xs), pick(xs64)], programs);
    await same('stackvm', ['-k', '--trace', '--json', pick(xs), pick(xs64)], programs);
    await same('stackvm', ['--check', 'cases.txt'], damagedPrograms(programs), { 'cases.txt': cases });
    await same('stackvm', ['--check', 'cases.txt'], programs, { 'cases.txt': damagedCases(cases) });
    // The form horner: its programs and messages, and its runs at every x from -40 to 50 (where
    // 64-bit words hold every value), at 0..10 in 32-bit words, and at the 64-bit edges.
    const horner = await same('stackpoly', ['--form', 'horner'], cases);
    await same('stackpoly', ['--form=horner'], damagedCases(cases));
    await same('stackvm', ['-k', '-40..50', pick(xs64), pick(xs64), pick(xs64)], horner);
    await same('stackvm', ['--bits', '32', '-k', ...xs], horner);
    await same('stackvm', ['--trace', pick(xs), `${random(91) - 40}`, pick(xs64)], horner);
    await same('stackvm', ['--check', 'cases.txt'], damagedPrograms(horner), { 'cases.txt': cases });
    // The form exact, in either word: its programs, and their runs over its range and beyond.
    const exact = await same('stackpoly', ['--form', 'exact'], cases);
    await same('stackvm', ['-k', '-276..-270', '0..10', '280..286', pick(xs64)], exact);
    const exact32 = await same('stackpoly', ['--form=exact', '--bits=32'], cases);
    await same('stackvm', ['--bits', '32', '-k', '-1..11', pick(xs64)], exact32);
    await same('stackvm', ['--bits', '32', '--check', 'cases.txt', '0..10'], damagedPrograms(exact32), { 'cases.txt': cases });
  }
  // Values within -3381..3381, for which 32-bit words hold the form horner at every x of 0..10:
  // its runs there in 32-bit words, and the faults a little beyond.
  for (let round = 0; round < 10; ++round) {
    const cases = caseFile().replace(/ (-?\d+)$/gm, (_, y) => ` ${Number(y) % 3382}`);
    const horner = await same('stackpoly', ['--form', 'horner'], cases);
    await same('stackvm', ['--bits', '32', '-k', '-3..13'], horner);
  }
  // Faults of the text, and help, as the tools give them.
  await same('stackvm', ['1'], 'DUP\nnop\nEND\n');
  await same('stackvm', ['--trace', '0'], 'DUP\nDIV\nEND\n');
  await same('stackvm', ['--bits', '32', '1'], 'NUM 2147483648\nEND\n');
  await same('stackpoly', ['--help'], '');
  for (const args of [['--form', 'taylor'], ['--form'], ['--fo', 'lagrange'], ['--form='], ['--bits', '32'], ['--form=exact', '--bits=16']])
    await same('stackpoly', args, '1 0 1 0\n');
  await same('stackvm', ['--check'], '');
  // An output far larger than the page shows: 300,000 programs, 168 MB, held in the runner's
  // growing buffers, byte for byte.
  const many = `${'2\n1 5\n3 -7\n'.repeat(300000)}0\n`;
  const want = spawnSync(stackpoly, [], { input: many, maxBuffer: Infinity });
  const got = await run('stackpoly', [], many);
  ++compared;
  if (got.status !== 0 || Buffer.compare(Buffer.from(got.bytes), want.stdout) !== 0) {
    ++failures;
    console.log(`FAIL: 300,000 programs: status ${got.status}, ${got.bytes.length} bytes, native ${want.stdout.length}`);
  }
  console.log(`${compared} runs compared, ${failures} differ`);
  process.exit(failures === 0 ? 0 : 1);
})();
