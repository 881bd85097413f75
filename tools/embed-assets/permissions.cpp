/*
 * Reads permission manifests and capabilities from JSON and expands the capabilities into
 * per-window command grants. parse_manifest reads the commands, then the permissions that name
 * them, then the sets, whose names must not clash with permissions. Last, it checks that each
 * command has its own allow and deny permission. resolve_grants walks each capability's references
 * through Resolver, which follows set members recursively across manifests and collects prefixed
 * command names into allowed and denied sets. take_commands empties those sets after each
 * capability, so one capability's commands never reach the next; the grants are then sorted by
 * window and command and repeats dropped.
 */
#include "permissions.h"

#include <algorithm>
#include <set>

#include "json_fields.h"

namespace quorl::embed {

namespace {

// Example: is_visible becomes is-visible, so its permissions are allow-is-visible and
// deny-is-visible.
std::string permission_name(std::string_view command) {
  std::string name(command);
  std::ranges::replace(name, '_', '-');
  return name;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::ranges::find(list, item) != list.end();
}

[[nodiscard]] Status check_unique(const std::vector<std::string>& names, std::string_view what,
                                  std::string_view where) {
  // The set holds views into `names`, which outlives it, and the first repeat is the one reported.
  std::set<std::string_view> seen;
  for (const std::string& name : names)
    if (!seen.insert(name).second)
      return fail(std::string(where) + ": " + std::string(what) + " " + name + " appears twice");
  return {};
}

// A list member that may be left out.
[[nodiscard]] Result<std::vector<std::string>> optional_text_list(const json& object,
                                                                  std::string_view key,
                                                                  std::string_view where) {
  // Leaving the key out gives an empty list, but a key that is present with the wrong type still
  // fails.
  if (!object.is_object() || !object.contains(key)) return std::vector<std::string>{};
  return text_list_member(object, key, where);
}

[[nodiscard]] Status read_permissions(const json& document, Manifest& manifest,
                                      const std::string& where) {
  auto list = document.find("permissions");
  if (list == document.end() || !list->is_array())
    return fail(where + ": \"permissions\" must be a list");
  for (const json& entry : *list) {
    auto identifier = text_member(entry, "identifier", where + ", permission");
    if (!identifier) return fail(identifier.error());
    const std::string at = where + ", permission " + *identifier;
    auto allow = optional_text_list(entry, "allow", at);
    auto deny = optional_text_list(entry, "deny", at);
    if (!allow) return fail(allow.error());
    if (!deny) return fail(deny.error());
    // Every command in allow or deny must be one of the manifest's own commands, written without
    // the prefix; this is checked before the identifier's uniqueness.
    for (const auto* commands : {&*allow, &*deny})
      for (const std::string& command : *commands)
        if (!contains(manifest.commands, command))
          return fail(at + ": names the unknown command " + command);
    // emplace keeps the first entry and returns false on a repeated identifier.
    if (!manifest.permissions.emplace(*identifier, Permission{*allow, *deny}).second)
      return fail(where + ": permission " + *identifier + " appears twice");
  }
  return {};
}

[[nodiscard]] Status read_sets(const json& document, Manifest& manifest, const std::string& where) {
  auto list = document.find("sets");
  if (list == document.end() || !list->is_array()) return fail(where + ": \"sets\" must be a list");
  for (const json& entry : *list) {
    auto identifier = text_member(entry, "identifier", where + ", set");
    if (!identifier) return fail(identifier.error());
    auto members = text_list_member(entry, "permissions", where + ", set " + *identifier);
    if (!members) return fail(members.error());
    // A set identifier must differ from every permission and every earlier set, because expand
    // looks a name up in permissions before sets, so a clashing set would never be reached.
    if (manifest.permissions.contains(*identifier) ||
        !manifest.sets.emplace(*identifier, std::move(*members)).second)
      return fail(where + ": " + *identifier + " names two things");
  }
  return {};
}

// Each command has exactly its own allow and deny permission.
[[nodiscard]] Status check_command_rule(const Manifest& manifest, const std::string& where) {
  for (const std::string& command : manifest.commands) {
    const std::string name = permission_name(command);
    auto allow = manifest.permissions.find("allow-" + name);
    auto deny = manifest.permissions.find("deny-" + name);
    // Example: command set_title requires allow-set-title to allow exactly [set_title] and deny
    // nothing, and deny-set-title the reverse; other permissions may combine commands freely.
    const std::vector<std::string> just{command};
    if (allow == manifest.permissions.end() || allow->second.allow != just ||
        !allow->second.deny.empty())
      return fail(where + ": allow-" + name + " must allow exactly the command " + command);
    if (deny == manifest.permissions.end() || deny->second.deny != just ||
        !deny->second.allow.empty())
      return fail(where + ": deny-" + name + " must deny exactly the command " + command);
  }
  return {};
}

// Expands permission references into the commands they allow and deny.
class Resolver {
 public:
  // Holds only a view of the manifests, so they must outlive the resolver.
  explicit Resolver(std::span<const Manifest> manifests) : manifests_(manifests) {}

