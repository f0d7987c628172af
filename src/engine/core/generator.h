// A minimal pull generator coroutine. Scene builders yield their progress (0..1) between chunks of
// work, which is what makes asynchronous loading report honest progress.
#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace mud {

template <class T>
class Generator {
public:
  struct promise_type {
    T current{};
    std::exception_ptr error;
    Generator get_return_object() { return Generator(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(T value) {
      current = std::move(value);
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Generator() = default;
  Generator(Generator&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  Generator& operator=(Generator&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
  }
  ~Generator() {
    if (handle_) handle_.destroy();
  }

  // Runs to the next yield; false once finished. Rethrows an error from the body.
  bool Next() {
    if (!handle_ || handle_.done()) return false;
    handle_.resume();
    if (handle_.promise().error) std::rethrow_exception(std::exchange(handle_.promise().error, nullptr));
    return !handle_.done();
  }
  const T& Current() const { return handle_.promise().current; }
  bool Done() const { return !handle_ || handle_.done(); }

private:
  explicit Generator(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

}  // namespace mud
