export function MemoryPage() {
  return <section className="page" />;
}
