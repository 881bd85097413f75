// A folder's path that wraps only after its "/" separators, never inside a folder's name (a
// hyphen in ".quorl-volumes" is a break the engine would otherwise take); a name longer than the
// whole line still wraps within itself.
export function PathText({path, className = ''}) {
  const parts = String(path ?? '').split(/(?<=\/)/);
  return (
    <span className={`path-text mono ${className}`.trim()}>
      {parts.map((part, index) => (
        <span key={index}>{part}</span>
      ))}
    </span>
  );
}