  [[nodiscard]] Status check_identifiers() const {
    std::set<std::string_view> seen;
    for (const Manifest& manifest : manifests_)
      if (!seen.insert(manifest.identifier).second)
        return fail("two permission manifests are named " + manifest.identifier);
    return {};
  }

  [[nodiscard]] Status expand(std::string_view reference, const Manifest* context,
                              std::vector<std::string>& chain) {
    // The last colon splits the manifest from the name, so "core:window:default" means manifest
    // "core:window", name "default". Without a colon the name is looked up in `context`, the
    // manifest of the enclosing set; a null context makes an unqualified reference unknown.
    const size_t colon = reference.rfind(':');
    const Manifest* manifest = context;
    std::string_view name = reference;
    if (colon != std::string_view::npos) {
      manifest = find(reference.substr(0, colon));
      name = reference.substr(colon + 1);
    }
    if (!manifest) return fail("unknown permission " + std::string(reference) + trail(chain));
    const std::string qualified = manifest->identifier + ":" + std::string(name);
    // `chain` lists the qualified sets being expanded, outermost first; meeting one again means a
    // cycle, so the recursion stops instead of looping.
    if (contains(chain, qualified))
      return fail("permission set " + qualified + " includes itself" + trail(chain));
    // Permissions are checked before sets, and a permission adds its commands with the manifest's
    // invoke prefix, e.g. "plugin:dialog|" + "open".
    if (auto permission = manifest->permissions.find(name);
        permission != manifest->permissions.end()) {
      for (const std::string& command : permission->second.allow)
        allowed_.insert(manifest->invoke_prefix + command);
      for (const std::string& command : permission->second.deny)
        denied_.insert(manifest->invoke_prefix + command);
      return {};
    }
    auto set = manifest->sets.find(name);
    if (set == manifest->sets.end()) return fail("unknown permission " + qualified + trail(chain));
    // Pushed before the members and popped after them, so during the loop chain holds the path to
    // the current set.
    chain.push_back(qualified);
    for (const std::string& member : set->second) QUORL_TRY(expand(member, manifest, chain));
    chain.pop_back();
    return {};
  }

  // The commands allowed and not denied since the last call.
  std::vector<std::string> take_commands() {
    std::vector<std::string> commands;
    // set_difference needs sorted input, which std::set provides, and it drops a command that is
    // both allowed and denied. Example: allowed {a, b} and denied {b} give [a].
    std::ranges::set_difference(allowed_, denied_, std::back_inserter(commands));
    allowed_.clear();
    denied_.clear();
    return commands;
  }

 private:
  const Manifest* find(std::string_view identifier) const {
    auto found = std::ranges::find(manifests_, identifier, &Manifest::identifier);
    return found == manifests_.end() ? nullptr : &*found;
  }

