#include "packages/ads/ad_client.h"

#include "engine/core/log.h"

namespace mud::ads {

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
  return code >= 0 && code <= static_cast<int>(AdPosition::Center) ? static_cast<AdPosition>(code) : AdPosition::Center;
}

void RecordingMediatedNetwork::SetConsentFlag(bool consent) {
  consent_ = consent;
  ++calls_;
  Log::Line(std::string("mediated network: consent ") + (consent ? "true" : "false"));
}

}  // namespace mud::ads
