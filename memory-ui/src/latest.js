// "Only the newest request's answer counts": each list keeps a sequence number, and an answer
// that is not for the latest request is dropped.
import {useCallback, useEffect, useRef, useState} from 'react';

// load(…args) → promise. Answers {value, error, loading, run(…args)}; `run` asks again, and only
// the answer to the newest `run` lands.
export function useLatest(load, {initial = null} = {}) {
  const [result, setResult] = useState({value: initial, error: null, loading: false});
  const sequence = useRef(0);
  const loader = useRef(load);
  loader.current = load;
  useEffect(() => () => {
    sequence.current += 1; // answers after unmount land nowhere
  }, []);
  const run = useCallback(async (...args) => {
    const mine = ++sequence.current;
    setResult((held) => ({...held, loading: true}));
    try {
      const value = await loader.current(...args);
      if (mine === sequence.current) setResult({value, error: null, loading: false});
      return value;
    } catch (error) {
      if (mine === sequence.current) setResult((held) => ({...held, error, loading: false}));
      return undefined;
    }
  }, []);
  const drop = useCallback((value = initial) => {
    sequence.current += 1;
    setResult({value, error: null, loading: false});
  }, [initial]);
  return {...result, run, drop};
}
