/*
 * Formats amounts and rewards for the player, fills and reads ad requests, maps position codes,
 * and keeps the consent flag for an offline mediated network.
 */
#include "packages/ads/ad_client.h"

#include <charconv>

#include "engine/core/log.h"

namespace mud::ads {

std::string AmountText(double amount) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, amount);
  // to_chars writes no terminating zero, so the text is taken from the range up to end.
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string RewardText(const Reward& reward) {
  std::string type = reward.type;
  // The size test keeps a type that is just "s" whole.
  if (reward.amount == 1 && type.size() > 1 && type.back() == 's') type.pop_back();
  return AmountText(reward.amount) + " " + type;
}

AdRequest::Builder& AdRequest::Builder::AddExtra(std::string key, std::string value) {
  request_.extras_[std::move(key)] = std::move(value);
  return *this;
}

AdRequest::Builder& AdRequest::Builder::AddTestDevice(std::string deviceId) {
  request_.testDevices_.push_back(std::move(deviceId));
  return *this;
}

std::string AdRequest::Extra(std::string_view key) const {
  const auto it = extras_.find(std::string(key));
  return it == extras_.end() ? std::string() : it->second;
}

AdPosition AdPositionFromCode(int code) {
  // Center doubles as the upper bound, so it must stay the last enumerator: 5 gives BottomRight,
  // while -1 and 7 give Center.
  return code >= 0 && code <= static_cast<int>(AdPosition::Center) ? static_cast<AdPosition>(code) : AdPosition::Center;
}

void RecordingMediatedNetwork::SetConsentFlag(bool consent) {
  consent_ = consent;
  ++calls_;
  Log::Line(std::string("mediated network: consent ") + (consent ? "true" : "false"));
}

}  // namespace mud::ads
