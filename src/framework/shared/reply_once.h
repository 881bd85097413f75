#pragma once

#include <functional>
#include <string>

#include "framework/app.h"

namespace quorl::fw {

// Delivers one encoded reply ({"value": …} or {"error": …}) to the calling page: the back end's
// part of answering. Called once, from any thread.
using ReplySink = std::function<void(std::string text)>;

// The way back to one waiting page call, callable from any thread: the first answer is encoded
// and handed to `send`, later ones are ignored, and when every copy is dropped without an answer
// the page still gets one ("Command {name} ended without an answer"), so its promise never
// stays pending.
std::function<void(Reply)> reply_once(std::string command, ReplySink send);

}  // namespace quorl::fw
