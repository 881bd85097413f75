/*
 * Implements the local object store. Endpoints are compared by host against the store's own, and
 * bucket names are checked against the usual naming rules. A missing store folder is seeded with
 * the default bucket, and a bucket's bucket.json is read to check region and keys before its
 * objects folder is answered. Path prefixes are kept relative and free of links before they name a
 * folder under those objects. object_store_folder picks the store's root, which callers then pass
 * to open_bucket.
 */
#include "object_store.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "arguments.h"
#include "common.h"
#include "json_file.h"
#include "library_paths.h"
#include "text_tools.h"

namespace memory_standin::settings {
namespace {

using json = nlohmann::json;

constexpr std::string_view kBucketFile = "bucket.json";
constexpr std::string_view kOnlyItsOwnFolder = "对象存储不跟随链接，只读写自己文件夹内的内容。";

// The host an endpoint names, as a store client reads it: an optional http or https scheme
// and an optional final "/".
std::string host_of(std::string_view endpoint) {
  std::string host = folded(trimmed(endpoint));
  for (std::string_view scheme : {"https://", "http://"})
    if (host.starts_with(scheme)) host.erase(0, scheme.size());
  if (host.ends_with('/')) host.pop_back();
  return host;
}

bool reachable(std::string_view endpoint) {
  // Only the store's own host counts, whatever scheme or trailing slash either side carries.
  return host_of(endpoint) == host_of(kStoreEndpoint);
}

// Bucket names as object stores allow them: 3 to 63 lower-case letters, digits and hyphens,
// neither first nor last a hyphen.
bool valid_bucket_name(std::string_view name) {
  // Length is checked first, so front() and back() are never taken on an empty name.
  if (name.size() < 3 || name.size() > 63 || name.front() == '-' || name.back() == '-')
    return false;
  return std::ranges::all_of(
      name, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

void make_default_store(const fs::path& store) {
  // Seeded with the default bucket's region and keys, so a fresh store accepts the header's
  // defaults.
  write_json(store / kDefaultBucket / kBucketFile, {{"region", kDefaultRegion},
                                                    {"accessKeyId", kDefaultAccessKeyId},
                                                    {"accessKeySecret", kDefaultAccessKeySecret}});
  fs::create_directories(store / kDefaultBucket / "objects");
}

}  // namespace

fs::path object_store_folder(const fs::path& data_dir) {
  // The environment variable wins only when non-empty; an empty value falls back to the data
  // folder.
  if (const char* named = std::getenv("QUORL_MEMORY_STANDIN_OBJECT_STORE"); named && *named)
    return named;
  return data_dir / "standin-object-store";
}

fs::path open_bucket(const fs::path& store, const BucketAccess& access) {
  std::string endpoint = trimmed(access.endpoint);
  if (endpoint.empty())
    refuse("无法连接地域 " + access.region +
           " 的公共访问域名：本机不能访问外部对象存储。请在“访问域名”中填写本机对象存储的地址 " +
           std::string(kStoreEndpoint) + "。");
  if (!reachable(endpoint))
    refuse("无法连接访问域名 " + endpoint + "：本机只能连接本机对象存储 " +
           std::string(kStoreEndpoint) + "，请检查地址。");
  if (!valid_bucket_name(access.bucket))
    refuse("Bucket 名称无效：" + access.bucket +
           "。名称为 3 到 63 个小写字母、数字或短横线，不能以短横线开头或结尾。");

  std::error_code error;
  // With the error_code overload, a store folder that cannot be checked reads as missing and is
  // seeded like a new one.
  if (!fs::exists(store, error)) make_default_store(store);
  // Whatever the store's folder holds, nothing outside it is read or written.
  if (link_on_the_way(store, access.bucket + "/" + std::string(kBucketFile)) ||
      link_on_the_way(store, access.bucket + "/objects"))
    refuse("Bucket " + access.bucket + " 的文件夹经过链接，已拒绝访问。" +
           std::string(kOnlyItsOwnFolder));
  // With null as the fallback, a bucket with no key file fails the object check below and is
  // reported as unknown.
  json bucket = read_json(store / access.bucket / kBucketFile, nullptr);
  if (!bucket.is_object()) refuse("Bucket 不存在：" + access.bucket + "。请检查名称后重试。");
  // A key file without a region gives an empty one, which matches only an empty requested region.
  std::string region = bucket.value("region", "");
  if (region != access.region)
    refuse("Bucket " + access.bucket + " 位于地域 " + region + "，不在 " + access.region +
           "。请把地域改为 " + region + "。");
  // Empty keys are refused before any comparison, so a key file lacking a key cannot be matched by
  // leaving the field blank.
  if (access.access_key_id.empty() || access.access_key_secret.empty())
    refuse("请填写 AccessKey ID 和 AccessKey Secret。");
  if (access.access_key_id != bucket.value("accessKeyId", ""))
    refuse("AccessKey ID 不存在或无权访问 Bucket " + access.bucket + "，请检查后重新填写。");
  if (access.access_key_secret != bucket.value("accessKeySecret", ""))
    refuse("AccessKey Secret 不正确，请检查后重新填写。");
  return store / access.bucket / "objects";
}

std::string checked_prefix(std::string_view prefix) {
  std::string folder = trimmed(prefix);
  while (folder.ends_with('/')) folder.pop_back();
  if (!is_safe_relative(folder)) refuse("路径前缀无效：" + std::string(prefix));
  return folder;
}

fs::path prefix_folder(const fs::path& objects, std::string_view prefix) {
  std::string folder = checked_prefix(prefix);
  // The link check walks from the objects folder down the already checked relative folder.
  if (link_on_the_way(objects, folder))
    refuse("路径前缀经过链接，已拒绝访问：" + std::string(prefix) + "。" +
           std::string(kOnlyItsOwnFolder));
  return objects / folder;
}

}  // namespace memory_standin::settings
