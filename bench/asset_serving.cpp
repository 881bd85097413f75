// Assets served from the embedded table. The client's path (the asset protocol's answer built
// by AssetServer over AssetTable, which unpacks the Brotli stream anew on every request) is
// timed against the Brotli decoder alone on the same bytes (BrotliDecoderDecompress into a
// buffer of the known size, made once) and against serving a copy kept unpacked (the same
// answer, its bytes copied from memory instead of unpacked). Per size class of the unpacked
// asset, and for the largest assets one by one.
#include <brotli/decode.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/asset_table.h"
#include "framework/shared/asset_serving.h"
#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kBench = "assets";
constexpr double kTargetRatio = 1.2;
// Each timed round serves at least this many bytes, so a round of tiny assets still lasts long
// enough for the clock.
constexpr std::size_t kRoundBytes = std::size_t{1} << 20;
// The largest assets are also shown one by one: the candidates for keeping unpacked.
constexpr std::size_t kLargestShown = 3;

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
template <class T>
void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// The same files kept as they are unpacked, with the table's page hashes: what serving would
// do if every asset stayed unpacked after its first use.
class KeptTable final : public fw::AssetProvider {
 public:
  explicit KeptTable(const app::AssetTable& table) : table_(table) {}
  // Keys arrive in the embedded table's order, which is sorted.
  void add(std::string_view key, std::string bytes) { files_.emplace_back(key, std::move(bytes)); }

  void setup() override {}
  std::optional<std::string> get(std::string_view key) const override {
    auto found = std::ranges::lower_bound(files_, key, {}, &File::first);
    if (found == files_.end() || found->first != key) return std::nullopt;
    return found->second;
  }
  void iterate(
      const std::function<void(std::string_view, std::string_view)>& visit) const override {
    table_.iterate(visit);
  }
  std::vector<std::string> page_hashes(std::string_view key) const override {
    return table_.page_hashes(key);
  }

 private:
  using File = std::pair<std::string_view, std::string>;
  const app::AssetTable& table_;
  std::vector<File> files_;
};

// One embedded file as a request names it, with a buffer of its unpacked size for the decoder.
struct Asset {
  const app::AssetEntry* entry;
  std::string path;
  std::vector<uint8_t> buffer;
};

// Request paths are percent-encoded: keys may hold spaces or non-ASCII names.
std::string request_path(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path;
  for (unsigned char c : key) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
    if (plain) {
      path.push_back(static_cast<char>(c));
    } else {
      path.push_back('%');
      path.push_back(kHex[c >> 4]);
      path.push_back(kHex[c & 15]);
    }
  }
  return path;
}

class Servers {
 public:
  Servers(std::shared_ptr<const app::AssetTable> table, std::shared_ptr<const KeptTable> kept,
          std::string_view policy)
      : table_(std::move(table), policy), kept_(std::move(kept), policy) {}

  Status serve(const Asset& asset) const { return answered(table_, asset); }
  Status serve_kept(const Asset& asset) const { return answered(kept_, asset); }
  static Status decode(Asset& asset) {
    std::size_t size = asset.buffer.size();
    auto result = BrotliDecoderDecompress(
        asset.entry->stored.size(), reinterpret_cast<const uint8_t*>(asset.entry->stored.data()),
        &size, asset.buffer.data());
    keep(asset.buffer);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.buffer.size())
      return fail("the decoder alone cannot unpack " + std::string(asset.entry->key));
    return {};
  }

 private:
  static Status answered(const fw::AssetServer& server, const Asset& asset) {
    auto response = server.serve(asset.path);
    keep(response);
    if (response.status != 200 || response.body.size() != asset.entry->unpacked_size)
      return fail("serving " + asset.path + " answered " + std::to_string(response.status));
    return {};
  }

  fw::AssetServer table_;
  fw::AssetServer kept_;
};

struct Measurement {
  std::size_t bytes = 0;
  std::size_t serves_per_round = 0;
  Samples served;
  Samples decoded;
  Samples kept;

  Duration per_asset(const Samples& rounds) const {
    return rounds.median() / static_cast<Duration::rep>(std::max<std::size_t>(serves_per_round, 1));
  }
};

// One round of one way of serving: every asset of the group, repeated.
template <class Serve>
Result<Duration> round_of(std::vector<Asset*>& assets, std::size_t repeats, Serve serve) {
  Status status;
  Duration took = time_once([&] {
    for (std::size_t r = 0; r < repeats && status; ++r)
      for (Asset* asset : assets)
        if (status = serve(*asset); !status) break;
  });
  if (!status) return std::unexpected(status.error());
  return took;
}

