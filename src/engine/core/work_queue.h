// One worker thread that runs the jobs given to it in order, for slow work the frame must not wait for
// (writing a replay to the disk, re-running it to check it). The destructor finishes every job queued and
// joins the thread, so nothing queued is lost when the game quits. Jobs must not touch the engine's objects:
// they run beside the frame loop. Standard library only.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mud {

class WorkQueue {
public:
  WorkQueue();
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void Post(std::function<void()> job);
  // Waits until every job posted so far has run (tests, and the game before it quits).
  void Drain();

private:
  void Run();
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;  // a job is being run
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mud
