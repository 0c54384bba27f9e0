// An independent LAS reader checks Tamsift's outputs. For every real sample
// and for a synthetic tile of each point format, Tamsift runs with several
// attributes and ranges; the reader then decodes input and output, and:
//   - the output holds exactly the input points that qualify by the reader's
//     own decoding, with the same attributes, in the same order;
//   - the output header's bounding box and counts by return agree with the
//     output's points, and its point count with its records.
// A range that keeps no point must end with status 255 and no output.
//
// usage: node check_outputs.mjs <Tamsift> <las_generate> <real samples dir>
// Exits 77 (skipped) when the reader is not installed (npm ci in this folder).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

let LASLoader;
try {
  ({ LASLoader } = await import('@loaders.gl/las'));
} catch {
  console.log('skipped: the reader is not installed (npm ci --prefix tests/interop)');
  process.exit(77);
}

const [tamsift, generator, realDir] = process.argv.slice(2);
if (!tamsift || !generator || !realDir) {
  console.error('usage: node check_outputs.mjs <Tamsift> <las_generate> <real samples dir>');
  process.exit(2);
}

// Real samples the reader cannot decode: it reads exactly the point count
// that the header declares, and fails on a file that holds fewer records.
const UNDECODABLE = {
  'pdal_1.2-with-color-clipped.las': 'declares 1065 points but holds 1064 records',
  'pdal_1.2-no-points.las': 'declares 1065 points but holds none',
  'pdal_garbage_nVariableLength.las': 'declares 719 points but holds 718 records and a fragment',
  'laspy_simple1_3.las': 'point format 4, which the reader does not decode (Tamsift refuses LAS 1.3)',
  'pdal_test1_4.las': 'LAS 1.4, which the reader does not decode (Tamsift refuses it)',
};
// Samples the reader decodes but Tamsift must refuse: their record length is
// not the one of their point format. Every run must keep nothing.
const REFUSED = {
  'lazperf_extrabytes.las': 'format 3 with 61-byte records',
  'pdal_1.2-empty-geotiff-vlrs.las': 'format 1 with 34-byte records',
};

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tamsift-interop-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

let passed = 0;
let failed = 0;
function report(name, problems) {
  if (problems.length === 0) {
    passed += 1;
    console.log(`ok - ${name}`);
  } else {
    failed += 1;
    console.log(`not ok - ${name}`);
    for (const problem of problems) console.log(`    ${problem}`);
  }
}

// The reader's view of a file. The reader decodes no return number, so the
// counts by return are checked on byte 14 of each record and on the header's
// five counts, read here directly.
function decode(file) {
  const bytes = fs.readFileSync(file);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  const mesh = LASLoader.parseSync(buffer, { las: { shape: 'mesh', fp64: true, skip: 1, colorDepth: 16 } });
  const header = mesh.loaderData;
  const count = mesh.header.vertexCount;
  const view = new DataView(buffer);
  const at = (k) => header.pointsOffset + k * header.pointsStructSize;
  const returnNumbers = Array.from({ length: count }, (_, k) => view.getUint8(at(k) + 14) & 7);
  const countsByReturn = [0, 1, 2, 3, 4].map((k) => view.getUint32(111 + 4 * k, true));
  // Tamsift's attribute 9 tests the whole classification byte. A reader that
  // masked it to the five class bits would see byte 34 as class 2; this one
  // hands back the whole byte, and the check stops if that ever changes.
  for (let k = 0; k < count; k += 1) {
    if (mesh.attributes.classification.value[k] !== view.getUint8(at(k) + 15)) {
      throw new Error(`${file}: the reader no longer returns the whole classification byte`);
    }
  }
  return { bytes, header, count, attributes: mesh.attributes, returnNumbers, countsByReturn };
}

// The value of a Tamsift attribute of point k, as the reader decodes it.
const ATTRIBUTES = {
  1: { name: 'X', value: (d, k) => d.attributes.POSITION.value[3 * k] },
  2: { name: 'Y', value: (d, k) => d.attributes.POSITION.value[3 * k + 1] },
  3: { name: 'Z', value: (d, k) => d.attributes.POSITION.value[3 * k + 2] },
  4: { name: 'Intensity', value: (d, k) => d.attributes.intensity.value[k] },
  9: { name: 'Classification', value: (d, k) => d.attributes.classification.value[k] },
};

// Decimal bounds that Tamsift's numeric test accepts: at most six decimals.
const text = (value) => value.toFixed(6);

// Ranges over the input's values: the middle half, everything, and one above
// every value. Integer attributes get bounds at existing values, so that both
// ends are tested inclusive; coordinates get bounds halfway between two
// neighbouring values (or half a scale unit outside the outermost), so that
// no point lies within rounding error of a bound.
function rangesFor(input, attribute) {
  const values = [...new Set(Array.from({ length: input.count }, (_, k) => ATTRIBUTES[attribute].value(input, k)))];
  values.sort((a, b) => a - b);
  if (values.length === 0) return [['0', '1']];
  const last = values.length - 1;
  const quarter = Math.floor(last / 4);
  const threeQuarters = Math.ceil((3 * last) / 4);
  if (attribute > 3) {
    const ranges = [
      [values[quarter], values[threeQuarters]],
      [values[0], values[last]],
      [values[last] + 1, values[last] + 1],
    ].map(([lo, hi]) => [String(lo), String(hi)]);
    if (attribute === 9) ranges.push(['2', '2']);
    return ranges;
  }
  const half = Math.abs(input.header.scale[attribute - 1]) / 2;
  const below = (i) => (i === 0 ? values[0] - half : (values[i - 1] + values[i]) / 2);
  const above = (i) => (i === last ? values[last] + half : (values[i] + values[i + 1]) / 2);
  const ranges = [
    [below(quarter), above(threeQuarters)],
    [below(0), above(last)],
    [values[last] + 3 * half, values[last] + 5 * half],
  ].map(([lo, hi]) => [text(lo), text(hi)]);
  // Six decimals cannot place a bound between two values closer than 2e-6;
  // the outcome would then be a matter of rounding: such a range is left out.
  const clear = (bound) => !values.some((v) => Math.abs(v - Number(bound)) < half / 4);
  return ranges.filter(([lo, hi]) => clear(lo) && clear(hi));
}

