// The close handshake against a fake clock and a fake window: when a close
// quits at once, when the page is asked, when the host offers "Quit anyway",
// and what a native dialog defers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <unistd.h>

#include "app.h"
#include "close_flow.h"
#include "commands/command_table.h"
#include "dispatch/dispatcher.h"
#include "platform.h"

namespace {

using namespace std::chrono_literals;

// Drives the close handshake without real waiting and without a real window. The timers that
// request_close starts go to FakeClock and run only when a test calls advance(). Events and window
// actions go to one log in FakeWindow, so their order can be compared, and work posted to the main
// thread waits there until pump(). The CloseFlow fixture joins both fakes to one App and gives
// each test its own folder for the preferences.
class FakeClock : public qb::CloseTimer {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> work) override {
    timers_.push_back({now_ + delay, std::move(work)});
  }
  // Runs every timer that falls due, in time order.
  void advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    for (;;) {
      auto next = timers_.end();
      // Finds the earliest timer due by the end of the span; on a tie the strict comparison keeps
      // the one added first.
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->due <= until && (next == timers_.end() || it->due < next->due)) next = it;
      if (next == timers_.end()) break;
      // The clock moves before the work runs, so a timer added by that work counts from here. With
      // advance(10s), a timer due at 3 s that adds another of 3 s makes it due at 6 s, and the
      // loop still runs it.
      now_ = next->due;
      // Taken out and erased before it runs, because the work may call after(), and the growing
      // vector would invalidate the iterator.
      auto work = std::move(next->work);
      timers_.erase(next);
      work();
    }
    now_ = until;
  }

 private:
  struct Timer {
    std::chrono::milliseconds due;
    std::function<void()> work;
  };
  std::chrono::milliseconds now_{0};
  std::vector<Timer> timers_;
};

// Stands for both the window and its main thread. Actions that the close flow tests do not use
// answer false or empty and leave nothing in the log.
class FakeWindow : public qb::Platform {
 public:
  std::vector<std::function<void()>> posted;
  std::vector<std::string> log;  // events sent and window actions, in order
  bool answer_quit = false;
  // Runs inside ask_quit_anyway, after the message is logged and before its answer, so a test can
  // act while the message is up.
  std::function<void()> while_message_up;
  std::optional<qb::WindowSize> size{qb::WindowSize{1600, 960}};

  // Runs what was posted to the main thread, including what that posts.
  void pump() {
    while (!posted.empty()) {
      // Moved out first, since the work may post more and so reallocate the vector it would be
      // running from.
      auto work = std::move(posted.front());
      posted.erase(posted.begin());
      work();
    }
  }
  int count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

  void post_to_main(std::function<void()> work) override { posted.push_back(std::move(work)); }
  void emit_event(const std::string& name, qb::Json) override { log.push_back(name); }
  void show_window_once() override {}
  void bring_forward() override { log.push_back("bring-forward"); }
  bool ask_quit_anyway() override {
    log.push_back("message");
    if (while_message_up) while_message_up();
    return answer_quit;
  }
  std::optional<qb::WindowSize> size_to_save() override { return size; }
  void end_event_loop() override { log.push_back("end"); }
  bool minimize() override { return false; }
  bool set_window_size(double, double) override { return false; }
  std::optional<qb::WindowState> window_state() override { return std::nullopt; }
  bool copy_text(const std::string&) override { return false; }
  bool open_uri(const std::string&) override { return false; }
  bool show_folder(const std::string&) override { return false; }
  std::vector<std::string> pick_files() override { return {}; }
  std::optional<std::string> pick_folder(const std::optional<std::string>&) override { return std::nullopt; }

  qb::App* app = nullptr;
};

class CloseFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart; the removal below clears what an
    // earlier run with the same id left.
    folder_ = std::filesystem::temp_directory_path() / ("close-flow-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    app_.state.prefs_path = folder_ / "prefs.json";
    window_.app = &app_;
    app_.platform = &window_;
    qb::set_close_timer(&clock_);
  }
  void TearDown() override {
    // The timer is set without an app, so it would outlast this fixture and point at a destroyed
    // clock.
    qb::set_close_timer(nullptr);
    // Members are destroyed in reverse order, so window_ goes before app_, which must not still
    // point at it by then.
    app_.platform = nullptr;
    std::filesystem::remove_all(folder_);
  }

  // The number is raised before each store, so a later value counts as newer than the one before
  // it.
  void unsaved(bool value) { app_.state.any_changed.store_if_newer(++menu_arrival_, value); }

  // One call through the real dispatcher, so that it gets an arrival number
  // the way the page's calls do.
  void dispatch(const std::string& name) {
    // The body may answer from another thread, so the wait below also keeps this promise alive
    // until the callback has used it. A command that is not accepted ends at the assertion,
    // without waiting.
    std::promise<void> done;
    qb::Reply reply([&done](bool, qb::Json) { done.set_value(); });
    ASSERT_TRUE(qb::dispatch_command(app_, {name, qb::Json::object(), std::move(reply)}));
    done.get_future().wait();
  }

  std::string prefs_text() const {
    std::ifstream in(app_.state.prefs_path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path folder_;
  qb::App app_;
  FakeWindow window_;
  FakeClock clock_;
  std::uint64_t menu_arrival_ = 0;
};

TEST_F(CloseFlow, NothingUnsavedQuitsAtOnceAndStoresTheSize) {
  qb::request_close(app_);
  // No pump() was needed: the quit happens inside request_close itself.
  EXPECT_EQ(window_.log, (std::vector<std::string>{"end"}));
  EXPECT_TRUE(app_.state.quitting.load());
  EXPECT_NE(prefs_text().find("\"windowSize\""), std::string::npos);
  EXPECT_NE(prefs_text().find("1600"), std::string::npos);
  EXPECT_NE(prefs_text().find("960"), std::string::npos);
}

TEST_F(CloseFlow, MaximizedWindowQuitsWithoutWritingASize) {
  window_.size = std::nullopt;
  qb::request_close(app_);
  EXPECT_EQ(window_.log, (std::vector<std::string>{"end"}));
  EXPECT_FALSE(std::filesystem::exists(app_.state.prefs_path));
}

TEST_F(CloseFlow, ATestRunQuitsWithoutWritingItsSize) {
  app_.state.launch.smoke_test = true;
  qb::request_close(app_);
  EXPECT_EQ(window_.log, (std::vector<std::string>{"end"}));
  EXPECT_FALSE(std::filesystem::exists(app_.state.prefs_path));
  // The size is still taken into the preferences in memory; only the write is left out.
  EXPECT_EQ(app_.state.prefs.lock()->values.window_size->width, 1600);
}

TEST_F(CloseFlow, FailingPrefsWriteStillQuits) {
  app_.state.prefs_path = folder_ / "a-file" / "prefs.json";
  // A regular file where the parent folder should be makes the write fail whatever the user's
  // permissions are.
  std::ofstream(folder_ / "a-file") << "not a folder";
  qb::request_close(app_);
  EXPECT_EQ(window_.count("end"), 1);
  EXPECT_EQ(app_.state.prefs.lock()->values.window_size->width, 1600);
}

TEST_F(CloseFlow, UnsavedWorkAsksThePageAndAnAckKeepsTheMessageAway) {
  unsaved(true);
  qb::request_close(app_);
  EXPECT_EQ(window_.log, (std::vector<std::string>{"bring-forward", "close-requested"}));
  dispatch("close_ack");
  clock_.advance(10s);
  EXPECT_EQ(window_.count("message"), 0);
  EXPECT_EQ(window_.count("end"), 0);
}

TEST_F(CloseFlow, NoAckShowsTheMessageAfterThreeSeconds) {
  unsaved(true);
  qb::request_close(app_);
  // One millisecond short of the limit, so the next step of 1 ms tests the boundary exactly.
  clock_.advance(2999ms);
  EXPECT_EQ(window_.count("message"), 0);
  clock_.advance(1ms);
  EXPECT_EQ(window_.count("message"), 1);
  // Runs whatever was posted after the answer; a quit would show up here.
  window_.pump();
  EXPECT_EQ(window_.count("end"), 0);  // "Keep working"
  EXPECT_FALSE(app_.state.dialog_open.load());

  // A further request starts the cycle again; this time the answer quits.
  window_.answer_quit = true;
  qb::request_close(app_);
  clock_.advance(3s);
  window_.pump();
  EXPECT_EQ(window_.count("message"), 2);
  EXPECT_EQ(window_.count("end"), 1);
  // After a quit has begun, every close quits at once.
  qb::request_close(app_);
  // The work is still unsaved, yet the page is not asked again and the end comes without pump().
  EXPECT_EQ(window_.count("end"), 2);
  EXPECT_EQ(window_.count("close-requested"), 2);
}

TEST_F(CloseFlow, TwoRequestsTwoSecondsApartGiveOneMessageAfterTheSecond) {
  unsaved(true);
  qb::request_close(app_);
  clock_.advance(2s);
  qb::request_close(app_);
  // The clock now stands at 4999 ms. The first request's timer fell due at 3000 ms and stayed
  // silent; the second's is due at 5000 ms.
  clock_.advance(2999ms);
  EXPECT_EQ(window_.count("message"), 0);
  clock_.advance(1ms);
  EXPECT_EQ(window_.count("message"), 1);
  clock_.advance(10s);
  EXPECT_EQ(window_.count("message"), 1);
}

// The page acknowledged the first request, but its ack ran as a task after
// a second request was sent: it must not silence the second one's watchdog.
TEST_F(CloseFlow, LateAckDoesNotSilenceANewerRequest) {
  unsaved(true);
  qb::request_close(app_);
  dispatch("get_launch_flags");  // stands in for the ack's place in the call order
  // This number lies after the first request and before the second, as that of a delayed ack
  // would.
  const std::uint64_t ack_arrival = qb::arrivals_so_far();
  qb::request_close(app_);
  qb::close_ack(app_, ack_arrival);
  EXPECT_NE(app_.state.pending_close.load(), 0u);
  clock_.advance(3s);
  EXPECT_EQ(window_.count("message"), 1);
}

TEST_F(CloseFlow, AckOfTheCurrentRequestClearsIt) {
  unsaved(true);
  qb::request_close(app_);
  qb::request_close(app_);
  dispatch("close_ack");  // dispatched after both requests
  EXPECT_EQ(app_.state.pending_close.load(), 0u);
  clock_.advance(6s);
  EXPECT_EQ(window_.count("message"), 0);
}

TEST_F(CloseFlow, ANativeDialogDefersTheRequestUntilItGoes) {
  unsaved(true);
  {
    // The guard marks a native dialog as open for as long as this block lasts.
    qb::NativeDialogGuard picker(app_);
    qb::request_close(app_);
    // Shows that the request is really held back and not merely waiting in the posted work.
    window_.pump();
    EXPECT_TRUE(window_.log.empty());
    EXPECT_TRUE(app_.state.close_deferred.load());
  }
  EXPECT_FALSE(app_.state.dialog_open.load());
  window_.pump();
  EXPECT_EQ(window_.log, (std::vector<std::string>{"bring-forward", "close-requested"}));
}

TEST_F(CloseFlow, NothingUnsavedQuitsEvenWhileADialogIsUp) {
  qb::NativeDialogGuard picker(app_);
  qb::request_close(app_);
  EXPECT_EQ(window_.count("end"), 1);
}

TEST_F(CloseFlow, RequestDuringTheMessageIsReplayedBeforeTheQuit) {
  unsaved(true);
  window_.answer_quit = true;
  // This request arrives while the message is waiting for its answer, so it is deferred as under
  // any native dialog.
  window_.while_message_up = [this] { qb::request_close(app_); };
  qb::request_close(app_);
  clock_.advance(3s);
  EXPECT_EQ(window_.count("close-requested"), 1);  // deferred while the message was up
  window_.pump();
  // The replay asks the page again, then the quit follows it.
  EXPECT_EQ(window_.log, (std::vector<std::string>{"bring-forward", "close-requested", "message", "bring-forward",
                                                   "close-requested", "end"}));
}

TEST_F(CloseFlow, QuitNowAndTheWindowsQuitPost) {
  unsaved(true);
  dispatch("quit_now");
  EXPECT_EQ(window_.count("end"), 0);  // answered before the quit happens
  window_.pump();
  EXPECT_EQ(window_.count("end"), 1);
}

}  // namespace
