// Frees what it is given on a thread of its own: a million rows or nodes
// freed at once would hold up the thread that drops them (the window's).
// Owns that thread and everything given until it is freed; Release may be
// called from any thread, the destructor frees the rest and joins.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace tw {

class TReleaseThread {
 public:
  TReleaseThread();
  ~TReleaseThread();
  TReleaseThread(const TReleaseThread&) = delete;
  TReleaseThread& operator=(const TReleaseThread&) = delete;

  // Takes `value` over and frees it soon on the release thread.
  template <class T>
  void Release(T&& value) {
    Push(std::make_shared<std::remove_cvref_t<T>>(std::forward<T>(value)));
  }

 private:
  void Push(std::shared_ptr<void> value);
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<void>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tw
