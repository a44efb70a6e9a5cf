#include "engine/core/ThreadPool.h"

#include <algorithm>

namespace SV {

ThreadPool::ThreadPool(int threads) {
  const int extra = std::max(threads, 1) - 1;
  workers_.reserve(std::size_t(extra));
  for (int w = 1; w <= extra; ++w) workers_.emplace_back([this, w] { WorkerLoop(w); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int ThreadPool::Drain(int worker) {
  int ran = 0;
  for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
       i = next_.fetch_add(1, std::memory_order_relaxed)) {
    fn_(context_, i, worker);
    ++ran;
  }
  return ran;
}

void ThreadPool::RunErased(int count, TaskFn fn, void* context) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) fn(context, i, 0);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A worker that woke too late for the last run may still be looking at it.
    finished_.wait(lock, [&] { return busy_ == 0; });
    fn_ = fn;
    context_ = context;
    count_ = count;
    done_ = 0;
    next_.store(0, std::memory_order_relaxed);
    generation_ += 1;
  }
  // Only as many workers as there are tasks beside the caller's own.
  const int wanted = std::min(count - 1, int(workers_.size()));
  for (int i = 0; i < wanted; ++i) wake_.notify_one();
  const int ran = Drain(0);
  // The workers' writes are published by their unlock after their last task.
  std::unique_lock<std::mutex> lock(mutex_);
  done_ += ran;
  finished_.wait(lock, [&] { return done_ == count_ && busy_ == 0; });
}

void ThreadPool::WorkerLoop(int worker) {
  long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return closing_ || generation_ != seen; });
    if (closing_) return;
    seen = generation_;
    busy_ += 1;
    lock.unlock();
    const int ran = Drain(worker);
    lock.lock();
    done_ += ran;
    busy_ -= 1;
    if (done_ == count_ && busy_ == 0) finished_.notify_one();
  }
}

}  // namespace SV
