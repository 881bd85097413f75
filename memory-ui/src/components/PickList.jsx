// A select of `choices`, [value, text] pairs (with a key third where one value may stand
// twice), first a choice of none of them (all of a filter, no project, …) where `none` names
// one; `onChange` gets the value.
export function PickList({value, onChange, none, choices, label, name}) {
  return (
    <select name={name} value={value} onChange={(event) => onChange(event.target.value)} aria-label={label}>
      {none !== undefined && <option value="">{none}</option>}
      {choices.map(([choice, text, key]) => (
        <option key={key ?? choice} value={choice}>
          {text}
        </option>
      ))}
    </select>
  );
}
