export function AccessPage() {
  return <section className="page" />;
}
