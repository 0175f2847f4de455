#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "preview/support/preview_support.h"
#include "scheme_requests.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {


// Many requests at once each come back exactly once, and a test run's trace
// has each request's "req" line before its "answer" line.
TEST(SchemeRequests, EachIsFinishedOnceOffTheCallingThread) {
  testing::TempFolder folder;
  folder.write("site/a.css", "p{}");
  App app;
  app.state.session_token = testing::kNonce;
  app.state.launch.smoke_test = true;
  testing::reply(app, "add_root", {{"folder", (folder / "site").string()}});

  constexpr int kRequests = 200;
  std::mutex lock;
  std::vector<int> finished(kRequests, 0);
  std::vector<int> statuses(kRequests, 0);
  std::atomic<int> done{0};
  std::promise<void> all;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> on_caller{false};
  for (int i = 0; i < kRequests; ++i) {
    const std::string raw = i % 2 ? (folder / "site/a.css").string() : "/__fonts/none.woff2";
    start_preview_request(app, raw, "preview://localhost" + raw + "?v=" + std::to_string(i), [&, i](SchemeAnswer answer) {
      if (std::this_thread::get_id() == caller) on_caller = true;
      {
        std::lock_guard hold(lock);
        ++finished[i];
        statuses[i] = answer.status;
      }
      if (++done == kRequests) all.set_value();
    });
  }
  ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a second finish would land by now
  EXPECT_FALSE(on_caller);
  for (int i = 0; i < kRequests; ++i) {
    EXPECT_EQ(finished[i], 1) << i;
    EXPECT_EQ(statuses[i], i % 2 ? 200 : 404) << i;
  }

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

TEST(SchemeRequests, GalleryAnswersComeBackToo) {
  App app;
  std::promise<SchemeAnswer> answered;
  start_gallery_request(app, "/thumbs/Nope.png", [&](SchemeAnswer answer) { answered.set_value(std::move(answer)); });
  auto future = answered.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  SchemeAnswer answer = future.get();
  EXPECT_EQ(answer.status, 404);
  EXPECT_TRUE(answer.headers.empty());
  EXPECT_TRUE(app.state.preview_trace.lock()->empty());  // the gallery keeps no trace
}

}  // namespace
}  // namespace qb
