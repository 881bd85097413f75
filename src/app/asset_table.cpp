#include "app/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace quorl::app {

namespace {

struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// The stream's bytes when it decodes to exactly `size` bytes with nothing left over.
std::optional<std::string> unpack(std::string_view stored, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  // A stream longer than recorded asks for more room, a shorter one leaves room unused: both
  // are refused, as is anything after the end of the stream.
  std::string bytes(size, '\0');
  std::size_t in_left = stored.size();
  const auto* in = reinterpret_cast<const uint8_t*>(stored.data());
  std::size_t out_left = bytes.size();
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  const BrotliDecoderResult result =
      BrotliDecoderDecompressStream(decoder.get(), &in_left, &in, &out_left, &out, nullptr);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || in_left != 0 || out_left != 0) return std::nullopt;
  return bytes;
}

template <class Item>
const Item* find_sorted(std::span<const Item> items, std::string_view key,
                        std::string_view Item::*member) {
  auto found = std::ranges::lower_bound(items, key, {}, member);
  return found != items.end() && (*found).*member == key ? &*found : nullptr;
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view key) const {
  return find_sorted(data_.entries, key, &AssetEntry::key);
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return std::nullopt;
  return unpack(entry->stored, entry->unpacked_size);
}

void AssetTable::iterate(
    const std::function<void(std::string_view key, std::string_view stored)>& visit) const {
  for (const AssetEntry& entry : data_.entries) visit(entry.key, entry.stored);
}

std::vector<std::string> AssetTable::page_hashes(std::string_view key) const {
  std::vector<std::string> sources(data_.script_hashes.begin(), data_.script_hashes.end());
  if (const PageHashes* page = find_sorted(data_.page_inline_hashes, key, &PageHashes::page))
    sources.insert(sources.end(), page->sources.begin(), page->sources.end());
  return sources;
}

}  // namespace quorl::app
