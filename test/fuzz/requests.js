'use strict';
// Generated requests. A request is described by a plain JSON "recipe" (which
// fast-check generates and shrinks, and which travels between processes);
// build() turns a recipe into the JS value a sphere is called with (Proxies,
// throwing getters, BigInts, Symbols and all), and source() into a JS
// expression that builds the same value, for a `vra call --js` command line.
const fc = require('fast-check');

// Lengths around the bounds of the system's text fields and buffers.
const BOUNDS = [0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 189, 190, 191, 255, 256, 257, 511, 512, 513,
  1023, 1024, 1025, 4095, 4096, 4097, 65535, 65536, 65537];
const UNITS = ['a', 'é', '😀', '\u0000', '\ud800', '\udc00', '%s', '\\', '/', ':', '*', '?'];
const NUMBERS = [0, -0, 1, -1, 0.5, -1.5, 2 ** 31 - 1, 2 ** 31, -(2 ** 31), -(2 ** 31) - 1, 2 ** 32 - 1, 2 ** 32,
  2 ** 53 - 1, 2 ** 53, 2 ** 53 + 2, -(2 ** 53) + 1, -(2 ** 53), 2 ** 63, -(2 ** 63), 2 ** 64, 1e308, 5e-324,
  'NaN', 'Infinity', '-Infinity'];
const BIGINTS = ['0', '1', '-1', `${2n ** 31n}`, `${2n ** 32n}`, `${2n ** 53n + 1n}`, `${2n ** 63n - 1n}`,
  `${2n ** 63n}`, `${-(2n ** 63n)}`, `${-(2n ** 63n) - 1n}`, `${2n ** 64n - 1n}`, `${2n ** 64n}`, `${2n ** 128n}`];
const TEXT_PIECES = ['\u0000', '\ud800', '\udfff', '\udbff\udfff', 'é', '😀', '%s%n%x', '..', '/', '\\', ':',
  '*', '?', ' ', '\n', '"', "'", 'cn=', ',', '=', '\u00ff', '\ufffd', '\ufeff'];

// ---- value recipes --------------------------------------------------------------------------

const number = fc.oneof(fc.constantFrom(...NUMBERS), fc.integer(), fc.double({ noNaN: true }));
const bigint = fc.oneof(fc.constantFrom(...BIGINTS), fc.bigInt({ min: -(2n ** 70n), max: 2n ** 70n }).map(String));

// Texts from the dictionary, cut, repeated to a bound, or with awkward units.
function text(dict) {
  const word = dict.values.length ? fc.constantFrom(...dict.values) : fc.constant('x');
  return fc.oneof(
    { weight: 3, arbitrary: word.map((v) => ({ t: 'str', v })) },
    { weight: 2, arbitrary: fc.record({ t: fc.constant('rep'), n: fc.constantFrom(...BOUNDS), u: fc.constantFrom(...UNITS), w: word }) },
    {
      weight: 2,
      arbitrary: fc
        .array(fc.oneof(word, fc.constantFrom(...TEXT_PIECES), fc.string({ maxLength: 8 })), { maxLength: 6 })
        .map((parts) => ({ t: 'str', v: parts.join('') })),
    },
    { weight: 1, arbitrary: fc.string({ unit: 'binary', maxLength: 40 }).map((v) => ({ t: 'str', v })) },
  );
}

// Any value, nested at most `depth` levels; objects mostly with the given
// key names (a row's own: the keys of the objects its lists hold).
function value(dict, depth = 2, keys = dict.keys) {
  // Elements of the long arrays: small, so that an array stays small in memory.
  const light = fc.oneof(
    (dict.values.length ? fc.constantFrom(...dict.values) : fc.string({ maxLength: 8 })).map((v) => ({ t: 'str', v })),
    number.map((v) => ({ t: 'num', v })),
    bigint.map((v) => ({ t: 'big', v })),
    fc.constantFrom({ t: 'null' }, { t: 'sym' }, { t: 'getter', throws: true }, { t: 'obj', props: [] }),
  );
  const leaf = fc.oneof(
    { weight: 4, arbitrary: text(dict) },
    { weight: 2, arbitrary: number.map((v) => ({ t: 'num', v })) },
    { weight: 2, arbitrary: bigint.map((v) => ({ t: 'big', v })) },
    { weight: 1, arbitrary: fc.boolean().map((v) => ({ t: 'bool', v })) },
    {
      weight: 2,
      arbitrary: fc.constantFrom(
        { t: 'undef' }, { t: 'null' }, { t: 'sym' }, { t: 'fn' }, { t: 'date' }, { t: 'boxed', v: 'str' },
        { t: 'boxed', v: 'num' }, { t: 'boxed', v: 'bool' }, { t: 'buf' }, { t: 'getter', throws: true },
        { t: 'proxy', trap: 'throws' }, { t: 'proxy', trap: 'revoked' }, { t: 'sparse', n: 2 ** 32 - 1 },
        { t: 'deep', n: 10000, arr: true }, { t: 'deep', n: 10000, arr: false }, { t: 'bigarr', n: 100000 },
      ),
    },
  );
  if (depth <= 0) return leaf;
  const inner = value(dict, depth - 1, keys);
  return fc.oneof(
    { weight: 6, arbitrary: leaf },
    { weight: 1, arbitrary: fc.array(inner, { maxLength: 4 }).map((items) => ({ t: 'arr', items })) },
    { weight: 1, arbitrary: fc.array(object(dict, inner, keys), { minLength: 1, maxLength: 3 }).map((items) => ({ t: 'arr', items })) },
    { weight: 1, arbitrary: object(dict, inner, keys) },
    { weight: 1, arbitrary: fc.record({ t: fc.constant('bigarr'), n: fc.constantFrom(2, 17, 257, 4097), of: light }) },
  );
}

