// This installation's device proof: an Ed25519 key pair kept in the web view's IndexedDB, its
// private key not extractable, signing the account service's binding challenges.
"use strict";

const quorlDeviceProof = (() => {
  const DATABASE = "quorl-installation";
  const STORE = "keys";
  const RECORD = "binding";
  const CHALLENGE = /^quorl-device-bind-v1\.[A-Za-z0-9_-]{43}$/;
  const ALGORITHM = { name: "Ed25519" };
  // WebKitGTK fails about one Ed25519 key generation in a hundred with an OperationError; a
  // fresh attempt then succeeds. Other failures are not retried.
  const GENERATION_ATTEMPTS = 5;

  function request(operation) {
    return new Promise((resolve, reject) => {
      operation.onsuccess = () => resolve(operation.result);
      operation.onerror = () => reject(operation.error);
    });
  }

  function openDatabase() {
    return new Promise((resolve, reject) => {
      const opening = indexedDB.open(DATABASE, 1);
      opening.onupgradeneeded = () => {
        const database = opening.result;
        if (!database.objectStoreNames.contains(STORE)) database.createObjectStore(STORE);
      };
      opening.onsuccess = () => resolve(opening.result);
      opening.onerror = () => reject(opening.error);
    });
  }

  function storedPair(database) {
    return request(database.transaction(STORE, "readonly").objectStore(STORE).get(RECORD));
  }

  async function generatePair() {
    for (let attempt = 1; ; attempt += 1) {
      try {
        return await crypto.subtle.generateKey(ALGORITHM, false, ["sign", "verify"]);
      } catch (error) {
        if (error?.name !== "OperationError" || attempt >= GENERATION_ATTEMPTS) throw error;
      }
    }
  }

  // Adds `pair` unless another page stored one meanwhile, in one read-write transaction, and
  // answers the pair that is stored once the transaction has completed.
  function keepFirstPair(database, pair) {
    return new Promise((resolve, reject) => {
      let kept = pair;
      const transaction = database.transaction(STORE, "readwrite");
      const store = transaction.objectStore(STORE);
      const reading = store.get(RECORD);
      reading.onsuccess = () => {
        if (reading.result) kept = reading.result;
        else store.add(pair, RECORD);
      };
      transaction.oncomplete = () => resolve(kept);
      transaction.onabort = () => reject(transaction.error || new Error("Key storage failed"));
    });
  }

  async function installationPair() {
    const database = await openDatabase();
    try {
      const stored = await storedPair(database);
      if (stored) return stored;
      return await keepFirstPair(database, await generatePair());
    } finally {
      database.close();
    }
  }

  function base64(buffer) {
    let binary = "";
    for (const byte of new Uint8Array(buffer)) binary += String.fromCharCode(byte);
    return btoa(binary);
  }

  return async function quorlDeviceProof(message) {
    if (typeof message !== "string" || !CHALLENGE.test(message)) {
      throw new Error("Invalid binding request");
    }
    const pair = await installationPair();
    const signature = await crypto.subtle.sign(ALGORITHM, pair.privateKey,
      new TextEncoder().encode(message));
    const publicKey = await crypto.subtle.exportKey("spki", pair.publicKey);
    return { message, publicKey: base64(publicKey), signature: base64(signature) };
  };
})();