  static std::string trail(const std::vector<std::string>& chain) {
    // Names the innermost set being expanded, e.g. " (in core:default)".
    return chain.empty() ? "" : " (in " + chain.back() + ")";
  }

  std::span<const Manifest> manifests_;
  std::set<std::string> allowed_;
  std::set<std::string> denied_;
};

}  // namespace

Result<Manifest> parse_manifest(const json& document) {
  auto identifier = text_member(document, "identifier", "permission manifest");
  if (!identifier) return fail(identifier.error());
  // Prefixes every later message about this manifest.
  const std::string where = "permission manifest " + *identifier;
  Manifest manifest{.identifier = *identifier};
  auto prefix = text_member(document, "invoke_prefix", where);
  auto commands = text_list_member(document, "commands", where);
  if (!prefix) return fail(prefix.error());
  if (!commands) return fail(commands.error());
  QUORL_TRY(check_unique(*commands, "command", where));
  // An empty prefix is accepted only when there are no commands to call, such as a manifest that
  // holds only sets.
  if (prefix->empty() && !commands->empty()) return fail(where + ": \"invoke_prefix\" is empty");
  manifest.invoke_prefix = std::move(*prefix);
  manifest.commands = std::move(*commands);
  QUORL_TRY(read_permissions(document, manifest, where));
  QUORL_TRY(read_sets(document, manifest, where));
  QUORL_TRY(check_command_rule(manifest, where));
  return manifest;
}

Result<Capability> parse_capability(const json& document) {
  auto identifier = text_member(document, "identifier", "capability");
  if (!identifier) return fail(identifier.error());
  const std::string where = "capability " + *identifier;
  auto local = flag_member(document, "local", where);
  auto windows = text_list_member(document, "windows", where);
  auto permissions = text_list_member(document, "permissions", where);
  if (!local) return fail(local.error());
  if (!windows) return fail(windows.error());
  if (!permissions) return fail(permissions.error());
  // Remote pages never reach the bridge: the window shows only the application's own pages.
  if (!*local) return fail(where + ": only the application's own pages can be granted");
  if (windows->empty()) return fail(where + ": \"windows\" names no window");
  return Capability{.identifier = *identifier,
                    .windows = std::move(*windows),
                    .permissions = std::move(*permissions)};
}

Result<std::vector<fw::Grant>> resolve_grants(std::span<const Manifest> manifests,
                                              std::span<const Capability> capabilities) {
  Resolver resolver(manifests);
  // find returns the first manifest with a given identifier, so duplicate identifiers are rejected
  // before any lookup.
  QUORL_TRY(resolver.check_identifiers());
  std::vector<fw::Grant> grants;
  for (const Capability& capability : capabilities) {
    std::vector<std::string> chain;
    for (const std::string& reference : capability.permissions) {
      // Capability references must be qualified; only set members may use names local to their
      // manifest.
      if (reference.find(':') == std::string::npos)
        return fail("capability " + capability.identifier + ": permission " + reference +
                    " must name its manifest");
      auto expanded = resolver.expand(reference, nullptr, chain);
      if (!expanded) return fail("capability " + capability.identifier + ": " + expanded.error());
    }
    // Each remaining command is granted to every window the capability names.
    for (const std::string& command : resolver.take_commands())
      for (const std::string& window : capability.windows)
        grants.push_back({.command = command, .window = window});
  }
  // Sorting by window and then command puts identical grants next to each other, so unique removes
  // grants that several capabilities give.
  auto order = [](const fw::Grant& grant) { return std::tie(grant.window, grant.command); };
  std::ranges::sort(grants, {}, order);
  auto repeats = std::ranges::unique(grants, {}, order);
  grants.erase(repeats.begin(), repeats.end());
  return grants;
}

}  // namespace quorl::embed