function object(dict, inner, keys = dict.keys) {
  const arms = [{ weight: 1, arbitrary: fc.string({ maxLength: 6 }) }];
  if (keys.length) arms.push({ weight: 6, arbitrary: fc.constantFrom(...keys) });
  if (dict.keys.length) arms.push({ weight: 1, arbitrary: fc.constantFrom(...dict.keys) });
  return fc.array(fc.tuple(fc.oneof(...arms), inner), { maxLength: 4 }).map((props) => ({ t: 'obj', props }));
}

// A learned request value as a recipe (learned values are plain JSON or BigInt).
function recipeOf(v) {
  if (v === undefined) return { t: 'undef' };
  if (v === null) return { t: 'null' };
  if (typeof v === 'bigint') return { t: 'big', v: String(v) };
  if (typeof v === 'number') return { t: 'num', v };
  if (typeof v === 'boolean') return { t: 'bool', v };
  if (typeof v === 'string') return { t: 'str', v };
  if (Array.isArray(v)) return { t: 'arr', items: v.map(recipeOf) };
  return { t: 'obj', props: Object.entries(v).map(([k, w]) => [k, recipeOf(w)]) };
}

// A request for one sphere: no argument, a non-object, or an object for one
// of its codes (or a code around them) whose keys are the row's, each kept,
// left out or replaced, with extra keys, in a plain object, a Proxy or an
// object with a throwing getter.
function request(sphere, dict) {
  const ops = sphere.operations;
  const known = ops.map((o) => o.code);
  const around = [...new Set([-1, 0, 99, 2 ** 31 - 1, -(2 ** 31), ...known.flatMap((c) => [c - 1, c + 1])])].filter(
    (c) => !known.includes(c),
  );
  const anyValue = value(dict);
  const operationValue = (code) =>
    fc.oneof(
      { weight: 12, arbitrary: fc.constant({ t: 'num', v: code }) },
      {
        weight: 1,
        arbitrary: fc.constantFrom(
          { t: 'str', v: String(code) }, { t: 'big', v: String(code) }, { t: 'num', v: code + 0.5 },
          { t: 'num', v: code + 2 ** 32 }, { t: 'getter', throws: true }, { t: 'getter', v: { t: 'num', v: code } },
          { t: 'boxed', v: 'num', n: code },
        ),
      },
      { weight: 1, arbitrary: anyValue },
    );
  const template = (op) => {
    const keys = [...new Set([...Object.keys(op.request), ...op.keys, ...Object.keys(sphere.identity)])].filter(
      (k) => k !== 'operation',
    );
    const base = { ...sphere.identity, ...op.request };
    const rowValue = op.keys.length ? value(dict, 2, op.keys) : anyValue;
    const entry = (k) =>
      fc.oneof(
        { weight: k in base ? 24 : 1, arbitrary: fc.constant(k in base ? ['keep'] : ['absent']) },
        { weight: 1, arbitrary: fc.constant(['absent']) },
        { weight: 3, arbitrary: rowValue.map((v) => ['set', v]) },
      );
    return fc.record({
      t: fc.constant('req'),
      code: fc.constant(op.code),
      operation: operationValue(op.code),
      keys: fc.tuple(...keys.map(entry)).map((e) => keys.map((k, i) => [k, e[i]])),
      extra: fc.array(fc.tuple(dict.keys.length ? fc.constantFrom(...dict.keys) : fc.string(), rowValue), { maxLength: 2 }),
      wrap: fc.constantFrom('plain', 'plain', 'plain', 'plain', 'plain', 'plain', 'proxy', 'getter', 'proto', 'frozen'),
    }).map((r) => ({ ...r, base: Object.fromEntries(keys.filter((k) => k in base).map((k) => [k, recipeOf(base[k])])) }));
  };
  const unknownCode = fc.record({
    t: fc.constant('req'),
    code: fc.constantFrom(...around),
    keys: fc.constant([]),
    extra: fc.array(fc.tuple(dict.keys.length ? fc.constantFrom(...dict.keys) : fc.string(), anyValue), { maxLength: 3 }),
    wrap: fc.constant('plain'),
  }).map((r) => ({ ...r, operation: { t: 'num', v: r.code }, base: Object.fromEntries(Object.entries(sphere.identity).map(([k, v]) => [k, recipeOf(v)])) }));
  const arms = [
    { weight: 1, arbitrary: fc.constant({ t: 'noarg' }) },
    { weight: 2, arbitrary: anyValue },
    { weight: 2, arbitrary: unknownCode },
  ];
  if (ops.length) arms.push({ weight: 20, arbitrary: fc.oneof(...ops.map(template)) });
  return fc.oneof(...arms);
}

