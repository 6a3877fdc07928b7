/*
 * Destroys objects on a worker thread of its own. Push queues them under the mutex, Run frees each
 * one outside the lock, and the destructor sets stopping_ and then joins.
 */
#include "base/ReleaseThread.h"

namespace tw {

TReleaseThread::TReleaseThread() : thread_([this] { Run(); }) {}

TReleaseThread::~TReleaseThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TReleaseThread::Push(std::shared_ptr<void> value) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(value));
  }
  wake_.notify_one();
}

void TReleaseThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Returns only once the queue is empty, so anything pushed before destruction is still freed
    // before the join finishes.
    if (queue_.empty()) return;
    std::shared_ptr<void> value = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    value.reset();
    lock.lock();
  }
}

}  // namespace tw
