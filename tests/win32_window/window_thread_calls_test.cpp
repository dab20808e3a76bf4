// WindowThreadCalls: a call from another thread runs on the window's thread
// (which keeps handling its messages) and returns its answer; at the
// window's end a waiting call gets its fallback instead of waiting for
// ever.
#include "app/win32/window_thread_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace refloq::win32::testing {
namespace {

// A manual-reset event: waits between threads of the test.
class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set() { SetEvent(handle_); }
  bool Wait(DWORD timeout_ms = 30000) {
    return WaitForSingleObject(handle_, timeout_ms) == WAIT_OBJECT_0;
  }

 private:
  HANDLE handle_;
};

// A thread with a message-only window and a message loop, the calls
// attached to it.
class WindowThread {
 public:
  WindowThread() {
    thread_ = std::thread([this] { Loop(); });
    ready_.Wait();
  }
  ~WindowThread() {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  WindowThreadCalls& calls() { return calls_; }
  DWORD thread_id() const { return thread_id_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam) {
    auto* calls = reinterpret_cast<WindowThreadCalls*>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WindowThreadCalls::kMessage && calls != nullptr) {
      calls->RunPending();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  void Loop() {
    WNDCLASSW type{};
    type.lpfnWndProc = Proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"RefloqCallsTest";
    RegisterClassW(&type);
    const HWND window =
        CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                        nullptr, type.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(&calls_));
    calls_.Attach(window);
    thread_id_ = GetCurrentThreadId();
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists
    ready_.Set();
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      DispatchMessageW(&message);
    }
    calls_.Detach();
    DestroyWindow(window);
  }

  WindowThreadCalls calls_;
  std::thread thread_;
  DWORD thread_id_ = 0;
  Event ready_;
};

TEST(WindowThreadCalls, RunOnTheWindowThreadFromManyThreads) {
  WindowThread window;
  std::atomic<int> on_window_thread{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const int answer = window.calls().Call<int>(
            [&] {
              if (GetCurrentThreadId() == window.thread_id())
                ++on_window_thread;
              return t * 100 + i;
            },
            -1);
        EXPECT_EQ(answer, t * 100 + i);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(on_window_thread.load(), 6 * 20);
}

TEST(WindowThreadCalls, ACallMadeOnTheWindowThreadRunsAtOnce) {
  WindowThread window;
  // The outer call runs on the window's thread; the inner one, made there,
  // must not wait for the window's own queue.
  const int answer = window.calls().Call<int>(
      [&] { return window.calls().Call<int>([] { return 7; }, -1) + 1; }, -1);
  EXPECT_EQ(answer, 8);
}

TEST(WindowThreadCalls, AWaitingCallGetsItsFallbackWhenTheWindowEnds) {
  WindowThread window;
  Event busy;
  Event release;
  std::atomic<bool> second_ran{false};
  // The first call keeps the window's thread busy, then the window ends.
  std::thread first([&] {
    window.calls().Call<int>(
        [&] {
          busy.Set();
          release.Wait();
          window.calls().Detach();
          return 1;
        },
        0);
  });
  ASSERT_TRUE(busy.Wait());
  int second_answer = 0;
  std::thread second([&] {
    second_answer = window.calls().Call<int>(
        [&] {
          second_ran = true;
          return 2;
        },
        -1);
  });
  Sleep(200);  // the second call waits in the queue
  release.Set();
  first.join();
  second.join();
  EXPECT_EQ(second_answer, -1);
  EXPECT_FALSE(second_ran.load());
  // After the end nothing waits: the fallback comes at once.
  EXPECT_EQ(window.calls().Call<int>([] { return 3; }, -2), -2);
}

}  // namespace
}  // namespace refloq::win32::testing
