// A select whose first choice is none of the others (all of a filter, no project, …):
// `none` names that choice, `choices` are [value, text] pairs (with a key third where one value
// may stand twice), and `onChange` gets the value.
export function PickList({value, onChange, none, choices, label, name}) {
  return (
    <select name={name} value={value} onChange={(event) => onChange(event.target.value)} aria-label={label}>
      <option value="">{none}</option>
      {choices.map(([choice, text, key]) => (
        <option key={key ?? choice} value={choice}>
          {text}
        </option>
      ))}
    </select>
  );
}
