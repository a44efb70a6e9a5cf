#pragma once
// A small pool of threads for the world's island solves. The threads are made
// once and wait on a condition variable between runs; a run hands out task
// indices from one counter, the calling thread taking its share, and returns
// when every task has finished. A run allocates nothing.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace SV {

class ThreadPool {
 public:
  // threads: the threads a run uses, the caller's included (at least 1).
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int Size() const { return int(workers_.size()) + 1; }

  // Calls task(i, worker) once for each i in [0, count), in any order and on
  // any of the pool's threads; worker is that thread's number in [0, Size()),
  // 0 being the caller. One run at a time; a task must not start a run of
  // its own.
  template <class F>
  void Run(int count, F& task) {
    RunErased(count, [](void* f, int i, int worker) { (*static_cast<F*>(f))(i, worker); }, &task);
  }

 private:
  using TaskFn = void (*)(void* context, int index, int worker);
  void RunErased(int count, TaskFn fn, void* context);
  void WorkerLoop(int worker);
  // Takes task indices until none are left; returns how many this thread ran.
  int Drain(int worker);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;      // a run started, or the pool is closing
  std::condition_variable finished_;  // the last task of a run finished
  // Guarded by mutex_. A run's task, context and count are set before its
  // generation starts and stay until every thread that joined it has left,
  // so the threads read them without the lock in between.
  long generation_ = 0;  // runs started so far; a worker joins each run once
  bool closing_ = false;
  TaskFn fn_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  int done_ = 0;  // tasks finished in this run
  int busy_ = 0;  // workers that joined this run and have not left it
  std::atomic<int> next_{0};  // next task index to hand out
};

}  // namespace SV
