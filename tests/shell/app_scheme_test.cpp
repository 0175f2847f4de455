// The app origin's answers as plain data: what the shell hands to WebKit.
#include <gtest/gtest.h>

#include <variant>

#include "app_scheme.h"
#include "frontend.h"

namespace qb {
namespace {

// Requests a page and a style sheet from app_scheme_answer and checks the page against what
// resolve_frontend gives for the same address. header() returns the first value under a name, or
// "(none)" when there is none. The policy check uses the same placeholder, so a missing policy
// would match a missing header.
std::string header(const SchemeAnswer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers)
    if (key == name) return value;
  return "(none)";
}

TEST(AppScheme, AnswersTheEmbeddedFileWithItsTypeOriginAndPolicyWithoutACopy) {
  const FrontendAnswer file = resolve_frontend("quillbay://localhost/index.html");
  ASSERT_TRUE(file.file);
  const SchemeAnswer page = app_scheme_answer({"quillbay://localhost/index.html", "/index.html"});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(header(page, "Content-Type"), file.content_type);
  EXPECT_EQ(header(page, "Access-Control-Allow-Origin"), "quillbay://localhost");
  EXPECT_EQ(header(page, "Content-Security-Policy"), file.policy.value_or("(none)"));
  const auto* body = std::get_if<std::string_view>(&page.body);
  ASSERT_NE(body, nullptr);
  // Equal addresses, not just equal bytes, show that the body points into the embedded table.
  EXPECT_EQ(static_cast<const void*>(body->data()), static_cast<const void*>(file.file->bytes));
  EXPECT_EQ(body->size(), file.file->size);

  // Only pages carry a policy.
  const SchemeAnswer style = app_scheme_answer({"quillbay://localhost/style.css", "/style.css"});
  EXPECT_EQ(style.status, 200);
  EXPECT_EQ(header(style, "Content-Security-Policy"), "(none)");
}

}  // namespace
}  // namespace qb