function compare(input, output, keep) {
  const problems = [];
  if (output.count !== keep.length) {
    problems.push(`output holds ${output.count} points, ${keep.length} qualify`);
    return problems;
  }
  const fields = [
    ['POSITION', 3],
    ['intensity', 1],
    ['classification', 1],
    ['COLOR_0', 4],
  ];
  for (const [field, size] of fields) {
    if (!input.attributes[field]) continue;
    if (!output.attributes[field]) {
      problems.push(`output lost ${field}`);
      continue;
    }
    const a = input.attributes[field].value;
    const b = output.attributes[field].value;
    for (let j = 0; j < keep.length; j += 1) {
      for (let c = 0; c < size; c += 1) {
        if (a[keep[j] * size + c] !== b[j * size + c]) {
          problems.push(`output point ${j} (input point ${keep[j]}): ${field} ${b[j * size + c]}, input has ${a[keep[j] * size + c]}`);
          return problems;
        }
      }
    }
  }
  for (let k = 0; k < keep.length; k += 1) {
    if (output.returnNumbers[k] !== input.returnNumbers[keep[k]]) {
      problems.push(`output point ${k}: return number differs from input point ${keep[k]}`);
      break;
    }
  }
  return problems;
}

function headerProblems(output) {
  const problems = [];
  const { header } = output;
  const expectedSize = header.pointsOffset + header.pointsCount * header.pointsStructSize;
  if (output.bytes.length !== expectedSize) {
    problems.push(`header counts ${header.pointsCount} points, the file holds ${(output.bytes.length - header.pointsOffset) / header.pointsStructSize} records`);
  }
  const byReturn = [0, 0, 0, 0, 0];
  for (const rn of output.returnNumbers) if (rn >= 1 && rn <= 5) byReturn[rn - 1] += 1;
  if (byReturn.join() !== output.countsByReturn.join()) {
    problems.push(`counts by return ${output.countsByReturn} in the header, ${byReturn} in the points`);
  }
  const position = output.attributes.POSITION.value;
  for (let axis = 0; axis < 3; axis += 1) {
    let min = Infinity;
    let max = -Infinity;
    for (let k = 0; k < output.count; k += 1) {
      min = Math.min(min, position[3 * k + axis]);
      max = Math.max(max, position[3 * k + axis]);
    }
    if (header.mins[axis] !== min || header.maxs[axis] !== max) {
      problems.push(`axis ${'XYZ'[axis]}: header box ${header.mins[axis]}..${header.maxs[axis]}, points ${min}..${max}`);
    }
  }
  return problems;
}

function runTamsift(input, output, attribute, lo, hi) {
  fs.rmSync(output, { force: true });
  const run = spawnSync(tamsift, [input, output, String(attribute), lo, hi], { encoding: 'latin1' });
  return { status: run.status, stdout: run.stdout, exists: fs.existsSync(output) };
}

function checkFile(name, file, refused) {
  let input;
  try {
    input = decode(file);
  } catch (error) {
    report(`${name}: the reader decodes it`, [String(error.message)]);
    return;
  }
  const before = fs.readFileSync(file);
  const out = path.join(scratch, 'out.las');
  for (const attribute of Object.keys(ATTRIBUTES).map(Number)) {
    for (const [lo, hi] of rangesFor(input, attribute)) {
      const label = `${name}: ${ATTRIBUTES[attribute].name} ${lo}..${hi}`;
      const keep = [];
      if (!refused) {
        for (let k = 0; k < input.count; k += 1) {
          const v = ATTRIBUTES[attribute].value(input, k);
          if (Number(lo) <= v && v <= Number(hi)) keep.push(k);
        }
      }
      const run = runTamsift(file, out, attribute, lo, hi);
      const problems = [];
      if (!before.equals(fs.readFileSync(file))) problems.push('the input changed');
      if (keep.length === 0) {
        if (run.status !== 255) problems.push(`status ${run.status} where no point qualifies`);
        if (run.exists) problems.push('an output was left where no point qualifies');
      } else if (run.status !== 0 || !run.exists) {
        problems.push(`status ${run.status} where ${keep.length} points qualify`, run.stdout.trim().split('\n').slice(-3).join(' | '));
      } else {
        try {
          const output = decode(out);
          problems.push(...compare(input, output, keep), ...headerProblems(output));
        } catch (error) {
          problems.push(`the reader cannot decode the output: ${error.message}`);
        }
      }
      report(`${label} (${keep.length} of ${input.count} points qualify)`, problems);
    }
  }
}

for (const name of fs.readdirSync(realDir).filter((n) => n.endsWith('.las')).sort()) {
  if (UNDECODABLE[name]) {
    console.log(`# not compared: ${name}: ${UNDECODABLE[name]}`);
    continue;
  }
  checkFile(name, path.join(realDir, name), Boolean(REFUSED[name]));
}

for (const format of [0, 1, 2, 3]) {
  const file = path.join(scratch, `synthetic_format${format}.las`);
  const made = spawnSync(generator, [file, '2500', String(format), String(11 + format)], { encoding: 'utf8' });
  if (made.status !== 0) {
    report(`las_generate format ${format}`, [made.stderr]);
    continue;
  }
  checkFile(`synthetic format ${format}`, file, false);
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
