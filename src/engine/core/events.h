// Multicast events: a list of callbacks invoked in subscription order.
// Subscribers keep the token and unsubscribe on destroy, so a destroyed listener is never called.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace mud {

template <class... Args>
class Event {
public:
  using Token = int;
  Token Add(std::function<void(Args...)> callback) {
    listeners_.push_back({++lastToken_, std::move(callback)});
    return lastToken_;
  }
  void Remove(Token token) {
    for (auto& l : listeners_)
      if (l.token == token) l.callback = nullptr;
  }
  void Clear() { listeners_.clear(); }
  // Listeners added during the call are not invoked until the next one; removed ones are skipped.
  void Invoke(Args... args) {
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
      if (listeners_[i].callback) listeners_[i].callback(args...);
    }
    std::erase_if(listeners_, [](const Listener& l) { return !l.callback; });
  }
  size_t ListenerCount() const {
    size_t n = 0;
    for (auto& l : listeners_) n += l.callback ? 1 : 0;
    return n;
  }

private:
  struct Listener {
    Token token;
    std::function<void(Args...)> callback;
  };
  std::vector<Listener> listeners_;
  Token lastToken_ = 0;
};

}  // namespace mud