// ---- building ------------------------------------------------------------------------------

const REPEAT_CAP = 1 << 20;

function build(recipe) {
  switch (recipe.t) {
    case 'noarg':
    case 'undef':
      return undefined;
    case 'null':
      return null;
    case 'bool':
      return recipe.v;
    case 'num':
      return typeof recipe.v === 'string' ? Number(recipe.v) : recipe.v;
    case 'big':
      return BigInt(recipe.v);
    case 'str':
      return recipe.v;
    case 'rep':
      return (recipe.w ?? '') + recipe.u.repeat(Math.min(recipe.n, REPEAT_CAP));
    case 'sym':
      return Symbol('fuzz');
    case 'fn':
      return function request() {};
    case 'date':
      return new Date(0);
    case 'boxed':
      return recipe.v === 'str' ? new String('x') : recipe.v === 'num' ? new Number(recipe.n ?? 1) : new Boolean(true);
    case 'buf':
      return new Uint8Array(8);
    case 'getter': {
      const o = {};
      Object.defineProperty(o, 'value', { enumerable: true, get: () => { throw new Error('getter'); } });
      return o;
    }
    case 'proxy':
      if (recipe.trap === 'revoked') {
        const { proxy, revoke } = Proxy.revocable({}, {});
        revoke();
        return proxy;
      }
      return new Proxy({}, { get() { throw new Error('trap'); }, has() { throw new Error('trap'); } });
    case 'sparse':
      return new Array(recipe.n);
    case 'deep': {
      let v = recipe.arr ? [] : {};
      for (let i = 0; i < recipe.n; ++i) v = recipe.arr ? [v] : { a: v };
      return v;
    }
    case 'bigarr':
      return Array.from({ length: recipe.n }, () => (recipe.of ? build(recipe.of) : 'x'));
    case 'arr':
      return recipe.items.map(build);
    case 'obj':
      return Object.fromEntries(recipe.props.map(([k, v]) => [k, build(v)]));
    case 'req':
      return buildRequest(recipe);
    default:
      throw new Error(`unknown recipe ${recipe.t}`);
  }
}

// The properties of a request recipe, in order: [key, recipe] (operation first).
function requestProps(recipe) {
  const props = [['operation', recipe.operation]];
  const given = new Map(recipe.keys);
  for (const [k, v] of Object.entries(recipe.base)) if (!given.has(k)) props.push([k, v]);
  for (const [k, how] of recipe.keys) {
    if (how[0] === 'keep') props.push([k, recipe.base[k]]);
    else if (how[0] === 'set') props.push([k, how[1]]);
  }
  for (const [k, v] of recipe.extra) if (!props.some(([p]) => p === k)) props.push([k, v]);
  return props;
}

function buildRequest(recipe) {
  const props = requestProps(recipe);
  const plain = {};
  for (const [k, v] of props) {
    if (v.t === 'getter' && k === 'operation' && v.v) {
      const inner = build(v.v);
      Object.defineProperty(plain, k, { enumerable: true, get: () => inner });
    } else if (v.t === 'getter' && recipe.wrap === 'getter') {
      Object.defineProperty(plain, k, { enumerable: true, get: () => { throw new Error('getter'); } });
    } else plain[k] = build(v);
  }
  if (recipe.wrap === 'getter') {
    // The last key read throws.
    const last = props[props.length - 1]?.[0];
    if (last !== undefined && last !== 'operation')
      Object.defineProperty(plain, last, { enumerable: true, get: () => { throw new Error('getter'); } });
  }
  if (recipe.wrap === 'proxy') return new Proxy(plain, {});
  if (recipe.wrap === 'proto') return Object.create(plain);
  if (recipe.wrap === 'frozen') return Object.freeze(plain);
  return plain;
}

