// The page: reads the points, has stackpoly write the program and stackvm run, trace and check
// it (both tools built from their C++ sources into tools.wasm, run through tools-runner.js), and
// draws what they give, for the form of program chosen (stackpoly --form lagrange or horner).
// The page computes only what the tools do not show: the five points of each case, read from an
// input stackpoly has accepted and completed as it completes them, and the exact polynomial
// through them, in BigInt fractions, for the curve and the table.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const MIN64 = -(2n ** 63n);
  const MAX64 = 2n ** 63n - 1n;
  const MOST_VALUES = 201; // x at which the program runs for the plot; a wider range is sampled
  const CURVE_STEPS = 240; // pieces of the drawn curve
  const SVG = 'http://www.w3.org/2000/svg';

  let run = null; // runs a tool: (tool, args, input, files) => {status, out, err}
  // What the last "make" gave: the input of stackpoly, its cases (each completed to five
  // points), their programs, and the case shown; the values of the range; the trace.
  const view = { input: '', cases: [], programs: [], chosen: 0, values: [], steps: [], step: 0 };

  // ---- Actions ----

  // Runs an action: the state is busy while it runs, then done, or error when it throws a
  // message for the user.
  async function act(action) {
    if (!run) return;
    body.dataset.state = 'busy';
    const started = performance.now();
    try {
      await action();
      body.dataset.state = 'done';
    } catch (e) {
      say(e instanceof Error ? `The page failed: ${e.message}` : String(e));
      body.dataset.state = 'error';
    }
    body.dataset.ms = (performance.now() - started).toFixed(1);
    updateLink();
  }

  function say(text) {
    $('message').textContent = text;
  }

  // A whole number of the signed 64-bit word, from a field, or a message that names the field.
  function whole(id, what) {
    const text = $(id).value.trim();
    if (/^[+-]?\d+$/.test(text)) {
      const n = BigInt(text);
      if (n >= MIN64 && n <= MAX64) return n;
    }
    throw `${what} must be a whole number from ${MIN64} to ${MAX64}, found "${text}"`;
  }

  // The input of stackpoly for what was typed: a case file as it is, or points one "x y" a
  // line, made a case by putting their count before the first (on its line, so that a message
  // names the line as typed) and a 0 after the last.
  function casesOf(text) {
    const lines = text.split('\n');
    const first = lines.findIndex((line) => line.trim() !== '');
    if (first < 0) throw 'Type some points first: one "x y" a line.';
    if (lines[first].trim().split(/\s+/).length === 1) return text;
    // Each line one point: two words (stackpoly judges them), or the 0 put after the last
    // would be read as a y; and five at most, or the count put before them would be blamed.
    let count = 0;
    for (const [i, line] of lines.entries()) {
      const words = line.trim().split(/\s+/).filter((w) => w !== '');
      if (words.length === 0) continue;
      if (words.length !== 2) throw `line ${i + 1}: expected one point "x y", found "${line.trim()}"`;
      if (++count > 5) throw `line ${i + 1}: a sixth point; a case has at most five`;
    }
    lines[first] = `${count} ${lines[first]}`;
    return `${lines.join('\n')}\n0\n`;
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

  // The form of program chosen: 'lagrange' (stackpoly's default) or 'horner'.
  function form() {
    return $('form-horner').checked ? 'horner' : 'lagrange';
  }

  // Has stackpoly write the programs in the chosen form, stackvm check them, and shows the
  // chosen case.
  async function make() {
    view.input = casesOf($('points').value);
    $('report').textContent = ''; // a report of other cases
    const chosen = form();
    const made = await run('stackpoly', ['--form', chosen], view.input);
    if (made.status !== 0) {
      view.cases = [];
      view.programs = [];
      showProgram();
      throw made.err.trim();
    }
    view.cases = readCases(view.input);
    view.programs = made.out.split(/(?<=END\n\n)/).filter((p) => p !== '');
    const blob = new Blob([made.out], { type: 'text/plain' });
    if ($('download').href) URL.revokeObjectURL($('download').href);
    $('download').href = URL.createObjectURL(blob);
    $('download').download = chosen === 'horner' ? 'programs-horner.txt' : 'programs.txt';
    $('download').hidden = false;
    $('values-form').textContent = chosen;
    const select = $('case');
    select.replaceChildren(...view.cases.map((points, k) => new Option(`${k + 1}`, `${k}`)));
    select.hidden = $('case-label').hidden = view.cases.length < 2;
    view.chosen = Math.min(view.chosen, view.cases.length - 1);
    select.value = `${view.chosen}`;
    const checked = await run('stackvm', ['--check', 'cases.txt'], made.out, { 'cases.txt': view.input });
    const count = view.programs.length;
    const verdict =
      checked.status === 0
        ? `stackvm --check: ${count === 1 ? 'the program is' : `all ${count} programs are`} right at ${count === 1 ? 'its' : 'their'} five points.`
        : `stackvm --check: ${(checked.out + checked.err).trim()}`;
    const command = chosen === 'horner' ? 'stackpoly --form horner' : 'stackpoly';
    say(`${command} wrote ${count === 1 ? 'a program' : `${count} programs`}. ${verdict}`);
    await showCase();
    if (checked.status !== 0) throw $('message').textContent;
  }

  // Shows the chosen case: its program, its values and plot, and its trace.
  async function showCase() {
    showProgram();
    await values();
    await trace(0);
  }

  // ---- The program ----

  function showProgram() {
    const list = $('program');
    const text = view.programs[view.chosen] || '';
    list.replaceChildren(
      ...text.split('\n').slice(0, -2).map((line, i) => {
        const item = document.createElement('li');
        item.id = `line-${i + 1}`;
        item.textContent = line;
        return item;
      }),
    );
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

  // The fraction truncated toward zero, as a whole number.
  function truncated([n, d]) {
    return n / d;
  }

  function approx([n, d]) {
    return Number(n) / Number(d);
  }

  // Runs the program at the range's x (stackvm -k: '?' where it faults) and shows the table and
  // the plot.  The column of truncated values shows what the form horner promises there.  A row
  // is marked where the program's value is not the one its form is held to: the exact value for
  // the default form, which shows how far its truncated terms stray between the points, and the
  // truncated one for the form horner, which misses it only where a value overflowed.
  async function values() {
    const from = whole('range-from', 'The first x');
    const to = whole('range-to', 'The last x');
    if (from > to) throw `The range is empty: ${from} is after ${to}.`;
    const points = view.cases[view.chosen];
    if (!points) return;
    const xs = rangeXs(from, to);
    const ran = await run('stackvm', ['-k', ...xs.map(String)], view.programs[view.chosen]);
    const results = ran.out.trim().split(' ');
    view.values = xs.map((x, i) => ({
      x,
      got: results[i] === '?' || results[i] === undefined ? null : BigInt(results[i]),
      exact: exact(points, x, 1n),
      point: points.find((p) => BigInt(p.x) === x),
    }));
    // stackvm -k names the first x where the program faulted.
    $('values-fault').textContent = ran.err.trim();
    const rows = view.values.map((v) => {
      const row = document.createElement('tr');
      const cells = [`${v.x}`, v.got === null ? '? (a fault)' : `${v.got}`, fraction(v.exact),
        `${truncated(v.exact)}`, v.point ? (v.point.given ? 'given' : 'added') : ''];
      cells.forEach((text, i) => {
        const cell = document.createElement(i === 0 ? 'th' : 'td');
        if (i === 0) cell.scope = 'row';
        cell.textContent = text;
        row.append(cell);
      });
      const astray = form() === 'horner' ? v.got !== truncated(v.exact)
        : v.exact[1] !== 1n || v.exact[0] !== v.got;
      if (v.got !== null && astray) row.className = 'off';
      return row;
    });
    $('values').tBodies[0].replaceChildren(...rows);
    draw(from, to, points);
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

  // Draws the points, the program's values and the exact curve over the range.
  function draw(from, to, points) {
    const svg = $('plot');
    const W = 640, H = 360, left = 86, right = 16, top = 16, bottom = 40;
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
    if (y0 === y1) [y0, y1] = [y0 - 1, y1 + 1];
    const pad = (y1 - y0) * 0.05;
    [y0, y1] = [y0 - pad, y1 + pad];
    const sx = (x) => left + ((x - x0) / (x1 - x0)) * (W - left - right);
    const sy = (y) => top + ((y1 - y) / (y1 - y0)) * (H - top - bottom);
    const shapes = [];
    const axes = element('g', { class: 'axes' });
    for (const t of ticks(x0, x1, 10, true)) {
      axes.append(element('line', { x1: sx(t), x2: sx(t), y1: top, y2: H - bottom, class: 'grid' }));
      axes.append(element('text', { x: sx(t), y: H - bottom + 16, 'text-anchor': 'middle' }, label(t)));
    }
    for (const t of ticks(y0, y1, 6, false)) {
      axes.append(element('line', { x1: left, x2: W - right, y1: sy(t), y2: sy(t), class: 'grid' }));
      axes.append(element('text', { x: left - 6, y: sy(t) + 4, 'text-anchor': 'end' }, label(t)));
    }
    axes.append(element('text', { x: W - right, y: H - 6, 'text-anchor': 'end' }, 'x'));
    shapes.push(axes);
    shapes.push(element('path', {
      class: 'curve',
      d: curve.map(([x, y], i) => `${i ? 'L' : 'M'}${sx(x).toFixed(2)} ${sy(y).toFixed(2)}`).join(''),
    }));
    for (const v of view.values) {
      if (v.got === null) continue;
      const mark = element('circle', { class: 'value', cx: sx(Number(v.x)), cy: sy(Number(v.got)), r: 3,
        'data-x': `${v.x}`, 'data-y': `${v.got}` });
      mark.append(element('title', {}, `x = ${v.x}: the program gives ${v.got}, exact ${fraction(v.exact)}`));
      shapes.push(mark);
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
      text.setAttribute('x', Math.min(at + 6, W - 260));
      text.textContent = `x = ${best.x}: program ${best.got === null ? '? (a fault)' : best.got}, exact ${label(approx(best.exact))}`;
      pointer.setAttribute('visibility', 'visible');
    };
    svg.onpointerleave = () => pointer.setAttribute('visibility', 'hidden');
  }

  // ---- The trace ----

  // Has stackvm trace the program at the chosen x and shows step `step`.
  async function trace(step) {
    const x = whole('trace-x', 'The x of the trace');
    const program = view.programs[view.chosen];
    if (!program) return;
    const traced = await run('stackvm', ['--trace', `${x}`], program);
    const lines = traced.out.split('\n').slice(1, -1);
    const steps = [{ line: 0, command: '', stack: [`${x}`] }];
    for (const text of lines) {
      const width = text.search(/\d  /) + 1; // the line field, right-aligned
      steps.push({
        line: Number(text.slice(0, width)),
        command: text.slice(width + 2, width + 25).trim(),
        stack: text.slice(width + 25).trim().split(' '),
      });
    }
    const fault = traced.err.trim();
    if (fault) {
      const line = Number((/, line (\d+):/.exec(fault) || [])[1]);
      steps.push({ line, command: program.split('\n')[line - 1], stack: steps[steps.length - 1].stack, fault });
    }
    view.steps = steps;
    show(Math.min(Math.max(step, 0), steps.length - 1));
  }

  // Shows step k of the trace: the line marked in the program, the stack after it.
  function show(k) {
    view.step = k;
    const s = view.steps[k];
    for (const item of $('program').querySelectorAll('[aria-current]')) {
      item.removeAttribute('aria-current');
      item.classList.remove('current', 'faulted');
    }
    const item = $(`line-${s.line}`);
    if (item) {
      item.setAttribute('aria-current', 'step');
      item.classList.add('current');
      if (s.fault) item.classList.add('faulted');
      item.scrollIntoView({ block: 'nearest' });
    }
    const last = view.steps.length - 1;
    $('trace-where').textContent = k === 0
      ? `Step 0 of ${last}: the start, x alone on the stack.`
      : s.fault
        ? `Step ${k} of ${last}: line ${s.line}, ${s.command}: the program faults: ${s.fault.replace(/^stackvm: /, '')}`
        : `Step ${k} of ${last}: line ${s.line}, ${s.command}${k === last ? ': the result is on top.' : ''}`;
    $('trace-where').className = s.fault ? 'fault' : '';
    $('stack').replaceChildren(...s.stack.slice().reverse().map((value) => {
      const entry = document.createElement('li');
      entry.textContent = value;
      return entry;
    }));
    $('step-back').disabled = k === 0;
    $('step').disabled = k === last;
  }

  // ---- Checking pasted programs ----

  async function check() {
    if (!view.input) view.input = casesOf($('points').value);
    const checked = await run('stackvm', ['--check', 'cases.txt'], $('programs-in').value, { 'cases.txt': view.input });
    $('report').textContent = (checked.out + checked.err).replace(/\n$/, '') ||
      'Every program is right.';
    const verdict = ['every program is right', 'a program is wrong, or unpaired', 'trouble'][checked.status] ||
      `exit status ${checked.status}`;
    say(`stackvm --check: ${verdict} (exit status ${checked.status}).`);
    if (checked.status !== 0) throw $('message').textContent;
  }

  // ---- The link ----

  function updateLink() {
    const params = new URLSearchParams({
      points: $('points').value, form: form(), case: `${view.chosen + 1}`, from: $('range-from').value,
      to: $('range-to').value, x: $('trace-x').value, step: `${view.step}`,
    });
    $('link').href = `#${params}`;
  }

  // Fills the fields from the address's fragment; true when it holds points.  A link without a
  // form, made before there was a choice, is of the default form.
  function readLink() {
    const params = new URLSearchParams(location.hash.slice(1));
    if (!params.has('points')) return false;
    $('points').value = params.get('points');
    $(params.get('form') === 'horner' ? 'form-horner' : 'form-lagrange').checked = true;
    for (const [key, id] of [['from', 'range-from'], ['to', 'range-to'], ['x', 'trace-x']])
      if (params.has(key)) $(id).value = params.get(key);
    view.chosen = Math.max(0, Number(params.get('case') || 1) - 1) || 0;
    view.step = Number(params.get('step')) || 0;
    return true;
  }

  // ---- Wiring ----

  $('make').onclick = () => act(make);
  $('points').onkeydown = (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) act(make);
  };
  for (const id of ['form-lagrange', 'form-horner']) $(id).onchange = () => act(make);
  $('case').onchange = () => act(async () => {
    view.chosen = Number($('case').value);
    await showCase();
  });
  $('redraw').onclick = () => act(values);
  for (const id of ['range-from', 'range-to']) {
    $(id).onkeydown = (e) => {
      if (e.key === 'Enter') act(values);
    };
  }
  $('trace-x').onchange = () => act(() => trace(0));
  $('step').onclick = () => act(async () => show(Math.min(view.step + 1, view.steps.length - 1)));
  $('step-back').onclick = () => act(async () => show(Math.max(view.step - 1, 0)));
  $('trace').onkeydown = (e) => {
    if (e.target.tagName === 'INPUT' || !view.steps.length) return;
    const to = { ArrowRight: view.step + 1, ArrowLeft: view.step - 1, Home: 0, End: view.steps.length - 1 }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    act(async () => show(Math.min(Math.max(to, 0), view.steps.length - 1)));
  };
  $('check').onclick = () => act(check);
  $('link').onclick = (e) => {
    e.preventDefault();
    history.replaceState(null, '', $('link').href);
  };
  window.onhashchange = () => readLink() && act(async () => {
    const step = view.step;
    await make();
    show(Math.min(step, view.steps.length - 1));
  });

  // Loads the module: compiled once, instantiated anew for each run.
  (async () => {
    try {
      const response = await fetch('tools.wasm');
      if (!response.ok) throw new Error(`tools.wasm: ${response.status} ${response.statusText}`);
      const module = await WebAssembly.compile(await response.arrayBuffer());
      run = makeRunner(createTools, module);
    } catch (e) {
      say(`The page could not load its module: ${e.message}. Serve the folder (python3 -m http.server) and open it over http.`);
      body.dataset.state = 'error';
      return;
    }
    body.dataset.readyMs = performance.now().toFixed(1);
    body.dataset.state = 'ready';
    updateLink();
    if (readLink()) {
      const step = view.step;
      await act(make);
      if (view.steps.length) show(Math.min(step, view.steps.length - 1));
      updateLink();
    }
  })();
})();
