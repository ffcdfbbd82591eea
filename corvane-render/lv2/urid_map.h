// The URID map and unmap features corvane-render hands to LV2 plug-ins and
// to lilv: one number per URI, for as long as the map lives.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>

#include <lv2/urid/urid.h>

namespace render {

struct UridMap {
  std::unordered_map<std::string, LV2_URID> ids;
  // A deque keeps each string where it is, so unmap's answers stay valid.
  std::deque<std::string> uris;  // uris[id - 1]
  LV2_URID_Map map{};
  LV2_URID_Unmap unmap{};
};

// Points the features at the map; the map must not move afterwards.
void initUridMap(UridMap& urids);

// The URID of `uri`, made on first use; 0 for a null URI.
LV2_URID mapUri(UridMap& urids, const char* uri);

// The URI of `id`, or null for one never made.
const char* unmapUri(const UridMap& urids, LV2_URID id);

}  // namespace render
