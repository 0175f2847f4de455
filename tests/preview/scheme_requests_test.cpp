#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "scheme_requests.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

// As the window runs them: each request is noted where it arrives, then
// answered on the blocking pool, many at once. A test run's trace has each
// request's "req" line before its "answer" line.
TEST(SchemeRequests, NotedOnArrivalAnsweredOnThePool) {
  testing::TempFolder folder;
  folder.write("site/a.css", "p{}");
  App app;
  app.state.session_token = "0123456789abcdef0123456789abcdef";
  app.state.launch.smoke_test = true;
  testing::reply(app, "add_root", {{"folder", (folder / "site").string()}});

  constexpr int kRequests = 200;
  std::vector<int> statuses(kRequests, 0);
  std::atomic<int> done{0};
  std::promise<void> all;
  for (int i = 0; i < kRequests; ++i) {
    const std::string path = i % 2 ? (folder / "site/a.css").string() : "/__fonts/none.woff2";
    SchemeRequest request{"preview://localhost" + path + "?v=" + std::to_string(i), path};
    note_preview_request(app.state, request);
    app.runtime.blocking.spawn([&, i, request] {
      statuses[i] = build_preview_answer(app.state, request).status;
      if (++done == kRequests) all.set_value();
    });
  }
  ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(statuses[i], i % 2 ? 200 : 404) << i;

  auto trace = app.state.preview_trace.lock();
  ASSERT_EQ(trace->size(), 2u * kRequests);
  std::vector<int> seen(kRequests, 0);  // 1 after its req line, 2 after its answer line
  for (const std::string& line : *trace) {
    const int i = std::stoi(line.substr(line.rfind("?v=") + 3));
    const bool req = line.find(" req ") != std::string::npos;
    EXPECT_EQ(seen[i], req ? 0 : 1) << line;
    seen[i] = req ? 1 : 2;
  }
}

TEST(SchemeRequests, TheGalleryKeepsNoTrace) {
  testing::TempFolder gallery;
  gallery.write("thumbs/a.png", "png");
  App app;
  app.state.gallery_dir = gallery.path();
  app.state.launch.smoke_test = true;
  SchemeAnswer answer = build_gallery_answer(app.state, {"gallery://localhost/thumbs/a.png", "/thumbs/a.png"});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(std::get<std::string>(answer.body), "png");
  EXPECT_TRUE(app.state.preview_trace.lock()->empty());
}

}  // namespace
}  // namespace qb
