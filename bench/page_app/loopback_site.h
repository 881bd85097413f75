#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

#include "framework/context.h"
#include "framework/shared/asset_serving.h"
#include "support/result.h"

namespace quorl::bench {

// Pages served over HTTP on 127.0.0.1 exactly as the client's asset protocol answers them (the
// same bytes, Content-Type and completed security policy): what a plain browser is shown as
// the baseline of a page benchmark.
class LoopbackSite {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit LoopbackSite(std::shared_ptr<const fw::AssetProvider> pages);
  ~LoopbackSite();
  LoopbackSite(const LoopbackSite&) = delete;
  LoopbackSite& operator=(const LoopbackSite&) = delete;

  // Answers GET `path` with `handler` instead of an asset; only before start().
  void answer(std::string_view path, Handler handler);
  [[nodiscard]] Status start();
  std::string url(std::string_view path) const;

 private:
  fw::AssetServer assets_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace quorl::bench
