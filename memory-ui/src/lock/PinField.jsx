import {pinDigits} from './appLock.js';

// A four-digit PIN: anything but digits is dropped as it is typed. No maxLength: the browser
// would cut "12a34" to "12a3" before the letter is dropped, losing a digit.
export function PinField({value, onChange, label, autoFocus = false, id}) {
  return (
    <label className="pin-field">
      <span>{label}</span>
      <input
        id={id}
        type="password"
        inputMode="numeric"
        autoComplete="off"
        value={value}
        autoFocus={autoFocus}
        onChange={(event) => onChange(pinDigits(event.target.value))}
      />
    </label>
  );
}
