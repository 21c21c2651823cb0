#pragma once
// TxbSortWorker: one background thread that runs the jobs of an index build sort, one at a
// time, while the building thread goes on with its own part (reading records and evaluating
// keys, or writing pages).
//
// States: idle (no thread yet, or the thread waiting) -> busy (a job posted and not yet
// waited for) -> idle after Wait. The thread is started by the first Post and joined by the
// destructor. A job's exception is kept and raised again by the next Wait, so an error in the
// background reaches the building thread as an ordinary engine error. Jobs never run at the
// same time as each other; whatever a job touches must be left alone by the poster until Wait
// returns.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

class TxbSortWorker {
 public:
  TxbSortWorker() = default;
  // Waits for a running job (its error is dropped) and stops the thread.
  ~TxbSortWorker();
  TxbSortWorker(const TxbSortWorker&) = delete;
  TxbSortWorker& operator=(const TxbSortWorker&) = delete;

  // Waits for the previous job (raising its error), then starts job in the background.
  void Post(std::function<void()> job);
  // Returns when no job is running; raises the error of the last job if it failed.
  void Wait();
  bool Started() const { return FThread.joinable(); }

 private:
  void Run();

  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::function<void()> FJob;  // the posted job; empty when done
  std::exception_ptr FError;
  bool FStop = false;
};

}  // namespace orvane
