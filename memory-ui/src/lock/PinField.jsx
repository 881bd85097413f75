import {pinDigits} from './appLock.js';

// A four-digit PIN: anything but digits is dropped as it is typed.
export function PinField({value, onChange, label, autoFocus = false, id}) {
  return (
    <label className="pin-field">
      <span>{label}</span>
      <input
        id={id}
        type="password"
        inputMode="numeric"
        autoComplete="off"
        maxLength={4}
        value={value}
        autoFocus={autoFocus}
        onChange={(event) => onChange(pinDigits(event.target.value))}
      />
    </label>
  );
}
