/*
 * Runs each posted job on one thread started by the first Post, handing work over through FJob
 * under FMutex: Post and Wait block until FJob is empty again, and Run empties it after the job
 * and leaves any exception in FError for Wait to raise.
 */
#include "engine/index/sort_worker.h"

#include <utility>

namespace orvane {

TxbSortWorker::~TxbSortWorker() {
  if (!FThread.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(FMutex);
    // Waiting before setting FStop lets a running job finish, so Run only sees the stop with no
    // job pending and leaves its loop.
    FChanged.wait(lock, [this] { return !FJob; });
    FStop = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void TxbSortWorker::Post(std::function<void()> job) {
  Wait();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FJob = std::move(job);
  }
  if (!FThread.joinable())
    FThread = std::thread([this] { Run(); });
  else
    FChanged.notify_all();
}

void TxbSortWorker::Wait() {
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [this] { return !FJob; });
    std::swap(error, FError);
  }
  if (error) std::rethrow_exception(error);
}

void TxbSortWorker::Run() {
  std::unique_lock<std::mutex> lock(FMutex);
  while (true) {
    FChanged.wait(lock, [this] { return FStop || FJob; });
    // A wake-up with FStop set and no job ends the thread.
    if (!FJob) return;
    // The mutex is released while the job runs so Post and Wait can take it to look at FJob.
    lock.unlock();
    std::exception_ptr error;
    try {
      FJob();
    } catch (...) {
      // Kept for the building thread: Wait raises it there.
      error = std::current_exception();
    }
    lock.lock();
    FError = error;
    FJob = nullptr;
    FChanged.notify_all();
  }
}

}  // namespace orvane
