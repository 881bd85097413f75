#pragma once

#include <functional>
#include <string_view>

#include "framework/app.h"
#include "framework/context.h"
#include "framework/shared/dialog_options.h"
#include "framework/shared/reply_once.h"
#include "framework/shared/request_routing.h"

namespace quorl::fw {

// What the bridge knows of the application; the same for every request.
struct BridgeSetup {
  CommandHandler handler;
  PermissionTable permissions;
  DialogPlugin dialog = DialogPlugin::Absent;
  AppHandle* app = nullptr;
};

// One request as a page posted it through the page API.
struct PageCall {
  std::string_view text;    // {"command": name, "args": value}
  std::string_view window;  // the calling window's label
  PageOrigin origin = PageOrigin::Foreign;
};

// Opens the native open dialog over the calling window and answers through `respond`: the back
// end's part of "plugin:dialog|open".
using DialogOpener =
    std::function<void(const OpenOptions& options, std::function<void(Reply)> respond)>;

// The one way a page request is served, whatever the back end: the request is read, refused
// when the page may not make it, handed to the native dialog or to the application's handler,
// and answered exactly once through `send`, from whichever thread answers. The handler runs on
// the calling thread and must not let an exception out (the back end may call from C frames):
// one that escapes becomes the reply.
void serve_page_request(const BridgeSetup& setup, const PageCall& call, ReplySink send,
                        const DialogOpener& open_dialog = {});

}  // namespace quorl::fw
