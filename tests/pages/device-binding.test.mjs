// The device proof: one non-extractable Ed25519 key per installation, kept in IndexedDB, the
// proof's exact form, the refusal of malformed challenges and the retried key generation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { verify } from 'node:crypto';
import { usePages } from './harness.mjs';

const pages = usePages();
const SCRIPTS = ['device-binding.js'];
const challenge = (tail) => `quorl-device-bind-v1.${tail}`;
const GOOD = challenge('A'.repeat(20) + 'z9-_'.repeat(5) + 'xyz');

function proofIn(page, message) {
  return page.evaluate((m) => quorlDeviceProof(m).then(
    (proof) => ({ proof }), (error) => ({ error: String(error) })), message);
}

// The records of the key store, as the page sees them.
function storedKeys(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open('quorl-installation');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const database = opening.result;
      const names = [...database.objectStoreNames];
      if (!names.includes('keys')) { database.close(); resolve({ version: database.version, names, records: [] }); return; }
      const store = database.transaction('keys').objectStore('keys');
      const keys = store.getAllKeys();
      const values = store.getAll();
      values.onsuccess = () => {
        database.close();
        resolve({
          version: database.version,
          names,
          records: keys.result.map((key, at) => {
            const pair = values.result[at];
            return { key, privateKey: [pair.privateKey.algorithm.name, pair.privateKey.extractable, pair.privateKey.usages],
              publicKey: [pair.publicKey.algorithm.name, pair.publicKey.extractable, pair.publicKey.usages] };
          }),
        });
      };
    };
  }));
}

test('the proof carries the challenge, the SubjectPublicKeyInfo and a signature that verifies', async () => {
  const page = await pages.open(null, { scripts: SCRIPTS });
  const { proof } = await proofIn(page, GOOD);
  assert.deepEqual(Object.keys(proof), ['message', 'publicKey', 'signature']);
  assert.equal(proof.message, GOOD);
  assert.equal(proof.publicKey.length, 60);
  assert.equal(proof.signature.length, 88);
  const spki = Buffer.from(proof.publicKey, 'base64');
  assert.equal(spki.length, 44);
  assert.equal(spki.subarray(0, 12).toString('hex'), '302a300506032b6570032100', 'an Ed25519 public key');
  const signature = Buffer.from(proof.signature, 'base64');
  assert.equal(signature.length, 64);
  assert.ok(verify(null, Buffer.from(GOOD, 'utf8'), { key: spki, format: 'der', type: 'spki' }, signature));

  // Ed25519 signs deterministically: the same challenge gives the same proof with the same key.
  assert.deepEqual((await proofIn(page, GOOD)).proof, proof);
  assert.deepEqual(await storedKeys(page), { version: 1, names: ['keys'], records: [{ key: 'binding',
    privateKey: ['Ed25519', false, ['sign']], publicKey: ['Ed25519', true, ['verify']] }] });

  // A later page of the same installation, and a reload, use the same key.
  const later = await pages.open(null, { context: page.context(), scripts: SCRIPTS });
  assert.equal((await proofIn(later, GOOD)).proof.publicKey, proof.publicKey);
  await later.reload();
  await later.addScriptTag({ url: 'device-binding.js' });
  assert.equal((await proofIn(later, challenge('B'.repeat(43)))).proof.publicKey, proof.publicKey);

  // Another installation (a fresh web-view storage) has its own key.
  const other = await pages.open(null, { scripts: SCRIPTS });
  assert.notEqual((await proofIn(other, GOOD)).proof.publicKey, proof.publicKey);
});

