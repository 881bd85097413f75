#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace memory_standin::settings {

namespace fs = std::filesystem;

// This machine's object store: there is no cloud provider here, so the service keeps its own,
// answering at one address of its own and holding each bucket in a folder. It checks what a
// real store checks (the endpoint, the bucket and its region, the access keys) and never sends
// anything over the network: every other endpoint is unreachable.
//
// The store is the folder named by QUORL_MEMORY_STANDIN_OBJECT_STORE, else
// "standin-object-store" in the service's data folder. Each bucket is a subfolder holding
// "bucket.json" ({region, accessKeyId, accessKeySecret}) and its objects under "objects/". A
// store that does not exist yet is made with one bucket, the default below.
inline constexpr std::string_view kStoreEndpoint = "https://oss.standin.localhost";
inline constexpr std::string_view kDefaultBucket = "quorl-memory";
inline constexpr std::string_view kDefaultRegion = "oss-cn-shenzhen";
inline constexpr std::string_view kDefaultAccessKeyId = "standin-access-key";
inline constexpr std::string_view kDefaultAccessKeySecret = "standin-secret-key";

struct BucketAccess {
  std::string endpoint;
  std::string region;
  std::string bucket;
  std::string access_key_id;
  std::string access_key_secret;
};

fs::path object_store_folder(const fs::path& data_dir);

// Checks the access as the store would and answers the bucket's object folder. Refuses an
// endpoint other than the store's own (an empty one means the region's public address, which
// cannot be reached from here), a malformed or unknown bucket, a bucket of another region and
// wrong keys, each with its own message; and a bucket whose folder, key file or object folder
// is (or lies behind) a symbolic link.
fs::path open_bucket(const fs::path& store, const BucketAccess& access);

// A connection's path prefix as a folder below the bucket's objects ("a/b/" → "a/b");
// refuses one that would leave it.
std::string checked_prefix(std::string_view prefix);
// The folder of that prefix below the bucket's objects; refuses, besides, a prefix whose way
// passes a symbolic link, so nothing is kept outside the store.
fs::path prefix_folder(const fs::path& objects, std::string_view prefix);

}  // namespace memory_standin::settings
