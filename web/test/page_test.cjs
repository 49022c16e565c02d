// The page in headless chromium (Debian's, driven by playwright-core): draws the first view
// without a click; follows typed points, in each form, and holds the program against native
// stackpoly, and its command line run through it; reads the values and the plot's marks against
// native stackvm; steps the trace forwards and back, by buttons, keys and clicks on lines, to a
// fault; clears every pane for a bad input, with the tools' message, and restores them; fits a
// phone's width and keeps the plot and the stack in view at a desktop's; keeps the view in the
// address, which restores it, with its form and without; and asks for nothing beyond the page's
// own files.  Logs the time to ready and per case, and saves a screenshot in the build folder.
// Usage: node page_test.cjs STACKPOLY STACKVM BUILD_DIR PAGE_DIR
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const [stackpoly, stackvm, build, page] = process.argv.slice(2).map((p) => path.resolve(p));

function tool(file, args, input, cwd) {
  const r = spawnSync(file, args, { input, cwd, encoding: 'latin1' });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

// The input the page gives stackpoly for what was typed: a case file as it is; points one a
// line, each made "x y", with their count before the first, on its line, and a 0 after.
function asCases(typed) {
  const lines = typed.split('\n');
  if (lines[0].trim().split(/\s+/).length === 1) return typed;
  const points = lines.map((l) => l.trim().replace(/^\((.*)\)$/, '$1').split(/\s*,\s*|\s+/).join(' '));
  return `${lines.length} ${points.join('\n')}\n0\n`;
}

let failures = 0;
function expect(ok, what) {
  if (!ok) {
    ++failures;
    console.log(`FAIL: ${what}`);
  }
}

// Serves the page's folder; every request is logged, and none may leave it.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const requested = [];
const server = http.createServer((req, res) => {
  requested.push(req.url);
  const file = path.join(page, decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/$/, '/index.html'));
  if (!file.startsWith(page) || !fs.existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  res.end(fs.readFileSync(file));
});

// The cases typed: points one a line, and a case file of two cases.  For the README's example,
// the values at x = 0..10 in each form.
const cases = [
  { name: 'road, as people type points', typed: '(1, 5)\n3,-7' },
  { name: 'five points at the edges', typed: '0 -2147483648\n10 2147483647\n5 1\n7 -1\n9 0' },
  { name: 'between points the program truncates', typed: '0 1\n7 2\n8 3\n9 4\n10 5',
    lagrange: '1 2 -4 -1 0 0 2 2 3 4 5', horner: '1 0 -1 -1 0 0 1 2 3 4 5' },
  { name: 'a case file of two cases', typed: '1\n4 9\n2 0 3\n10 -3\n0\n' },
];

(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stackpoly-chromium-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim(),
    headless: true,
    // Chromium's sandbox does not run as root.
    args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const elsewhere = [];
  browser.on('request', (r) => r.url().startsWith(origin) || r.url().startsWith('blob:') || elsewhere.push(r.url()));
  try {
    const tab = await browser.newPage();
    tab.on('pageerror', (e) => expect(false, `error in the page: ${e.message}`));
    const loaded = Date.now();
    await tab.setViewportSize({ width: 1280, height: 900 });
    await tab.goto(`${origin}/`);
    await tab.waitForSelector('body[data-ready-ms]');
    const ready = await tab.getAttribute('body', 'data-ready-ms');
    console.log(`first view drawn ${ready} ms after navigation (${Date.now() - loaded} ms by the test's clock)`);
    const program = () => tab.$$eval('#program li', (items) => items.map((i) => `${i.textContent}\n`).join('') + '\n');
    const stack = () => tab.$$eval('#stack li', (items) => items.map((i) => i.textContent).reverse().join(' '));
    // The first view, without a click: the default points' program, table and trace.
    const road = tool(stackpoly, [], asCases(await tab.inputValue('#points'))).out;
    expect((await tab.getAttribute('body', 'data-state')) === 'done' && (await program()) === road,
      'the first view shows the default points\' program');
    expect((await tab.$$('#values tbody tr')).length === 11 && (await stack()) === '2', 'and their values and trace');

    // Every control has a name, and the keyboard reaches each of them (but "Back", disabled at
    // the first step).
    const unnamed = await tab.$$eval('input, select, textarea, button', (all) =>
      all.filter((e) => !e.hidden && !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.textContent.trim())
        .map((e) => e.id));
    expect(unnamed.length === 0, `controls without a label: ${unnamed}`);
    const reached = new Set();
    for (let k = 0; k < 40; ++k) {
      await tab.keyboard.press('Tab');
      reached.add(await tab.evaluate(() => document.activeElement.id));
    }
    for (const id of ['points', 'form-lagrange', 'make', 'link', 'copy-command', 'range-from', 'range-to', 'trace', 'trace-x',
      'step', 'program', 'programs-in', 'check'])
      expect(reached.has(id), `the keyboard reaches #${id}`);

    const state = () => tab.getAttribute('body', 'data-state');
    // Runs an action in the page and waits for its end; its time.
    async function action(what) {
      await tab.evaluate(() => { document.body.dataset.state = 'waiting'; });
      const start = Date.now();
      await what();
      await tab.waitForFunction(() => ['done', 'error', 'pending'].includes(document.body.dataset.state));
      return Date.now() - start;
    }

    // The page as it stands, held against the tools run in the form chosen: the program, the
    // download, the check's verdict, the values in the table and the plot.  The form horner's
    // values are the truncated exact ones.  Returns the program shown.
    const formArgs = { lagrange: [], horner: ['--form', 'horner'], exact: ['--form', 'exact', '--bits', '64'] };
    async function holds(c, form) {
      const name = `${c.name}, form ${form}`;
      expect((await state()) === 'done', `${name}: the state is done`);
      const made = tool(stackpoly, formArgs[form], asCases(c.typed));
      const first = made.out.split(/(?<=END\n\n)/)[0];
      const shown = await program();
      expect(shown === first, `${name}: the program is stackpoly's`);
      const download = await tab.evaluate(() => fetch(document.getElementById('download').href).then((r) => r.text()));
      expect(download === made.out, `${name}: the download holds every program`);
      // The command line the page offers writes the same programs.
      const line = await tab.textContent('#command');
      const shell = spawnSync('bash', ['-c', line], { encoding: 'latin1',
        env: { ...process.env, PATH: `${path.dirname(stackpoly)}:${process.env.PATH}` } });
      expect(shell.stdout === made.out, `${name}: the command line ${line} writes the page's programs`);
      expect((await tab.textContent('#message')).includes('right at'), `${name}: the check's verdict`);
      expect((await tab.textContent('#values-form')) === form, `${name}: the table names the form`);
      const xs = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10'];
      const want = tool(stackvm, ['-k', ...xs], first).out.trim().split(' ');
      const got = await tab.$$eval('#values tbody tr', (rows) => rows.map((r) => r.cells[1].textContent));
      expect(JSON.stringify(got) === JSON.stringify(want), `${name}: the values ${got} are stackvm's ${want}`);
      if (c[form]) expect(got.join(' ') === c[form], `${name}: the values ${got} are ${c[form]}`);
      if (form === 'horner' || form === 'exact') {
        const lines = shown.split('\n').length - 2;
        if (form === 'horner') expect(lines >= 19 && lines <= 24, `${name}: ${lines} command lines, 19 to 24`);
        const truncated = await tab.$$eval('#values tbody tr', (rows) => rows.map((r) => r.cells[3].textContent));
        expect(JSON.stringify(got) === JSON.stringify(truncated), `${name}: the values ${got} are the exact ones truncated ${truncated}`);
        // A row is marked only where the program misses what its form promises.
        const marked = await tab.$$eval('#values tbody tr.off', (rows) => rows.length);
        expect(marked === 0, `${name}: ${marked} rows marked where the form ${form} keeps its promise`);
      } else if (c[form]) {
        // The default form's rows stray from the exact value between the points, and are marked.
        const marked = await tab.$$eval('#values tbody tr.off', (rows) => rows.map((r) => r.cells[0].textContent));
        expect(marked.join(' ') === '1 2 4 5 6', `${name}: the rows marked are ${marked}`);
      }
      // A mark for each value: a dot, or at the edge one beyond the plot's height.
      const marks = await tab.$$eval('#plot .value', (m) => m.map((e) => e.getAttribute('data-y')));
      expect(JSON.stringify(marks) === JSON.stringify(want), `${name}: a mark for each value`);
      const points = await tab.$$eval('#plot circle.point', (m) => m.map((e) => `${e.getAttribute('data-x')} ${e.getAttribute('data-y')}`));
      expect(points.length === 5, `${name}: five points marked, ${points}`);
      for (const p of points) expect(want[Number(p.split(' ')[0])] === p.split(' ')[1], `${name}: the program passes through the point ${p}`);
      return shown;
    }

    // Typing redraws; the button makes the program as well.
    for (const [k, c] of cases.entries()) {
      const ms = await action(() => (k % 2 ? tab.fill('#points', c.typed).then(() => tab.click('#make')) : tab.fill('#points', c.typed)));
      const ms_in_page = await tab.getAttribute('body', 'data-ms');
      console.log(`${c.name}: program, values, check, plot and trace in ${ms_in_page} ms (${ms} ms by the test's clock)`);
      const lagrange = await holds(c, 'lagrange');
      // Choosing the other form makes the program anew, and choosing the default brings it back.
      const ms_horner = await action(() => tab.check('#form-horner'));
      console.log(`${c.name}: the same in the form horner in ${await tab.getAttribute('body', 'data-ms')} ms (${ms_horner} ms by the test's clock)`);
      expect((await holds(c, 'horner')) !== lagrange, `${c.name}: the form horner changes the program`);
      await action(() => tab.check('#form-exact'));
      expect((await holds(c, 'exact')) !== lagrange, `${c.name}: the form exact changes the program`);
      await action(() => tab.check('#form-lagrange'));
      expect((await program()) === lagrange, `${c.name}: the default form brings its program back`);
    }

    // The word: in 32 bits each form's program runs as stackvm --bits 32 runs it, the exact form's
    // made for the word, and the table says where the value is beyond it.
    const large = '0 2000000000\n3 -2000000000\n5 7\n8 1\n10 2000000000';
    await action(() => tab.fill('#points', large));
    for (const form of ['lagrange', 'horner', 'exact']) {
      await action(() => tab.check(`#form-${form}`).then(() => tab.check('#bits-32')));
      const made = tool(stackpoly, form === 'exact' ? ['--form', 'exact', '--bits', '32'] : formArgs[form], asCases(large));
      const first = made.out.split(/(?<=END\n\n)/)[0];
      const xs = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10'];
      const want = tool(stackvm, ['--bits', '32', '-k', ...xs], first).out.trim().split(' ').map((v) => (v === '?' ? '? (a fault)' : v));
      const got = await tab.$$eval('#values tbody tr', (rows) => rows.map((r) => r.cells[1].textContent));
      expect((await program()) === first && JSON.stringify(got) === JSON.stringify(want),
        `32 bits, form ${form}: the values ${got} are stackvm's ${want}`);
      const beyond = await tab.$$eval('#values tbody td.beyond', (cells) => cells.length);
      expect(beyond > 0, `32 bits, form ${form}: the table marks the values beyond the word`);
      // Faults are crosses in the band above the plot, never among the values; the given points
      // are in view.
      const layout = await tab.evaluate(() => {
        const band = document.querySelector('#plot .band').getBBox();
        const area = document.querySelector('#plot-area rect').getBBox();
        const crosses = [...document.querySelectorAll('#plot .fault-mark line')].map((l) => [l.y1.baseVal.value, l.y2.baseVal.value]);
        const points = [...document.querySelectorAll('#plot circle.point')].map((c) => c.cy.baseVal.value);
        return { band: [band.y, band.y + band.height], area: [area.y, area.y + area.height], crosses, points };
      });
      const faults = want.filter((v) => v === '? (a fault)').length;
      expect(layout.crosses.length === 2 * faults &&
        layout.crosses.every(([a, b]) => Math.min(a, b) >= layout.band[0] && Math.max(a, b) <= layout.band[1]),
      `32 bits, form ${form}: ${faults} faults, each a cross in the band ${layout.band}`);
      expect(layout.points.every((y) => y >= layout.area[0] && y <= layout.area[1]),
        `32 bits, form ${form}: the points are in view`);
    }
    // Nothing clipped and nothing split, at a desktop's size and a phone's, with values over the
    // whole 32-bit range: every cell and line is in the window or in a scroller of its own.
    const clipped = () => tab.evaluate(() => {
      const out = [];
      for (const e of document.querySelectorAll('td, th, li, code, label, button, p')) {
        if (!e.offsetParent) continue;
        let p = e.parentElement, scroller = null;
        for (; p && p !== document.body; p = p.parentElement)
          if (/auto|scroll/.test(getComputedStyle(p).overflowX)) { scroller = p; break; }
        const r = e.getBoundingClientRect();
        if (!scroller && (r.left < -1 || r.right > innerWidth + 1)) out.push(`${e.tagName} ${e.textContent.slice(0, 20)}`);
        if (e.tagName === 'CODE' && e.getClientRects().length > 1) out.push(`code split: ${e.textContent}`);
      }
      return { wide: document.documentElement.scrollWidth, out };
    });
    for (const [width, height] of [[1280, 900], [390, 844]]) {
      await tab.setViewportSize({ width, height });
      await tab.waitForTimeout(100);
      const found = await clipped();
      expect(found.wide <= width && found.out.length === 0, `at ${width}x${height}: ${found.wide} px wide, clipped: ${found.out.slice(0, 5)}`);
    }
    await tab.setViewportSize({ width: 1280, height: 900 });
    const word = new URLSearchParams(new URL(tab.url()).hash.slice(1));
    expect(word.get('form') === 'exact' && word.get('bits') === '32', `the address keeps the form and the word: ${word}`);
    const wordTab = await browser.newPage();
    await wordTab.goto(tab.url());
    await wordTab.waitForSelector('body[data-ready-ms]');
    expect((await wordTab.isChecked('#form-exact')) && (await wordTab.isChecked('#bits-32')) &&
      (await wordTab.$$eval('#program li', (items) => items.map((i) => `${i.textContent}\n`).join('') + '\n')) === (await program()),
    'the link brings back the form, the word and the program');
    await wordTab.close();
    await action(() => tab.check('#form-lagrange').then(() => tab.check('#bits-64')));

    // Each command of the program explained on hover, from the machine's own table.
    const helpLines = tool(stackvm, ['--help'], '').out.split('\n');
    const dupHelp = helpLines.find((l) => l.startsWith('  DUP ')).trim().replace(/^DUP +/, 'DUP: ');
    await tab.fill('#points', cases[0].typed);
    await action(() => tab.click('#make'));
    await tab.hover('#line-1');
    expect((await tab.textContent('#command-help')) === dupHelp && (await tab.getAttribute('#line-1', 'title')) === dupHelp,
      `line 1 explained: ${await tab.textContent('#command-help')}`);

    // The trace of the last case's first program at x = 2, stepped by buttons and keys.
    const first = (await program());
    const steps = tool(stackvm, ['--trace', '2'], first).out.split('\n').slice(1, -1);
    const stackAt = (k) => steps[k - 1].slice(32).trim();
    await tab.focus('#trace');
    await action(() => tab.keyboard.press('Home'));
    await action(() => tab.click('#step'));
    await action(() => tab.click('#step'));
    await action(() => tab.click('#step'));
    expect((await stack()) === stackAt(3), `after three steps the stack is ${stackAt(3)}`);
    expect((await tab.getAttribute('#line-3', 'aria-current')) === 'step', 'line 3 is marked');
    await action(() => tab.click('#step-back'));
    expect((await stack()) === stackAt(2) && (await tab.getAttribute('#line-2', 'aria-current')) === 'step', 'one step back');
    await tab.focus('#trace');
    await action(() => tab.keyboard.press('End'));
    expect((await stack()) === tool(stackvm, ['2'], first).out.trim(), 'End: the result alone');
    expect(await tab.isDisabled('#step'), 'no step past the end');
    await action(() => tab.keyboard.press('Home'));
    expect((await stack()) === '2' && (await tab.isDisabled('#step-back')), 'Home: x alone');
    // A click on a line runs to it, and shows what the step popped and pushed; the keys move a
    // line; a new x keeps the line.
    await action(() => tab.click('#line-5'));
    expect((await stack()) === stackAt(5) && (await tab.getAttribute('#line-5', 'aria-current')) === 'step', 'a click runs to line 5');
    expect(/popped .*pushed/.test(await tab.textContent('#trace-where')), 'the step shows what it popped and pushed');
    await tab.focus('#program');
    await action(() => tab.keyboard.press('ArrowDown'));
    expect((await tab.getAttribute('#line-6', 'aria-current')) === 'step', 'ArrowDown runs to the next line');
    await tab.fill('#trace-x', '3');
    await action(() => tab.press('#trace-x', 'Enter'));
    const steps3 = tool(stackvm, ['--trace', '3'], first).out.split('\n').slice(1, -1);
    expect((await tab.getAttribute('#line-6', 'aria-current')) === 'step' && (await stack()) === steps3[5].slice(32).trim(),
      'a new x keeps the line');

    // A fault: the trace at the largest x ends at the overflow that stackvm reports.
    await tab.fill('#trace-x', '9223372036854775807');
    await action(() => tab.press('#trace-x', 'Enter'));
    await tab.focus('#trace');
    await action(() => tab.keyboard.press('End'));
    const fault = tool(stackvm, ['--trace', '9223372036854775807'], first).err.trim().replace(/^.*: at x = -?\d+: /, '');
    expect((await tab.textContent('#trace-where')).includes(fault), `the fault shown: ${fault}`);
    expect((await tab.$$('#program li.faulted')).length === 1, 'the faulting line marked');

    // The whole 64-bit range: 201 x, the values stackvm gives there, ticks in powers of ten.
    await action(() => tab.fill('#range-from', '-9223372036854775808').then(() => tab.fill('#range-to', '9223372036854775807')));
    const wide = await tab.$$eval('#values tbody tr', (rows) => rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
    const wideWant = tool(stackvm, ['-k', ...wide.map((r) => r[0])], first).out.trim().split(' ');
    expect(wide.length === 201 && wide[0][0] === '-9223372036854775808' && wide[200][0] === '9223372036854775807',
      'the range is sampled from end to end');
    expect(JSON.stringify(wide.map((r) => (r[1] === '? (a fault)' ? '?' : r[1]))) === JSON.stringify(wideWant),
      'the values over the whole range are stackvm\'s');
    const wideFault = tool(stackvm, ['-k', ...wide.map((r) => r[0])], first).err.trim();
    expect(wideFault !== '' && (await tab.textContent('#values-fault')) === wideFault, `the fault named: ${wideFault}`);
    expect((await tab.$$eval('#plot .axes text', (t) => t.map((e) => e.textContent))).some((t) => /e18$/.test(t)),
      'ticks in powers of ten');
    // A range that is not one clears the table and the plot, with its message, until mended.
    await action(() => tab.fill('#range-to', 'ten'));
    expect((await state()) === 'error' && (await tab.textContent('#values-fault')).includes('"ten"') &&
      (await tab.$$('#values tbody tr')).length === 0 && (await tab.$$('#plot *')).length === 0, 'a bad range clears the plot');
    await action(() => tab.fill('#range-from', '0').then(() => tab.fill('#range-to', '10')));
    expect((await state()) === 'done' && (await tab.textContent('#values-fault')) === '' &&
      (await tab.$$('#values tbody tr')).length === 11, 'the mended range draws again');

    // Zoom and pan: by buttons, the wheel once the plot has focus, and back to 0..10 by a double
    // click; the wheel over the plot without focus or Ctrl scrolls the page alone.
    const range = async () => `${await tab.inputValue('#range-from')}..${await tab.inputValue('#range-to')}`;
    await action(() => tab.click('#zoom-in'));
    expect((await range()) === '2..8', `zoomed in: ${await range()}`);
    await action(() => tab.click('#pan-right'));
    expect((await range()) === '4..10', `panned: ${await range()}`);
    await tab.focus('#make');
    await tab.hover('#plot');
    await tab.mouse.wheel(0, 100);
    await tab.waitForTimeout(50);
    expect((await range()) === '4..10', 'the wheel without the focus does not zoom');
    await tab.focus('#plot');
    await action(() => tab.mouse.wheel(0, 100));
    expect((await range()) !== '4..10', `the wheel zooms once the plot has focus: ${await range()}`);
    await action(() => tab.dblclick('#plot'));
    expect((await range()) === '0..10', `a double click goes back: ${await range()}`);
    // The trace's x is marked.
    await action(() => tab.fill('#trace-x', '3'));
    const traceMark = await tab.$eval('#plot line.trace-x', (l) => l.x1.baseVal.value).catch(() => null);
    expect(traceMark !== null, 'the x of the trace is marked on the plot');

    // The pointer over the plot tells the value under it.
    await tab.hover('#plot');
    const under = await tab.textContent('#plot .pointer text');
    expect(under.startsWith('x = '), `the value under the pointer: ${under}`);

    // A pause mid-number keeps the last good view, marked as not yet updated, with the line's
    // message; the address holds what was typed; the point, once whole, is drawn.
    await action(() => tab.fill('#points', cases[0].typed));
    const before = await tab.$$eval('#plot circle.value', (m) => m.length);
    for (const typed of ['6', '6 ', '(6,', '6 -']) {
      await action(() => tab.fill('#points', `${cases[0].typed}\n${typed}`));
      const kept = await tab.$$eval('#plot circle.value', (m) => m.length);
      expect((await state()) === 'pending' && kept === before && (await program()) === road &&
        (await tab.getAttribute('body', 'data-stale')) === 'true' && (await tab.textContent('#message')).includes('line 3:'),
        `a pause after "${typed}" keeps the view: ${await state()}, ${kept} marks, ${await tab.textContent('#message')}`);
      expect(new URLSearchParams(new URL(tab.url()).hash.slice(1)).get('points') === `${cases[0].typed}\n${typed}`,
        `the address holds "${typed}" as typed`);
    }
    await action(() => tab.fill('#points', `${cases[0].typed}\n6 1`));
    expect((await state()) === 'done' && (await tab.getAttribute('body', 'data-stale')) === null &&
      (await program()) === tool(stackpoly, [], asCases(`${cases[0].typed}\n6 1`)).out.split(/(?<=END\n\n)/)[0],
      'the point, once whole, is drawn');

    // A bad input: the tool's own message, naming the line as typed.
    await action(() => tab.fill('#points', '1 5\n3 x'));
    const bad = tool(stackpoly, [], asCases('1 5\n3 x')).err.trim();
    expect((await state()) === 'error' && (await tab.textContent('#message')) === bad, `the message ${bad}`);
    expect(bad.includes('line 2:'), 'the line as typed');
    const panes = () => tab.evaluate(() => ['#program li', '#values tbody tr', '#plot *', '#stack li']
      .map((s) => document.querySelectorAll(s).length).join(' ') + (document.getElementById('download').hidden ? '' : ' download'));
    expect((await panes()) === '0 0 0 0' && (await tab.textContent('#trace-where')).startsWith('Nothing to trace'),
      `a bad input clears every pane: ${await panes()}`);
    await action(() => tab.fill('#points', cases[0].typed));
    expect((await state()) === 'done' && (await program()) === road && /^\d+ 11 \d+ 1 download$/.test(await panes()) &&
      (await tab.textContent('#message')).includes('right at'), `a good input restores them: ${await panes()}`);
    // A line that typing could still mend gives its error at once on Make.
    await action(() => tab.fill('#points', '1 5\n\n3').then(() => tab.click('#make')));
    const unmended = 'line 3: expected one point, "x y", "x,y" or "(x, y)", found "3"';
    expect((await state()) === 'error' && (await tab.textContent('#message')) === unmended, `the message ${unmended}`);
    // A sixth point is whole: no typing mends it.
    await action(() => tab.fill('#points', '0 0\n1 1\n2 2\n3 3\n4 4\n5 5'));
    const sixth = 'line 6: a sixth point; a case has at most five';
    expect((await state()) === 'error' && (await tab.textContent('#message')) === sixth, `the message ${sixth}`);

    // Pasted programs checked against the cases: the checker's own report.
    await action(() => tab.fill('#points', cases[3].typed));
    const all = tool(stackpoly, [], cases[3].typed).out;
    const damaged = all.replace('NUM 9\nMUL', 'NUM 8\nMUL');
    await tab.fill('#programs-in', damaged);
    await action(() => tab.click('#check'));
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'stackpoly-check-'));
    fs.writeFileSync(path.join(work, 'cases.txt'), cases[3].typed);
    const report = tool(stackvm, ['--check', 'cases.txt'], damaged, work);
    fs.rmSync(work, { recursive: true });
    expect((await tab.textContent('#report')) === report.out.trim(), `the report:\n${report.out}`);
    // The same at X too, as stackvm --check CASES X... writes it.
    await tab.fill('#check-x', '0..10 -3');
    await action(() => tab.click('#check'));
    const atX = fs.mkdtempSync(path.join(os.tmpdir(), 'stackpoly-check-'));
    fs.writeFileSync(path.join(atX, 'cases.txt'), cases[3].typed);
    const reportAtX = tool(stackvm, ['--check', 'cases.txt', '0..10', '-3'], damaged, atX);
    fs.rmSync(atX, { recursive: true });
    // The report names "…" in UTF-8, which the page shows as text.
    const textAtX = Buffer.from(reportAtX.out, 'latin1').toString('utf8').trim();
    expect(reportAtX.out !== report.out && (await tab.textContent('#report')) === textAtX, `the report at X:\n${textAtX}`);
    const checkLink = new URLSearchParams(new URL(tab.url()).hash.slice(1));
    expect(checkLink.get('programs') === damaged && checkLink.get('checkx') === '0..10 -3',
      'the address keeps the programs to check and the X');
    const restored = await browser.newPage();
    await restored.goto(tab.url());
    await restored.waitForSelector('body[data-ready-ms]');
    expect((await restored.inputValue('#programs-in')) === damaged && (await restored.inputValue('#check-x')) === '0..10 -3',
      'the link brings back the programs to check and the X');
    await restored.close();

    // A shared link: the points, the form, the case, x and step come back in a new tab.
    await action(() => tab.fill('#points', cases[2].typed));
    expect((await tab.textContent('#report')) === '', 'new points clear the report on the cases before');
    await action(() => tab.check('#form-horner'));
    await action(() => tab.fill('#trace-x', '1'));
    await tab.focus('#trace');
    await action(() => tab.keyboard.press('Home'));
    for (let k = 0; k < 5; ++k) await action(() => tab.click('#step'));
    // At a desktop's size the plot and the stack stay in view while stepping.
    const inView = (selector) => tab.$eval(selector, (e) => {
      const box = e.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= innerHeight && box.height > 0;
    });
    expect((await inView('#plot')) && (await inView('#stack')) && (await inView('#program li.current')),
      'at 1280x900 the plot, the current line and the stack are in view while stepping');
    const link = new URL(tab.url()).hash;
    expect(link === (await tab.getAttribute('#link', 'href')), `the address is the link: ${link}`);
    expect(new URLSearchParams(link.slice(1)).get('form') === 'horner', `the link names the form: ${link}`);
    const shown = { program: await program(), stack: await stack(), where: await tab.textContent('#trace-where') };
    await tab.screenshot({ path: path.join(build, 'page.png'), fullPage: true });
    const other = await browser.newPage();
    await other.goto(`${origin}/${link}`);
    await other.waitForSelector('body[data-ready-ms]');
    expect((await other.inputValue('#points')) === cases[2].typed, 'the link brings back the points');
    expect((await other.textContent('#trace-where')) === shown.where, 'the link brings back x and the step');
    expect((await other.$$eval('#stack li', (i) => i.map((e) => e.textContent).reverse().join(' '))) === shown.stack, 'and the stack');
    expect((await other.isChecked('#form-horner')) && (await other.$$eval('#program li', (items) =>
      items.map((i) => `${i.textContent}\n`).join('') + '\n')) === shown.program, 'and the form and its program');
    // A link made before the choice of form, without one, opens in the default form.
    const params = new URLSearchParams(link.slice(1));
    params.delete('form');
    const old = await browser.newPage();
    await old.goto(`${origin}/#${params}`);
    await old.waitForSelector('body[data-ready-ms]');
    const oldValues = await old.$$eval('#values tbody tr', (rows) => rows.map((r) => r.cells[1].textContent).join(' '));
    expect((await old.isChecked('#form-lagrange')) && oldValues === cases[2].lagrange,
      `a link without a form opens in the default form: ${oldValues}`);
    // On a phone's width nothing scrolls sideways, and the plot's text is 11 px at least.
    await old.setViewportSize({ width: 390, height: 844 });
    await old.fill('#points', cases[1].typed);
    await old.waitForFunction(() => document.body.dataset.state === 'done');
    await old.waitForTimeout(100);
    const phone = await old.evaluate(() => {
      const svg = document.getElementById('plot');
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      const sizes = [...svg.querySelectorAll('text')].map((t) => parseFloat(getComputedStyle(t).fontSize) * scale);
      return { wide: document.documentElement.scrollWidth, smallest: Math.min(...sizes) };
    });
    expect(phone.wide <= 390 && phone.smallest >= 11, `at 390 px: ${phone.wide} px wide, text ${phone.smallest} px at least`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  expect(elsewhere.length === 0, `requests beyond the page's files: ${elsewhere}`);
  console.log(`files requested: ${[...new Set(requested)].join(' ')}`);
  console.log(failures === 0 ? 'the page passes' : `${failures} failures`);
  process.exit(failures === 0 ? 0 : 1);
})().catch((e) => {
  console.log(`FAIL: ${e.stack}`);
  process.exit(1);
});
