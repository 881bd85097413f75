/*
 * Deleters that let std::unique_ptr own GLib, GObject, libsoup and WebKit handles. Each calls the
 * matching release function when the pointer is reset or goes out of scope.
 */
#pragma once

#include <glib-object.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <memory>

namespace quorl::fw::gtk {

// Owners of the C handles the back end holds, each released with its own function.
struct GObjectUnref {
  // The null check lets an empty pointer be destroyed without any call into GLib, whether it came
  // from a failed constructor call or a released handle.
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
// Works for any GObject-derived type, such as GObjectPtr<GFile>, and owns one reference.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  // No null check is needed here, since g_free ignores null.
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes) g_bytes_unref(bytes);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct SoupHeadersUnref {
  void operator()(SoupMessageHeaders* headers) const {
    if (headers) soup_message_headers_unref(headers);
  }
};
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, SoupHeadersUnref>;

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const {
    if (script) webkit_user_script_unref(script);
  }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

struct ScriptReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const {
    if (reply) webkit_script_message_reply_unref(reply);
  }
};
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>;

}  // namespace quorl::fw::gtk