// ---- source text ---------------------------------------------------------------------------

const str = (s) => JSON.stringify(s); // lone surrogates are written as \u escapes

function source(recipe) {
  switch (recipe.t) {
    case 'noarg':
    case 'undef':
      return 'undefined';
    case 'null':
      return 'null';
    case 'bool':
      return String(recipe.v);
    case 'num':
      return typeof recipe.v === 'string' ? recipe.v : Object.is(recipe.v, -0) ? '-0' : String(recipe.v);
    case 'big':
      return `${recipe.v}n`;
    case 'str':
      return str(recipe.v);
    case 'rep':
      return `${str(recipe.w ?? '')} + ${str(recipe.u)}.repeat(${Math.min(recipe.n, REPEAT_CAP)})`;
    case 'sym':
      return "Symbol('fuzz')";
    case 'fn':
      return 'function request() {}';
    case 'date':
      return 'new Date(0)';
    case 'boxed':
      return recipe.v === 'str' ? "new String('x')" : recipe.v === 'num' ? `new Number(${recipe.n ?? 1})` : 'new Boolean(true)';
    case 'buf':
      return 'new Uint8Array(8)';
    case 'getter':
      return "Object.defineProperty({}, 'value', {enumerable: true, get() { throw new Error('getter'); }})";
    case 'proxy':
      return recipe.trap === 'revoked'
        ? '(() => { const p = Proxy.revocable({}, {}); p.revoke(); return p.proxy; })()'
        : "new Proxy({}, {get() { throw new Error('trap'); }, has() { throw new Error('trap'); }})";
    case 'sparse':
      return `new Array(${recipe.n})`;
    case 'deep':
      return `(() => { let v = ${recipe.arr ? '[]' : '{}'}; for (let i = 0; i < ${recipe.n}; ++i) v = ${recipe.arr ? '[v]' : '{a: v}'}; return v; })()`;
    case 'bigarr':
      return `Array.from({length: ${recipe.n}}, () => (${recipe.of ? source(recipe.of) : "'x'"}))`;
    case 'arr':
      return `[${recipe.items.map(source).join(', ')}]`;
    case 'obj':
      return `{${recipe.props.map(([k, v]) => `${str(k)}: ${source(v)}`).join(', ')}}`;
    case 'req':
      return requestSource(recipe);
    default:
      throw new Error(`unknown recipe ${recipe.t}`);
  }
}

function requestSource(recipe) {
  const props = requestProps(recipe);
  const last = props[props.length - 1]?.[0];
  const thrower = "get() { throw new Error('getter'); }";
  const plain = [];
  const accessors = [];
  for (const [k, v] of props) {
    if (v.t === 'getter' && k === 'operation' && v.v) accessors.push(`${str(k)}: {enumerable: true, get: () => ${source(v.v)}}`);
    else if (recipe.wrap === 'getter' && ((v.t === 'getter') || (k === last && k !== 'operation')))
      accessors.push(`${str(k)}: {enumerable: true, ${thrower}}`);
    else plain.push(`${str(k)}: ${source(v)}`);
  }
  let out = `{${plain.join(', ')}}`;
  if (accessors.length) out = `Object.defineProperties(${out}, {${accessors.join(', ')}})`;
  if (recipe.wrap === 'proxy') return `new Proxy(${out}, {})`;
  if (recipe.wrap === 'proto') return `Object.create(${out})`;
  if (recipe.wrap === 'frozen') return `Object.freeze(${out})`;
  return out;
}

// The request as JSON text when JSON says it exactly, else undefined.
function jsonOf(recipe) {
  if (recipe.t === 'noarg') return '';
  const plainOnly = (s) => {
    switch (s.t) {
      case 'null':
      case 'bool':
      case 'str':
        return true;
      case 'num':
        return typeof s.v === 'number' && Number.isFinite(s.v) && !Object.is(s.v, -0) && Number(JSON.stringify(s.v)) === s.v;
      case 'arr':
        return s.items.every(plainOnly);
      case 'obj':
        return s.props.every(([k, v]) => k !== '__proto__' && plainOnly(v));
      case 'req':
        return recipe.wrap === 'plain' && requestProps(s).every(([k, v]) => k !== '__proto__' && plainOnly(v));
      default:
        return false;
    }
  };
  return plainOnly(recipe) ? JSON.stringify(build(recipe)) : undefined;
}

// JSON text of events carrying learned requests: BigInts as {"$bigint": text}.
const toJSON = (k, v) => (typeof v === 'bigint' ? { $bigint: String(v) } : v);
const fromJSON = (k, v) => (v && typeof v === 'object' && typeof v.$bigint === 'string' ? BigInt(v.$bigint) : v);

module.exports = { request, build, source, jsonOf, toJSON, fromJSON, BOUNDS };