Result<Measurement> measure_group(const Servers& servers, std::vector<Asset*>& assets,
                                  std::size_t rounds) {
  Measurement m;
  for (const Asset* asset : assets) m.bytes += asset->entry->unpacked_size;
  std::size_t repeats = std::max<std::size_t>(1, kRoundBytes / std::max<std::size_t>(m.bytes, 1));
  m.serves_per_round = repeats * assets.size();
  using Way = std::function<Status(Asset&)>;
  const Way ways[] = {[&](Asset& a) { return servers.serve(a); }, &Servers::decode,
                      [&](Asset& a) { return servers.serve_kept(a); }};
  Samples* samples[] = {&m.served, &m.decoded, &m.kept};
  for (const Way& way : ways)  // warm-up, uncounted
    if (auto warm = round_of(assets, 1, way); !warm) return std::unexpected(warm.error());
  // Turn about: each round starts with a different way, so all three see the same machine.
  for (std::size_t round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < std::size(ways); ++i) {
      std::size_t which = (round + i) % std::size(ways);
      auto took = round_of(assets, repeats, ways[which]);
      if (!took) return std::unexpected(took.error());
      samples[which]->add(*took);
    }
  }
  return m;
}

void print_measurement(std::string_view label, std::string_view summary, const Measurement& m) {
  print_line(kBench, label, summary);
  print_line(kBench, "  AssetServer::serve (unpacks), per asset",
             microseconds(m.per_asset(m.served)));
  print_line(kBench, "  Brotli decoder alone, per asset", microseconds(m.per_asset(m.decoded)));
  print_line(kBench, "  kept unpacked, copied, per asset", microseconds(m.per_asset(m.kept)));
  print_line(kBench, "  serve / decoder alone",
             times_against(ratio(m.served.median(), m.decoded.median()), kTargetRatio));
  print_line(kBench, "  kept unpacked / serve", times(ratio(m.kept.median(), m.served.median())));
}

std::string kib(std::size_t bytes) {
  return std::to_string((bytes + 512) / 1024) + " KiB";
}

Status measure(std::size_t rounds) {
  const app::AssetData& data = app::embedded_assets();
  if (data.entries.empty()) return fail("the embedded table holds no assets");
  auto table = std::make_shared<app::AssetTable>(data);
  auto kept = std::make_shared<KeptTable>(*table);
  std::vector<Asset> assets;
  assets.reserve(data.entries.size());
  for (const app::AssetEntry& entry : data.entries) {
    auto bytes = table->get(entry.key);
    if (!bytes) return fail("the embedded asset " + std::string(entry.key) + " does not unpack");
    kept->add(entry.key, std::move(*bytes));
    assets.push_back({&entry, request_path(entry.key), std::vector<uint8_t>(entry.unpacked_size)});
  }
  Servers servers(table, kept, app::embedded_config().content_security_policy);

  std::vector<std::vector<Asset*>> by_class(std::size(kSizeClasses));
  for (Asset& asset : assets) {
    std::size_t index = 0;
    while (asset.entry->unpacked_size >= kSizeClasses[index].below) ++index;
    by_class[index].push_back(&asset);
  }
  for (std::size_t index = 0; index < std::size(kSizeClasses); ++index) {
    std::string label = "size " + std::string(kSizeClasses[index].label);
    auto& group = by_class[index];
    if (group.empty()) {
      print_line(kBench, label, "no assets of this size");
      continue;
    }
    auto m = measure_group(servers, group, rounds);
    if (!m) return fail(m.error());
    print_measurement(label, std::to_string(group.size()) + " assets, " + kib(m->bytes), *m);
  }

  std::vector<Asset*> largest;
  for (Asset& asset : assets) largest.push_back(&asset);
  std::ranges::sort(largest, std::greater{}, [](Asset* a) { return a->entry->unpacked_size; });
  largest.resize(std::min(largest.size(), kLargestShown));
  for (Asset* asset : largest) {
    std::vector<Asset*> one{asset};
    auto m = measure_group(servers, one, rounds);
    if (!m) return fail(m.error());
    print_measurement(asset->entry->key,
                      kib(asset->entry->unpacked_size) + " unpacked, " +
                          kib(asset->entry->stored.size()) + " stored",
                      *m);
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
