/*
 * Declares the entry point of every command, grouped by what it acts on: nodes, browser
 * environments, platforms, channels, backups, and a last group of program-wide tasks. Each takes
 * the shared Context and the parsed Arguments and returns an Answer. An Answer is a Result holding
 * either the reply text or the failure message, so a caller can dispatch any of these commands the
 * same way.
 */
#pragma once

#include <string>

#include "command_line.h"
#include "context.h"
#include "support/result.h"

// Every command of the program: given the context and its parsed arguments, it answers the
// text for standard output or the message for standard error.
namespace quorl::standin::commands {

using Answer = Result<std::string>;

Answer node_add(Context& context, const Arguments& arguments);
Answer node_edit(Context& context, const Arguments& arguments);
Answer node_remove(Context& context, const Arguments& arguments);
Answer node_auth(Context& context, const Arguments& arguments);
Answer node_import(Context& context, const Arguments& arguments);
Answer node_check(Context& context, const Arguments& arguments);

// env_add and env_edit take explicit settings checked by apply_settings. env_quick derives its
// settings from a node, and env_copy from another environment.
Answer env_add(Context& context, const Arguments& arguments);
Answer env_edit(Context& context, const Arguments& arguments);
Answer env_copy(Context& context, const Arguments& arguments);
Answer env_remove(Context& context, const Arguments& arguments);
Answer env_quick(Context& context, const Arguments& arguments);

Answer platform_add(Context& context, const Arguments& arguments);
Answer platform_edit(Context& context, const Arguments& arguments);
Answer platform_remove(Context& context, const Arguments& arguments);

Answer channel_add(Context& context, const Arguments& arguments);
Answer channel_edit(Context& context, const Arguments& arguments);
Answer channel_remove(Context& context, const Arguments& arguments);

Answer backup_create(Context& context, const Arguments& arguments);
Answer backup_archive(Context& context, const Arguments& arguments);
Answer backup_delete(Context& context, const Arguments& arguments);
Answer backup_import(Context& context, const Arguments& arguments);
Answer backup_restore(Context& context, const Arguments& arguments);
Answer backup_export(Context& context, const Arguments& arguments);

// core_set registers the sing-box program by path and digest, and chrome_prepare records the
// prepared Chrome version.
Answer core_set(Context& context, const Arguments& arguments);
Answer chrome_prepare(Context& context, const Arguments& arguments);
Answer diagnostics_export(Context& context, const Arguments& arguments);
Answer state_report(Context& context, const Arguments& arguments);
Answer memory_profile(Context& context, const Arguments& arguments);

}  // namespace quorl::standin::commands
