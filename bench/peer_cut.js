// A jieba peer over a UTF-8 file, dictionary matching only (HMM off):
// every line cut, its words joined by a blank and written to standard
// output, as `cwseg --format words` does.  PACKAGE is @node-rs/jieba
// (jieba-rs, Rust) or nodejieba (cppjieba, C++).  On standard error, one
// line: seconds to load the dictionary, seconds to cut and write, bytes.
//
//   node peer_cut.js PACKAGE MODULE_DIR FILE >/dev/null
'use strict';
const fs = require('fs');
const path = require('path');

const [name, moduleDir, file] = process.argv.slice(2);
const resolve = (module) => require.resolve(module, { paths: [moduleDir] });

// The package's cut of one text, its dictionary loaded.
function Load(packageName) {
  if (packageName === 'nodejieba') {
    const nodejieba = require(resolve('nodejieba'));
    nodejieba.load();
    return (text) => nodejieba.cut(text, false);
  }
  const jiebaModule = require(resolve('@node-rs/jieba'));
  if (typeof jiebaModule.Jieba === 'function') {
    // 2.x: a dictionary of its own, loaded into an instance.
    const { dict } = require(resolve('@node-rs/jieba/dict'));
    const jieba = jiebaModule.Jieba.withDict(dict);
    return (text) => jieba.cut(text, false);
  }
  // 1.x: one process-wide dictionary.
  jiebaModule.load();
  return (text) => jiebaModule.cut(text, false);
}

const loadStart = process.hrtime.bigint();
const cut = Load(name);
cut('预热');
const loaded = process.hrtime.bigint();

const text = fs.readFileSync(path.resolve(file), 'utf8');
const readDone = process.hrtime.bigint();
const lines = text.split('\n');
const out = [];
let pending = 0;
for (const line of lines) {
  out.push(line.length === 0 ? '' : cut(line).join(' '));
  pending += line.length;
  if (pending > 1 << 20) {
    fs.writeSync(1, out.join('\n') + '\n');
    out.length = 0;
    pending = 0;
  }
}
if (out.length !== 0) fs.writeSync(1, out.join('\n') + '\n');
const done = process.hrtime.bigint();

const seconds = (a, b) => Number(b - a) / 1e9;
process.stderr.write(
  `${seconds(loadStart, loaded)} ${seconds(readDone, done)} ${Buffer.byteLength(text, 'utf8')}\n`);
