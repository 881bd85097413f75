/*
 * Checks how the arguments of a file-dialog request become pick options, and how the picked paths
 * become the reply a page receives.
 */
#include "framework/shared/dialog_options.h"

#include <gtest/gtest.h>

namespace quorl::fw {
namespace {

using json = nlohmann::json;

TEST(DialogOptionsTest, MissingOptionsMeanOneFile) {
  // An absent options member, a null one, null arguments and an empty object all mean one file,
  // with no title, default path or filters.
  for (const auto& args : {json::object(), json{{"options", nullptr}}, json(nullptr),
                           json{{"options", json::object()}}}) {
    auto options = parse_open_options(args);
    ASSERT_TRUE(options) << args;
    EXPECT_EQ(options->kind, PickKind::File);
    EXPECT_EQ(options->count, PickCount::One);
    EXPECT_FALSE(options->title);
    EXPECT_FALSE(options->default_path);
    EXPECT_TRUE(options->filters.empty());
  }
}

TEST(DialogOptionsTest, ReadsEveryMember) {
  // "directory" makes the pick a folder and "multiple" lets it return many. A filter's name may be
  // left out, as the second filter shows.
  auto options = parse_open_options(json::parse(R"({"options": {
      "directory": true, "multiple": true, "title": "选择文件夹", "defaultPath": "/tmp",
      "filters": [{"name": "Images", "extensions": ["png", "jpg"]}, {"extensions": ["*"]}]}})"));
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->kind, PickKind::Folder);
  EXPECT_EQ(options->count, PickCount::Many);
  EXPECT_EQ(options->title, "选择文件夹");
  EXPECT_EQ(options->default_path, std::filesystem::path("/tmp"));
  ASSERT_EQ(options->filters.size(), 2u);
  EXPECT_EQ(options->filters[0].name, "Images");
  EXPECT_EQ(options->filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_EQ(options->filters[1].extensions, (std::vector<std::string>{"*"}));
}

TEST(DialogOptionsTest, WrongTypesAreRefusedNamingTheMember) {
  struct Case {
    const char* options;
    const char* member;
  };
  // A wrongly typed member fails the whole parse. The error names the member in backticks, with a
  // dotted path for members inside a filter.
  constexpr Case kCases[] = {
      {R"("folder")", "`options`"},
      {R"({"directory": "yes"})", "`directory`"},
      {R"({"multiple": 1})", "`multiple`"},
      {R"({"title": 5})", "`title`"},
      {R"({"defaultPath": ["/tmp"]})", "`defaultPath`"},
      {R"({"filters": {"name": "x"}})", "`filters`"},
      {R"({"filters": [{"extensions": "png"}]})", "`filters.extensions`"},
  };
  for (const auto& c : kCases) {
    auto options = parse_open_options(json{{"options", json::parse(c.options)}});
    ASSERT_FALSE(options) << c.options;
    EXPECT_NE(options.error().find(c.member), std::string::npos) << options.error();
  }
}

TEST(DialogOptionsTest, RepliesNullOnCancelAPathOrAList) {
  // An empty list is a cancel and becomes null for either count. Otherwise One gives the bare
  // path, and Many gives an array even for a single path.
  EXPECT_EQ(picked_paths_reply({}, PickCount::One), json(nullptr));
  EXPECT_EQ(picked_paths_reply({}, PickCount::Many), json(nullptr));
  EXPECT_EQ(picked_paths_reply({"/a"}, PickCount::One), json("/a"));
  EXPECT_EQ(picked_paths_reply({"/a"}, PickCount::Many), json::array({"/a"}));
  EXPECT_EQ(picked_paths_reply({"/a", "/b"}, PickCount::Many), json::array({"/a", "/b"}));
}

}  // namespace
}  // namespace quorl::fw