test('callers that ask at the same time, in one page or two, end with one stored key', async () => {
  const first = await pages.open(null, { scripts: SCRIPTS });
  const second = await pages.open(null, { context: first.context(), scripts: SCRIPTS });
  // Both callers of the first page find no key and make one: each generation waits for the
  // other, so both are made before either is stored. Only the first stored stands.
  const [a, b] = await first.evaluate(async (m) => {
    const generate = crypto.subtle.generateKey.bind(crypto.subtle);
    let generated = 0;
    let bothStarted;
    const barrier = new Promise((resolve) => { bothStarted = resolve; });
    crypto.subtle.generateKey = async (...args) => {
      generated += 1;
      if (generated === 2) bothStarted();
      await barrier;
      return generate(...args);
    };
    const proofs = await Promise.all([quorlDeviceProof(m), quorlDeviceProof(m)]);
    return generated === 2 ? proofs : [null, null];
  }, GOOD);
  assert.ok(a, 'both callers generated a key');
  assert.equal(b.publicKey, a.publicKey);
  assert.equal((await storedKeys(first)).records.length, 1);
  assert.equal((await proofIn(second, GOOD)).proof.publicKey, a.publicKey);

  // Two pages of a new installation at once.
  const third = await pages.open(null, { scripts: SCRIPTS });
  const fourth = await pages.open(null, { context: third.context(), scripts: SCRIPTS });
  const [c, d] = await Promise.all([proofIn(third, GOOD), proofIn(fourth, GOOD)]);
  assert.equal(c.proof.publicKey, d.proof.publicKey);
  assert.equal((await storedKeys(third)).records.length, 1);
});

test('a challenge not of the exact form is refused before any key is made', async () => {
  const page = await pages.open(null, { scripts: SCRIPTS });
  const refused = [
    challenge('A'.repeat(42)),
    challenge('A'.repeat(44)),
    challenge('A'.repeat(42) + '+'),
    challenge('A'.repeat(42) + '/'),
    challenge('A'.repeat(42) + '='),
    `${challenge('A'.repeat(43))}\n`,
    ` ${challenge('A'.repeat(43))}`,
    `quorl-device-bind-v2.${'A'.repeat(43)}`,
    `quorl-device-bind-v1:${'A'.repeat(43)}`,
    '',
    null,
    42,
  ];
  for (const message of refused) {
    assert.deepEqual(await proofIn(page, message), { error: 'Error: Invalid binding request' },
      JSON.stringify(message));
  }
  assert.deepEqual((await storedKeys(page)).records, []);
});

test('key generation is tried again after an OperationError, up to five times', async () => {
  const cases = [
    // [failures before success, error name, expected outcome, generation attempts]
    [2, 'OperationError', 'proof', 3],
    [4, 'OperationError', 'proof', 5],
    [5, 'OperationError', 'OperationError: engine hiccup', 5],
    [1, 'NotSupportedError', 'NotSupportedError: engine hiccup', 1],
  ];
  for (const [failures, name, outcome, attempts] of cases) {
    const page = await pages.open(null, { scripts: SCRIPTS });
    const result = await page.evaluate(async ([message, failures, name]) => {
      const original = crypto.subtle.generateKey.bind(crypto.subtle);
      let calls = 0;
      crypto.subtle.generateKey = (...args) => {
        calls += 1;
        if (calls <= failures) return Promise.reject(new DOMException('engine hiccup', name));
        return original(...args);
      };
      try {
        await quorlDeviceProof(message);
        return { outcome: 'proof', calls };
      } catch (error) {
        return { outcome: String(error), calls };
      }
    }, [GOOD, failures, name]);
    assert.deepEqual(result, { outcome, calls: attempts }, `${failures} × ${name}`);
    assert.equal((await storedKeys(page)).records.length, outcome === 'proof' ? 1 : 0);
  }
});

test('a key store that cannot keep the key fails the proof', async () => {
  const page = await pages.open(null, { scripts: SCRIPTS });
  // The read-write transaction that would keep the new pair is aborted without an error.
  const result = await page.evaluate(async (message) => {
    const add = IDBObjectStore.prototype.add;
    IDBObjectStore.prototype.add = function abortInstead() {
      this.transaction.abort();
    };
    try {
      await quorlDeviceProof(message);
      return 'proof';
    } catch (error) {
      return String(error);
    } finally {
      IDBObjectStore.prototype.add = add;
    }
  }, GOOD);
  assert.equal(result, 'Error: Key storage failed');
  assert.deepEqual((await storedKeys(page)).records, []);
});
