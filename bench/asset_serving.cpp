// Assets served from the table: AssetTable::get, which unpacks the Brotli stream anew on every
// call, against serving the same bytes from an uncompressed table (a look-up by key and a copy
// into a string the caller owns), per size class of the unpacked asset.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/asset_table.h"
#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kBench = "assets";
constexpr double kTargetRatio = 2.0;
// Each timed round serves at least this many bytes, so a round of tiny assets still lasts long
// enough for the clock.
constexpr std::size_t kRoundBytes = std::size_t{1} << 20;

struct SizeClass {
  std::string_view label;
  std::size_t below;  // exclusive upper bound of the unpacked size
};

constexpr SizeClass kSizeClasses[] = {
    {"< 4 KiB", std::size_t{4} << 10},
    {"4 KiB to 64 KiB", std::size_t{64} << 10},
    {"64 KiB to 1 MiB", std::size_t{1} << 20},
    {"≥ 1 MiB", static_cast<std::size_t>(-1)},
};

// Keeps the compiler from dropping work whose result nobody reads.
void keep(const std::optional<std::string>& bytes) {
  asm volatile("" : : "g"(&bytes) : "memory");
}

// The same files, stored as they are unpacked: what serving without compression would do.
class PlainTable {
 public:
  void add(std::string_view key, std::string bytes) { files_.emplace_back(key, std::move(bytes)); }
  // Keys arrive in the embedded table's order, which is sorted.
  std::optional<std::string> get(std::string_view key) const {
    auto found = std::ranges::lower_bound(files_, key, {}, &File::first);
    if (found == files_.end() || found->first != key) return std::nullopt;
    return found->second;
  }

 private:
  using File = std::pair<std::string_view, std::string>;
  std::vector<File> files_;
};

struct ClassMeasurement {
  std::size_t assets = 0;
  std::size_t bytes = 0;
  std::size_t gets_per_round = 0;
  Samples unpacked;
  Samples copied;

  Duration per_asset(const Samples& rounds) const {
    return rounds.median() / static_cast<Duration::rep>(std::max<std::size_t>(gets_per_round, 1));
  }
};

template <class Table>
Duration serve_round(const Table& table, const std::vector<std::string_view>& keys,
                     std::size_t repeats) {
  return time_once([&] {
    for (std::size_t r = 0; r < repeats; ++r)
      for (std::string_view key : keys) keep(table.get(key));
  });
}

ClassMeasurement measure_class(const app::AssetTable& table, const PlainTable& plain,
                               const std::vector<std::string_view>& keys, std::size_t bytes,
                               std::size_t rounds) {
  std::size_t repeats = std::max<std::size_t>(1, kRoundBytes / std::max<std::size_t>(bytes, 1));
  ClassMeasurement measurement{
      .assets = keys.size(), .bytes = bytes, .gets_per_round = repeats * keys.size()};
  serve_round(table, keys, 1);
  serve_round(plain, keys, 1);
  for (std::size_t round = 0; round < rounds; ++round) {
    measurement.unpacked.add(serve_round(table, keys, repeats));
    measurement.copied.add(serve_round(plain, keys, repeats));
  }
  return measurement;
}

std::string class_summary(const ClassMeasurement& m) {
  return std::to_string(m.assets) + (m.assets == 1 ? " asset, " : " assets, ") +
         std::to_string(m.bytes / 1024) + " KiB unpacked";
}

Status measure(std::size_t rounds) {
  const app::AssetData& data = app::embedded_assets();
  app::AssetTable table(data);

  PlainTable plain;
  std::vector<std::vector<std::string_view>> keys_by_class(std::size(kSizeClasses));
  std::vector<std::size_t> bytes_by_class(std::size(kSizeClasses), 0);
  for (const app::AssetEntry& entry : data.entries) {
    auto bytes = table.get(entry.key);
    if (!bytes) return fail("the embedded asset " + std::string(entry.key) + " does not unpack");
    std::size_t index = 0;
    while (bytes->size() >= kSizeClasses[index].below) ++index;
    keys_by_class[index].push_back(entry.key);
    bytes_by_class[index] += bytes->size();
    plain.add(entry.key, std::move(*bytes));
  }
  if (data.entries.empty()) return fail("the embedded table holds no assets");

  for (std::size_t index = 0; index < std::size(kSizeClasses); ++index) {
    const auto& keys = keys_by_class[index];
    std::string label = "size " + std::string(kSizeClasses[index].label);
    if (keys.empty()) {
      print_line(kBench, label, "no assets of this size");
      continue;
    }
    auto m = measure_class(table, plain, keys, bytes_by_class[index], rounds);
    print_line(kBench, label, class_summary(m));
    print_line(kBench, "  AssetTable::get (unpacks), per asset",
               microseconds(m.per_asset(m.unpacked)));
    print_line(kBench, "  uncompressed copy, per asset", microseconds(m.per_asset(m.copied)));
    print_line(kBench, "  unpack / copy",
               times_against(ratio(m.unpacked.median(), m.copied.median()), kTargetRatio));
  }
  return {};
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  auto rounds = count_option(argc, argv, "--rounds", 31);
  return finish(kBench, rounds ? measure(*rounds) : quorl::fail(rounds.error()));
}
