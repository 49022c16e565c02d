// The page: reads the points, has stackpoly write the program and stackvm run, trace and check
// it (both tools built from their C++ sources into tools.wasm, run through tools-runner.js), and
// draws what they give, for the form of program chosen (stackpoly --form lagrange, horner or
// exact) and the machine's word (stackvm --bits 64 or 32).
// The page computes only what the tools do not show: the five points of each case, read from an
// input stackpoly has accepted and completed as it completes them, and the exact polynomial
// through them, in BigInt fractions, for the curve and the table.
//
// The view is a function of the fields: every change (after a short pause in typing) runs
// refresh(), which makes each pane anew from them or clears it with the message that says why,
// and writes the fields into the address's fragment.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const MIN64 = -(2n ** 63n);
  const MAX64 = 2n ** 63n - 1n;
  const MOST_VALUES = 201; // x at which the program runs for the plot; a wider range is sampled
  const CURVE_STEPS = 240; // pieces of the drawn curve
  const PAUSE_MS = 250; // the pause in typing after which the page follows it
  const LARGE_INPUT = 20000; // characters of points past which the page waits for the button
  const SVG = 'http://www.w3.org/2000/svg';
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  let run = null; // runs a tool: (tool, args, input, files) => {status, bytes, out, err}
  // What the fields last gave: the points as typed and the input of stackpoly made of them, its
  // form, the bytes it wrote and where each program ends in them, the cases (each completed to
  // five points), the check's verdict; the case shown and its program; the values of the range,
  // the message of its first fault and the reason of each; the trace, the step shown, and the
  // step a link asks for.
  const view = {
    typed: null, input: null, form: null, bytes: null, ends: [], cases: [], verdict: '', checkFailed: false,
    chosen: 0, program: '', failed: false, valuesKey: null, values: [], range: null, faultText: '', faults: new Map(),
    traceKey: null, steps: [], step: 0, wantStep: null,
  };

  // ---- Messages ----

  class Trouble extends Error {} // a message for the user

  // Shows a message under the points: `bad` for trouble, 'pending' for a line still being typed.
  function say(text, bad) {
    // The tools' command lines in the text as code, which never breaks inside.
    const parts = text.split(/(stack(?:poly|vm)(?: --[a-z]+(?:[ =](?:[a-z]+|\d+))?)*)/);
    $('message').replaceChildren(...parts.map((part, i) => {
      if (i % 2 === 0) return part;
      const code = document.createElement('code');
      code.textContent = part;
      return code;
    }));
    $('message').className = bad === 'pending' ? 'pending' : bad ? 'fault' : '';
  }

  // A whole number of the signed 64-bit word, from a field, or a message that names the field.
  function whole(id, what) {
    const text = $(id).value.trim();
    if (/^[+-]?\d+$/.test(text)) {
      const n = BigInt(text);
      if (n >= MIN64 && n <= MAX64) return n;
    }
    throw new Trouble(`${what} must be a whole number from ${MIN64} to ${MAX64}, found "${text}"`);
  }

  // ---- The points ----

  // The input of stackpoly for what was typed: a case file as it is, or points one a line, as
  // "x y", "x,y" or "(x, y)", each made "x y", with their count put before the first (on its
  // line, so that a message names the line as typed) and a 0 after the last.
  function casesOf(text) {
    const lines = text.split('\n');
    const first = lines.findIndex((line) => line.trim() !== '');
    if (first < 0) throw new Trouble('Type some points first: one "x y" a line.');
    if (/^\s*[+-]?\d+\s*$/.test(lines[first])) return text;
    let count = 0;
    const points = lines.map((line, i) => {
      if (line.trim() === '') return line;
      const words = pointWords(line);
      if (words.length !== 2 || words.includes(''))
        throw new Trouble(`line ${i + 1}: expected one point, "x y", "x,y" or "(x, y)", found "${line.trim()}"`);
      if (++count > 5) throw new Trouble(`line ${i + 1}: a sixth point; a case has at most five`);
      return words.join(' ');
    });
    points[first] = `${count} ${points[first]}`;
    return `${points.join('\n')}\n0\n`;
  }

  // The words of a line of points: "x y", "x,y" or "(x, y)" gives x and y.
  function pointWords(line) {
    let t = line.trim();
    if (t.startsWith('(') && t.endsWith(')')) t = t.slice(1, -1).trim();
    return t.split(/\s*,\s*|\s+/);
  }

  // True when line n (from 1) of the points typed, the one a message names, is not yet a point
  // but typing more could make it one: some short ending makes it "x y", "x,y" or "(x, y)" with
  // x from 0 to 10 and y a signed 32-bit integer, as "6", "6 " and "(6," do.  A case file, or a
  // line no ending mends, is not.
  function stillTyping(text, n) {
    const lines = text.split('\n');
    const line = lines[n - 1];
    const first = lines.find((l) => l.trim() !== '') || '';
    if (line === undefined || /^\s*[+-]?\d+\s*$/.test(first)) return false; // a case file
    // A whole point already: what is wrong is elsewhere, such as a sixth point.
    for (const ending of ['', '0', ' 0', '0)', ' 0)', ', 0)', '0, 0)', '0 0']) {
      const words = pointWords(line + ending);
      if (words.length !== 2 || !words.every((w) => /^[+-]?\d+$/.test(w))) continue;
      const [x, y] = words.map(BigInt);
      if (x >= 0n && x <= 10n && y >= -(2n ** 31n) && y < 2n ** 31n) return ending !== '';
    }
    return false;
  }

  // The cases of an input that stackpoly accepted, each completed to five points as stackpoly
  // completes it: the smallest free x follow, each with y = 0.
  function readCases(text) {
    const words = text.replace(/^\uFEFF/, '').split(/[ \t\n\v\f\r]+/).filter((w) => w !== '');
    const cases = [];
    for (let at = 0; Number(words[at]) !== 0; ) {
      const n = Number(words[at++]);
      const points = [];
      for (let i = 0; i < n; ++i, at += 2)
        points.push({ x: Number(words[at]), y: BigInt(words[at + 1]), given: true });
      for (let x = 0; points.length < 5; ++x)
        if (!points.some((p) => p.x === x)) points.push({ x, y: 0n, given: false });
      cases.push(points);
    }
    return cases;
  }

  // The form of program chosen: 'lagrange' (stackpoly's default), 'horner' or 'exact'.
  function form() {
    return $('form-exact').checked ? 'exact' : $('form-horner').checked ? 'horner' : 'lagrange';
  }

  // The machine's word chosen, in bits: '64' or '32'.
  function bits() {
    return $('bits-32').checked ? '32' : '64';
  }

  // stackpoly's options for a form and a word: the word matters to the exact form alone.
  function formOptions(chosen, word) {
    if (chosen === 'lagrange') return [];
    return chosen === 'exact' ? ['--form', 'exact', '--bits', word] : ['--form', chosen];
  }

  // stackvm's option for a word, the one of the view by default.
  function bitsOptions(word = view.bits) {
    return word === '32' ? ['--bits', '32'] : [];
  }

  // Where each program ends in stackpoly's output: after its "END\n\n".
  function programEnds(bytes) {
    const ends = [];
    for (let i = bytes.indexOf(68); i >= 0; i = bytes.indexOf(68, i + 1)) // 'D'
      if (bytes[i + 1] === 10 && bytes[i + 2] === 10 && bytes[i - 1] === 78 && bytes[i - 2] === 69)
        ends.push(i + 3);
    return ends;
  }

  // The shell line that gives stackpoly the same input in the same form.
  function commandLine() {
    const lines = view.input.replace(/\n$/, '').split('\n');
    const quote = (s) => `'${s.replace(/'/g, "'\\''")}'`;
    const options = formOptions(view.form, view.bits).map((o) => ` ${o}`).join('');
    return `printf '%s\\n' ${lines.map(quote).join(' ')} | stackpoly${options}`;
  }

  // ---- Making the programs ----

  // Has stackpoly write the programs for `input` in `chosen` form and stackvm check them; keeps
  // them in the view, or throws stackpoly's message.
  async function make(input, chosen, word) {
    if (input === view.input && chosen === view.form && word === view.bits) return;
    view.input = view.form = view.bits = null;
    const made = await run('stackpoly', formOptions(chosen, word), input);
    if (made.status !== 0) throw new Trouble(made.err.trim());
    view.input = input;
    view.form = chosen;
    view.bits = word;
    $('report').textContent = ''; // a report on other cases
    view.bytes = made.bytes;
    view.ends = programEnds(made.bytes);
    view.cases = readCases(input);
    const checked = await run('stackvm', [...bitsOptions(), '--check', 'cases.txt'], made.bytes, { 'cases.txt': input });
    const count = view.ends.length;
    view.checkFailed = checked.status !== 0;
    const verdict = checked.status === 0
      ? `stackvm --check: ${count === 1 ? 'the program is' : `all ${count} programs are`} right at ${count === 1 ? 'its' : 'their'} five points.`
      : `stackvm --check: ${(checked.out + checked.err).trim()}`;
    const command = ['stackpoly', ...formOptions(chosen, word)].join(' ');
    const size = made.bytes.length > 1e6 ? ` (${(made.bytes.length / 1e6).toFixed(1)} MB; the page shows one case at a time, the download holds them all)` : '';
    view.verdict = `${command} wrote ${count === 1 ? 'a program' : `${count} programs`}${size}. ${verdict}`;
    const link = $('download');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([made.bytes], { type: 'text/plain' }));
    link.download = chosen === 'lagrange' ? 'programs.txt' : chosen === 'horner' ? 'programs-horner.txt' : `programs-exact-${word}.txt`;
  }

  // The text of program k.
  function programText(k) {
    return decoder.decode(view.bytes.subarray(k ? view.ends[k - 1] : 0, view.ends[k]));
  }

  // ---- Refreshing the view ----

  let running = null; // the refresh under way
  let again = null; // another is asked for once it ends: {button}
  let pause = null; // the timer of a pause in typing

  // Refreshes the view from the fields, one refresh at a time; `button` when asked for by the
  // button, which a large input waits for.
  async function refresh(button) {
    clearTimeout(pause);
    pause = null;
    body.dataset.state = 'busy';
    if (running) {
      again = { button: button || (again !== null && again.button) };
      return running;
    }
    const started = performance.now();
    running = (async () => {
      let failed = false;
      try {
        failed = await refreshOnce(button);
      } catch (e) {
        say(`The page failed: ${e.message}`, true);
        failed = true;
      }
      return failed;
    })();
    const failed = await running;
    running = null;
    if (again) {
      const next = again;
      again = null;
      return refresh(next.button);
    }
    body.dataset.ms = (performance.now() - started).toFixed(1);
    view.failed = failed === true;
    body.dataset.state = failed === 'pending' ? 'pending' : failed ? 'error' : 'done';
  }

  // Follows typing after a pause.
  function later() {
    body.dataset.state = 'busy';
    clearTimeout(pause);
    pause = setTimeout(() => {
      pause = null;
      refresh(false);
    }, PAUSE_MS);
  }

  // Makes each pane anew, or clears it with the message that says why; true when a message
  // tells of trouble.
  async function refreshOnce(button) {
    let failed = false;
    const text = $('points').value;
    let input = null;
    try {
      if (text.length > LARGE_INPUT && !button && text !== view.typed)
        throw new Trouble('A large input: press "Make the program" (or Ctrl+Enter) to make its programs.');
      input = casesOf(text);
      await make(input, form(), bits());
      if (!view.ends.length) throw new Trouble('stackpoly wrote no program: the input holds no case before its 0.');
      view.typed = text;
    } catch (e) {
      if (!(e instanceof Trouble)) throw e;
      // A line still being typed keeps the last good view, marked as not yet updated.
      const line = /line (\d+):/.exec(e.message);
      if (!button && view.ends.length > 0 && line && stillTyping(text, Number(line[1]))) {
        say(`${e.message} (the view shows the last points that read, until this line does)`, 'pending');
        body.dataset.stale = 'true';
        writeAddress();
        return 'pending';
      }
      clearAll();
      say(e.message, true);
      writeAddress();
      return true;
    }
    delete body.dataset.stale;
    say(view.verdict, view.checkFailed);
    failed = view.checkFailed;
    $('values-form').textContent = view.form;
    $('download').hidden = false;
    $('command').textContent = commandLine();
    $('command-line').hidden = false;
    const count = view.cases.length;
    $('case').hidden = $('case-label').hidden = count < 2;
    $('case').max = `${count}`;
    view.chosen = Math.min(Math.max(Math.floor(Number($('case').value)) || 1, 1), count) - 1;
    const program = programText(view.chosen);
    if (program !== view.program) {
      view.program = program;
      showProgram();
    }
    try {
      await values();
    } catch (e) {
      if (!(e instanceof Trouble)) throw e;
      clearValues(e.message);
      failed = true;
    }
    try {
      await trace();
    } catch (e) {
      if (!(e instanceof Trouble)) throw e;
      clearTrace(e.message);
      failed = true;
    }
    writeAddress();
    return failed;
  }

  // Clears every pane of the programs, for an input that gave none.
  function clearAll() {
    view.input = view.form = view.bits = view.typed = null;
    view.program = '';
    view.cases = [];
    view.ends = [];
    $('download').hidden = true;
    $('command-line').hidden = true;
    $('case').hidden = $('case-label').hidden = true;
    $('report').textContent = '';
    showProgram();
    clearValues('Nothing to draw until the points are mended (see the message under them).');
    clearTrace('Nothing to trace until the points are mended.');
  }

  // ---- The program ----

  function showProgram() {
    const lines = view.program.split('\n').slice(0, -2);
    $('program').replaceChildren(...lines.map((line, i) => {
      const item = document.createElement('li');
      item.id = `line-${i + 1}`;
      item.textContent = line;
      item.title = commandHelp.get(line.slice(0, 3)) || '';
      return item;
    }));
    view.traceKey = null;
  }

  // ---- Values and the plot ----

  // The x of the range at which the program runs: each whole x, or as many evenly spread.
  function rangeXs(from, to) {
    const span = to - from;
    if (span < BigInt(MOST_VALUES)) {
      const xs = [];
      for (let x = from; x <= to; ++x) xs.push(x);
      return xs;
    }
    const last = BigInt(MOST_VALUES - 1);
    return Array.from({ length: MOST_VALUES }, (_, k) => from + (span * BigInt(k)) / last);
  }

  function gcd(a, b) {
    a = a < 0n ? -a : a;
    b = b < 0n ? -b : b;
    while (b) [a, b] = [b, a % b];
    return a;
  }

  // The exact value of the Lagrange polynomial through the five points at x = a/d, as a
  // reduced fraction [numerator, denominator > 0].
  function exact(points, a, d) {
    let num = 0n;
    let den = 1n;
    for (const p of points) {
      let n = p.y;
      let m = 1n;
      for (const q of points) {
        if (q === p) continue;
        n *= a - BigInt(q.x) * d;
        m *= BigInt(p.x - q.x) * d;
      }
      num = num * m + n * den;
      den *= m;
    }
    if (den < 0n) [num, den] = [-num, -den];
    const g = gcd(num, den) || 1n;
    return [num / g, den / g];
  }

  function fraction([n, d]) {
    return d === 1n ? `${n}` : `${n}/${d}`;
  }

  // The fraction as a decimal rounded to three places, exactly, in BigInt: "4.476".
  function decimal([n, d]) {
    const sign = n < 0n ? '-' : '';
    const m = ((n < 0n ? -n : n) * 2000n + d) / (2n * d);
    const places = `${m % 1000n}`.padStart(3, '0').replace(/0+$/, '');
    return `${sign}${m / 1000n}${places ? `.${places}` : ''}`;
  }

  // The fraction truncated toward zero, as a whole number.
  function truncated([n, d]) {
    return n / d;
  }

  function approx([n, d]) {
    return Number(n) / Number(d);
  }

  // Runs the program at the range's x (stackvm -k: '?' where it faults), and at the x where it
  // faults traces it (stackvm --trace --json) for each fault's reason; shows the table and the
  // plot.  A row is marked where the program's value is not the one its form is held to: the
  // exact value for the default form, which shows how far its truncated terms stray between the
  // points, and the truncated one for the form horner, which misses it only where a value
  // overflowed.
  async function values() {
    const from = whole('range-from', 'The first x');
    const to = whole('range-to', 'The last x');
    if (from > to) throw new Trouble(`The range is empty: ${from} is after ${to}.`);
    const points = view.cases[view.chosen];
    const key = `${view.form} ${view.bits} ${from} ${to}\n${view.program}`;
    if (key !== view.valuesKey) {
      const xs = rangeXs(from, to);
      const ran = await run('stackvm', [...bitsOptions(), '-k', ...xs.map(String)], view.program);
      const results = ran.out.trim().split(' ');
      view.values = xs.map((x, i) => ({
        x,
        got: results[i] === '?' || results[i] === undefined ? null : BigInt(results[i]),
        exact: exact(points, x, 1n),
        point: points.find((p) => BigInt(p.x) === x),
      }));
      view.faultText = ran.err.trim(); // stackvm -k names the first x where the program faulted
      view.faults = new Map();
      const faulted = view.values.filter((v) => v.got === null).map((v) => `${v.x}`);
      if (faulted.length) {
        const traced = await run('stackvm', [...bitsOptions(), '-k', '--trace', '--json', ...faulted], view.program);
        for (const line of traced.out.split('\n')) {
          if (!line.includes('"fault"')) continue;
          const fault = JSON.parse(line);
          view.faults.set(fault.x, `line ${fault.line}: ${fault.fault}`);
        }
      }
      view.valuesKey = key;
      view.range = [from, to];
    }
    $('values-fault').textContent = view.faultText;
    // The forms but the default are held to the value truncated; the word holds it or not.
    const truncating = view.form !== 'lagrange';
    const [least, most] = view.bits === '32' ? [-(2n ** 31n), 2n ** 31n - 1n] : [-(2n ** 63n), 2n ** 63n - 1n];
    const rows = view.values.map((v) => {
      const row = document.createElement('tr');
      const cut = truncated(v.exact);
      const beyond = cut < least || cut > most;
      const cells = [`${v.x}`, v.got === null ? '? (a fault)' : `${v.got}`, fraction(v.exact),
        beyond ? `${cut} (beyond the word)` : `${cut}`, v.point ? (v.point.given ? 'given' : 'added') : ''];
      cells.forEach((text, i) => {
        const cell = document.createElement(i === 0 ? 'th' : 'td');
        if (i === 0) cell.scope = 'row';
        cell.textContent = text;
        if (i === 2 && v.exact[1] !== 1n) {
          const near = document.createElement('span');
          near.className = 'approx';
          near.textContent = ` \u2248 ${decimal(v.exact)}`;
          cell.append(near);
        }
        if (i === 1 && v.got === null) cell.title = view.faults.get(`${v.x}`) || '';
        if (i === 3 && beyond) cell.className = 'beyond';
        row.append(cell);
      });
      const astray = truncating ? v.got !== cut : v.exact[1] !== 1n || v.exact[0] !== v.got;
      if (v.got !== null && astray) row.className = 'off';
      return row;
    });
    $('values').tBodies[0].replaceChildren(...rows);
    draw();
  }

  function clearValues(message) {
    view.valuesKey = null;
    view.values = [];
    view.range = null;
    $('values').tBodies[0].replaceChildren();
    $('plot').replaceChildren();
    $('values-fault').textContent = message;
  }

  // Readable text for a number up to 2^63: whole below a million, else in powers of ten.
  function label(v) {
    const sign = v < 0 ? '\u2212' : '';
    const m = Math.abs(v);
    if (m < 1e6) return sign + `${Math.round(m * 100) / 100}`;
    const [mant, exp] = m.toExponential(2).split('e');
    return `${sign}${Number(mant)}e${Number(exp)}`;
  }

  // About `count` round ticks from lo to hi: steps of 1, 2 or 5 times a power of ten.
  function ticks(lo, hi, count, whole) {
    let step = 10 ** Math.floor(Math.log10((hi - lo) / count));
    for (const f of [1, 2, 5, 10]) {
      if ((hi - lo) / (step * f) <= count) {
        step *= f;
        break;
      }
    }
    if (whole) step = Math.max(step, 1);
    const out = [];
    for (let t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) out.push(t);
    return out;
  }

  function element(name, attributes, text) {
    const e = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // Draws the points, the program's values, the exact curve and the faults over the range, in
  // the plot's own pixels, so that its text keeps its size on any screen.
  function draw() {
    const svg = $('plot');
    if (!view.range) return;
    const [from, to] = view.range;
    const points = view.cases[view.chosen];
    const W = Math.max(svg.clientWidth, 240);
    const H = Math.round(Math.min(Math.max(W * 0.58, 220), 420));
    svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
    svg.setAttribute('height', H);
    // A band for the faults above the plot, apart from every value.
    const band = 18, right = 12, top = 14 + band + 6, bottom = 36;
    let x0 = Number(from), x1 = Number(to);
    if (x0 === x1) [x0, x1] = [x0 - 1, x1 + 1];
    const curve = [];
    const span = to - from || 1n;
    for (let k = 0; k <= CURVE_STEPS; ++k) {
      const a = from * BigInt(CURVE_STEPS) + span * BigInt(k);
      curve.push([Number(a) / CURVE_STEPS, approx(exact(points, a, BigInt(CURVE_STEPS)))]);
    }
    const shown = points.filter((p) => BigInt(p.x) >= from && BigInt(p.x) <= to);
    const ys = [...curve.map((c) => c[1]), ...shown.map((p) => Number(p.y)),
      ...view.values.filter((v) => v.got !== null).map((v) => Number(v.got))];
    let y0 = Math.min(...ys), y1 = Math.max(...ys);
    // The given points are seen: the height reaches past them by at most twice their spread,
    // and what lies beyond is clipped, with a mark at the edge.
    if (shown.length) {
      const py = shown.map((p) => Number(p.y));
      const low = Math.min(...py), high = Math.max(...py);
      const reach = 2 * Math.max(high - low, Math.abs(high), Math.abs(low), 1);
      y0 = Math.max(y0, low - reach);
      y1 = Math.min(y1, high + reach);
    }
    if (y0 === y1) [y0, y1] = [y0 - 1, y1 + 1];
    const pad = (y1 - y0) * 0.05;
    [y0, y1] = [y0 - pad, y1 + pad];
    const yTicks = ticks(y0, y1, Math.max(3, Math.floor((H - top - bottom) / 45)), false);
    const left = 14 + 7.5 * Math.max(...yTicks.map((t) => label(t).length));
    const sx = (x) => left + ((x - x0) / (x1 - x0)) * (W - left - right);
    const sy = (y) => top + ((y1 - y) / (y1 - y0)) * (H - top - bottom);
    const shapes = [];
    const axes = element('g', { class: 'axes' });
    const xWidest = Math.max(label(x0).length, label(x1).length) * 7.5 + 16;
    for (const t of ticks(x0, x1, Math.max(2, Math.floor((W - left - right) / xWidest)), true)) {
      axes.append(element('line', { x1: sx(t), x2: sx(t), y1: top, y2: H - bottom, class: 'grid' }));
      axes.append(element('text', { x: sx(t), y: H - bottom + 16, 'text-anchor': 'middle' }, label(t)));
    }
    for (const t of yTicks) {
      axes.append(element('line', { x1: left, x2: W - right, y1: sy(t), y2: sy(t), class: 'grid' }));
      axes.append(element('text', { x: left - 6, y: sy(t) + 4, 'text-anchor': 'end' }, label(t)));
    }
    axes.append(element('text', { x: W - right, y: H - 4, 'text-anchor': 'end' }, 'x'));
    shapes.push(axes);
    const faultBand = element('rect', { class: 'band', x: left, y: top - band - 6, width: W - left - right, height: band });
    faultBand.append(element('title', {}, 'where the program faults'));
    shapes.push(faultBand);
    // The curve, clipped to the plot's height.
    const clip = element('clipPath', { id: 'plot-area' });
    clip.append(element('rect', { x: left, y: top, width: W - left - right, height: H - top - bottom }));
    shapes.push(clip);
    shapes.push(element('path', {
      class: 'curve', 'clip-path': 'url(#plot-area)',
      d: curve.map(([x, y], i) => `${i ? 'L' : 'M'}${sx(x).toFixed(2)} ${sy(Math.max(Math.min(y, y1 + 3 * (y1 - y0)), y0 - 3 * (y1 - y0))).toFixed(2)}`).join(''),
    }));
    // The x of the trace, where it lies in the range.
    const traceX = /^[+-]?\d+$/.test($('trace-x').value.trim()) ? Number($('trace-x').value) : NaN;
    if (traceX >= x0 && traceX <= x1)
      shapes.push(element('line', { class: 'trace-x', x1: sx(traceX), x2: sx(traceX), y1: top, y2: H - bottom }));
    // The crosses of faults shrink where they would run together.
    const faultCount = view.values.filter((v) => v.got === null).length;
    const c = Math.max(2, Math.min(5, (W - left - right) / (2.5 * faultCount)));
    for (const v of view.values) {
      const cx = sx(Number(v.x));
      if (v.got === null) {
        // A fault: a cross in the band above the plot, naming it.
        const y = top - band / 2 - 6;
        const mark = element('g', { class: 'fault-mark', 'data-x': `${v.x}` });
        mark.append(element('line', { x1: cx - c, x2: cx + c, y1: y - c, y2: y + c }),
          element('line', { x1: cx - c, x2: cx + c, y1: y + c, y2: y - c }),
          element('title', {}, `x = ${v.x}: the program faults, ${view.faults.get(`${v.x}`) || ''}`));
        shapes.push(mark);
        continue;
      }
      const y = Number(v.got);
      if (y > y1 || y < y0) {
        // Beyond the plot's height: a mark at its edge.
        const edge = y > y1 ? top : H - bottom, d = y > y1 ? 7 : -7;
        const mark = element('path', { class: 'value clipped', d: `M${cx} ${edge}l-5 ${d}h10z`, 'data-x': `${v.x}`, 'data-y': `${v.got}` });
        mark.append(element('title', {}, `x = ${v.x}: the program gives ${v.got}, beyond the plot's height`));
        shapes.push(mark);
        continue;
      }
      const mark = element('circle', { class: 'value', cx, cy: sy(y), r: 3,
        'data-x': `${v.x}`, 'data-y': `${v.got}` });
      mark.append(element('title', {}, `x = ${v.x}: the program gives ${v.got}, exact ${fraction(v.exact)}`));
      shapes.push(mark);
    }
    const firstFault = view.values.find((v) => v.got === null);
    if (firstFault) {
      const at = sx(Number(firstFault.x));
      const anchor = at > W / 2 ? 'end' : 'start';
      // What went wrong, without the operands, which the message under the plot gives.
      const reason = (view.faults.get(`${firstFault.x}`) || '').replace(/^line \d+: (-?\d+ [A-Z]+ (-?\d+ )?)?/, '');
      shapes.push(element('text', { class: 'fault-text', x: anchor === 'end' ? at - 8 : at + 8, y: top - band / 2 - 2,
        'text-anchor': anchor }, `faults from x = ${label(Number(firstFault.x))}: ${reason}`));
    }
    for (const p of shown) {
      const mark = element('circle', { class: p.given ? 'point' : 'point completed', cx: sx(p.x), cy: sy(Number(p.y)),
        r: 6, 'data-x': `${p.x}`, 'data-y': `${p.y}` });
      mark.append(element('title', {}, `point (${p.x}, ${p.y})${p.given ? '' : ', added'}`));
      shapes.push(mark);
    }
    const pointer = element('g', { class: 'pointer', visibility: 'hidden' });
    pointer.append(element('line', { y1: top, y2: H - bottom }), element('text', { y: top + 12 }));
    shapes.push(pointer);
    svg.replaceChildren(...shapes);
    // The value under the pointer: the nearest x at which the program ran.
    svg.onpointermove = (event) => {
      const box = svg.getBoundingClientRect();
      const px = ((event.clientX - box.left) / box.width) * W;
      const x = x0 + ((px - left) / (W - left - right)) * (x1 - x0);
      let best = null;
      for (const v of view.values)
        if (!best || Math.abs(Number(v.x) - x) < Math.abs(Number(best.x) - x)) best = v;
      if (!best) return;
      const at = sx(Number(best.x));
      const [line, text] = pointer.children;
      line.setAttribute('x1', at);
      line.setAttribute('x2', at);
      const leftSide = at > W / 2;
      text.setAttribute('x', leftSide ? at - 6 : at + 6);
      text.setAttribute('text-anchor', leftSide ? 'end' : 'start');
      text.textContent = `x = ${best.x}: ${best.got === null ? 'a fault' : best.got}, exact ${label(approx(best.exact))}`;
      pointer.setAttribute('visibility', 'visible');
    };
    svg.onpointerleave = () => pointer.setAttribute('visibility', 'hidden');
  }

  // ---- Zoom and pan ----

  // Sets the range of the plot to [from, to], kept within the word, and redraws.
  function setRange(from, to) {
    const clamp = (v) => (v < MIN64 ? MIN64 : v > MAX64 ? MAX64 : v);
    $('range-from').value = `${clamp(from)}`;
    $('range-to').value = `${clamp(to)}`;
    refresh(false);
  }

  // Zooms by `factor` (below 1: in) around x = `at`, keeping a range of two x at least.
  function zoom(factor, at) {
    if (!view.range) return;
    const [from, to] = view.range;
    const centre = at === undefined ? (from + to) / 2n : at;
    const half = (to - from) / 2n;
    let wider = BigInt(Math.round(Number(half) * factor));
    if (wider < 1n) wider = 1n;
    setRange(centre - wider, centre + wider);
  }

  // Pans by a fraction of the range.
  function pan(share) {
    if (!view.range) return;
    const [from, to] = view.range;
    let by = BigInt(Math.round(Number(to - from) * share));
    if (by === 0n) by = share < 0 ? -1n : 1n;
    setRange(from + by, to + by);
  }

  // The x under a pointer event, from the plot's own scale.
  function xAt(event) {
    const svg = $('plot');
    const box = svg.getBoundingClientRect();
    const [from, to] = view.range;
    const share = Math.min(Math.max((event.clientX - box.left) / box.width, 0), 1);
    return from + BigInt(Math.round(Number(to - from) * share));
  }

  // ---- The trace ----

  // Has stackvm trace the program at the chosen x (stackvm --trace --json) and shows the step on
  // the line shown before, or the fault if the run faults first; a step asked for by a link
  // comes first.
  async function trace() {
    const x = whole('trace-x', 'The x of the trace');
    const key = `${x} ${view.bits}\n${view.program}`;
    if (key === view.traceKey) return show(Math.min(view.step, view.steps.length - 1));
    const line = (view.steps[view.step] || { line: 0 }).line;
    const traced = await run('stackvm', [...bitsOptions(), '--trace', '--json', `${x}`], view.program);
    const lines = view.program.split('\n');
    const steps = [{ line: 0, command: '', popped: [], pushed: [], stack: [`${x}`] }];
    for (const text of traced.out.split('\n')) {
      if (!text) continue;
      const s = JSON.parse(text);
      if (s.fault) steps.push({ line: s.line, command: lines[s.line - 1], popped: [], pushed: [], stack: steps[steps.length - 1].stack, fault: s.fault });
      else steps.push(s);
    }
    view.steps = steps;
    view.traceKey = key;
    let k = steps.findIndex((s) => s.line === line);
    if (k < 0) k = steps.length - 1;
    if (view.wantStep !== null) {
      k = Math.min(Math.max(view.wantStep, 0), steps.length - 1);
      view.wantStep = null;
    }
    show(k);
  }

  function clearTrace(message) {
    view.traceKey = null;
    view.steps = [];
    view.step = 0;
    for (const item of $('program').querySelectorAll('[aria-current]')) item.removeAttribute('aria-current');
    $('stack').replaceChildren();
    $('trace-where').textContent = message;
    $('trace-where').className = message ? 'fault' : '';
    $('step-back').disabled = $('step').disabled = true;
  }

  // Shows step k of the trace: the line marked in the program, scrolled into view within it,
  // what the step popped and pushed, and the stack after it.
  function show(k) {
    view.step = k;
    const s = view.steps[k];
    for (const item of $('program').querySelectorAll('[aria-current]')) {
      item.removeAttribute('aria-current');
      item.classList.remove('current', 'faulted');
    }
    const item = $(`line-${s.line}`);
    const list = $('program');
    if (item) {
      item.setAttribute('aria-current', 'step');
      item.classList.add('current');
      if (s.fault) item.classList.add('faulted');
      // Within the list alone: scrollIntoView would scroll the page too.
      if (item.offsetTop < list.scrollTop) list.scrollTop = item.offsetTop - 8;
      else if (item.offsetTop + item.offsetHeight > list.scrollTop + list.clientHeight)
        list.scrollTop = item.offsetTop + item.offsetHeight - list.clientHeight + 8;
    } else {
      list.scrollTop = 0;
    }
    const last = view.steps.length - 1;
    const values = (list) => list.join(', ');
    const effect = (s.popped.length ? ` popped ${values(s.popped)};` : '') + (s.pushed.length ? ` pushed ${values(s.pushed)}` : '');
    $('trace-where').textContent = k === 0
      ? `Step 0 of ${last}: the start, x alone on the stack.`
      : s.fault
        ? `Step ${k} of ${last}: line ${s.line}, ${s.command}: the program faults: ${s.fault}`
        : `Step ${k} of ${last}: line ${s.line}, ${s.command}:${effect}${k === last ? '. The result is on top.' : '.'}`;
    $('trace-where').className = s.fault ? 'fault' : '';
    explain(s.line ? view.program.split('\n')[s.line - 1] : '');
    $('stack').replaceChildren(...s.stack.slice().reverse().map((value) => {
      const entry = document.createElement('li');
      entry.textContent = value;
      return entry;
    }));
    $('step-back').disabled = k === 0;
    $('step').disabled = k === last;
  }

  // Runs to the first step on program line `line`, or to the fault if it comes first.
  function runTo(line) {
    if (!view.steps.length) return;
    let k = view.steps.findIndex((s) => s.line === line);
    if (k < 0) k = view.steps.length - 1;
    show(k);
  }

  // Steps: shows step k of the trace, and the address follows; the state stays that of the last
  // refresh.
  function stepTo(k) {
    if (!view.steps.length) return;
    show(Math.min(Math.max(k, 0), view.steps.length - 1));
    writeAddress();
    if (!running && !pause) body.dataset.state = view.failed ? 'error' : 'done';
  }

  // ---- What each command does ----

  // The help of each command by its name, from stackvm --help, which lists the machine's own
  // table of commands; filled once the module is loaded.
  const commandHelp = new Map();

  // Reads the commands' lines of stackvm --help: two spaces, the name, its operand, its help.
  async function learnCommands() {
    const help = await run('stackvm', ['--help'], '');
    for (const line of help.out.split('\n')) {
      const found = /^ {2}([A-Z]{3})( [a-z]+)? +(.+)$/.exec(line);
      if (found) commandHelp.set(found[1], `${found[1]}${found[2] || ''}: ${found[3]}`);
    }
  }

  // Shows what the command of a program line does, under the program.
  function explain(line) {
    $('command-help').textContent = commandHelp.get(line.slice(0, 3)) || '';
  }

  // ---- Checking pasted programs ----

  async function check() {
    body.dataset.state = 'busy';
    let input;
    try {
      input = view.input || casesOf($('points').value);
    } catch (e) {
      say(e.message, true);
      body.dataset.state = 'error';
      return;
    }
    const xs = $('check-x').value.trim().split(/\s+/).filter((x) => x);
    const checked = await run('stackvm', [...bitsOptions(bits()), '--check', 'cases.txt', ...xs], $('programs-in').value, { 'cases.txt': input });
    $('report').textContent = (checked.out + checked.err).replace(/\n$/, '') || 'Every program is right.';
    const verdict = ['every program is right', 'a program is wrong, or unpaired', 'trouble'][checked.status] ||
      `exit status ${checked.status}`;
    say(`stackvm --check: ${verdict} (exit status ${checked.status}).`, checked.status !== 0);
    body.dataset.state = checked.status === 0 ? 'done' : 'error';
    writeAddress();
  }

  // ---- The address ----

  let written = ''; // the fragment the page wrote last

  // Puts the fields into the address's fragment, in place of what was there; a large input is
  // left out, as browsers cut long addresses.
  function writeAddress() {
    const points = $('points').value;
    const programs = $('programs-in').value;
    const params = new URLSearchParams({
      ...(points.length > LARGE_INPUT ? {} : { points }), form: form(), bits: bits(), case: `${view.chosen + 1}`, from: $('range-from').value,
      to: $('range-to').value, x: $('trace-x').value, step: `${view.step}`,
      ...(programs && programs.length <= LARGE_INPUT ? { programs } : {}),
      ...($('check-x').value ? { checkx: $('check-x').value } : {}),
    });
    written = `#${params}`;
    if (location.hash !== written) history.replaceState(null, '', written);
    $('link').href = written;
  }

  // Fills the fields from the address's fragment; true when it holds points.  A link without a
  // form, made before there was a choice, is of the default form.
  function readAddress() {
    const params = new URLSearchParams(location.hash.slice(1));
    if (!params.has('points')) return false;
    $('points').value = params.get('points');
    const chosen = params.get('form');
    $(chosen === 'horner' || chosen === 'exact' ? `form-${chosen}` : 'form-lagrange').checked = true;
    $(params.get('bits') === '32' ? 'bits-32' : 'bits-64').checked = true;
    // A field the link leaves out is as a new page has it.
    const fields = [['from', 'range-from', '0'], ['to', 'range-to', '10'], ['x', 'trace-x', '2'], ['case', 'case', '1'],
      ['programs', 'programs-in', ''], ['checkx', 'check-x', '']];
    for (const [key, id, empty] of fields) $(id).value = params.has(key) ? params.get(key) : empty;
    view.wantStep = Number(params.get('step')) || 0;
    view.traceKey = null;
    return true;
  }

  // ---- Wiring ----

  $('make').onclick = () => refresh(true);
  $('points').onkeydown = (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) refresh(true);
  };
  for (const id of ['points', 'range-from', 'range-to', 'trace-x', 'case']) $(id).oninput = later;
  for (const id of ['range-from', 'range-to', 'trace-x'])
    $(id).onkeydown = (e) => {
      if (e.key === 'Enter') refresh(false);
    };
  for (const id of ['form-lagrange', 'form-horner', 'form-exact', 'bits-64', 'bits-32'])
    $(id).onchange = () => refresh(false);
  for (const id of ['programs-in', 'check-x']) $(id).oninput = () => writeAddress();
  $('check-x').onkeydown = (e) => {
    if (e.key === 'Enter') check();
  };
  $('program').onmouseover = (e) => {
    const item = e.target.closest('li');
    if (item) explain(item.textContent);
  };
  $('program').onmouseleave = () => {
    const s = view.steps[view.step];
    explain(s && s.line ? view.program.split('\n')[s.line - 1] : '');
  };
  $('step').onclick = () => stepTo(view.step + 1);
  $('step-back').onclick = () => stepTo(view.step - 1);
  $('trace').onkeydown = (e) => {
    if (e.target.tagName === 'INPUT' || !view.steps.length) return;
    const line = view.steps[view.step].line;
    const to = {
      ArrowRight: () => stepTo(view.step + 1), ArrowLeft: () => stepTo(view.step - 1),
      Home: () => stepTo(0), End: () => stepTo(view.steps.length - 1),
    }[e.key] || (e.target.id === 'program' && {
      ArrowDown: () => (runTo(line + 1), stepTo(view.step)),
      ArrowUp: () => (runTo(line - 1), stepTo(view.step)),
    }[e.key]);
    if (!to) return;
    e.preventDefault();
    to();
  };
  $('program').onclick = (e) => {
    const item = e.target.closest('li');
    if (!item) return;
    runTo(Number(item.id.slice(5)));
    stepTo(view.step);
  };
  $('check').onclick = check;
  $('copy-command').onclick = async () => {
    try {
      await navigator.clipboard.writeText($('command').textContent);
      $('copy-command').textContent = 'Copied';
    } catch (e) {
      getSelection().selectAllChildren($('command'));
      $('copy-command').textContent = 'Selected: copy it with Ctrl+C';
    }
    setTimeout(() => { $('copy-command').textContent = 'Copy as a command line'; }, 2000);
  };
  $('link').onclick = (e) => {
    e.preventDefault();
  };
  window.onhashchange = () => {
    if (location.hash !== written && readAddress()) refresh(true);
  };
  new ResizeObserver(() => view.range && draw()).observe($('plot'));
  $('zoom-in').onclick = () => zoom(0.5);
  $('zoom-out').onclick = () => zoom(2);
  $('pan-left').onclick = () => pan(-0.25);
  $('pan-right').onclick = () => pan(0.25);
  $('zoom-reset').onclick = () => setRange(0n, 10n);
  $('plot').ondblclick = () => setRange(0n, 10n);
  // The wheel zooms once the plot has focus, or with Ctrl (a pinch on a touchpad), so that
  // scrolling the page never does.
  $('plot').addEventListener('wheel', (e) => {
    if (document.activeElement !== $('plot') && !e.ctrlKey) return;
    e.preventDefault();
    if (view.range) zoom(e.deltaY > 0 ? 1.25 : 0.8, xAt(e));
  }, { passive: false });
  // Two fingers pinch: the range follows the change of their distance.
  const touches = new Map();
  let pinchFrom = null;
  $('plot').addEventListener('pointerdown', (e) => {
    touches.set(e.pointerId, e.clientX);
    if (touches.size === 2) pinchFrom = Math.abs([...touches.values()].reduce((a, b) => a - b));
  });
  $('plot').addEventListener('pointermove', (e) => {
    if (!touches.has(e.pointerId)) return;
    touches.set(e.pointerId, e.clientX);
    if (touches.size !== 2 || !pinchFrom) return;
    const now = Math.abs([...touches.values()].reduce((a, b) => a - b));
    if (now > 0 && Math.abs(now / pinchFrom - 1) > 0.2) {
      zoom(pinchFrom / now);
      pinchFrom = now;
    }
  });
  for (const type of ['pointerup', 'pointercancel'])
    $('plot').addEventListener(type, (e) => {
      touches.delete(e.pointerId);
      if (touches.size < 2) pinchFrom = null;
    });
  $('plot').style.touchAction = 'pan-y';

  // Loads the module (compiled once, instantiated anew for each run) and draws the first view.
  (async () => {
    try {
      const response = await fetch('tools.wasm');
      if (!response.ok) throw new Error(`tools.wasm: ${response.status} ${response.statusText}`);
      const module = await WebAssembly.compile(await response.arrayBuffer());
      run = makeRunner(createTools, module);
      await learnCommands();
    } catch (e) {
      say(`The page could not load its module: ${e.message}. Serve the folder (python3 -m http.server) and open it over http.`, true);
      body.dataset.state = 'error';
      return;
    }
    readAddress();
    await refresh(true);
    // The first view is drawn.
    body.dataset.readyMs = performance.now().toFixed(1);
  })();
})();
