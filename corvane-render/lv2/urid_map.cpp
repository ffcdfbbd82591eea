/*
 * Gives each URI a number and finds the URI again from it. Both directions share the UridMap; the
 * callbacks fit them to LV2's C interface, with the map's own address as the handle.
 */
#include "corvane-render/lv2/urid_map.h"

namespace render {
namespace {

LV2_URID mapCallback(LV2_URID_Map_Handle handle, const char* uri) {
  return mapUri(*static_cast<UridMap*>(handle), uri);
}

const char* unmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID id) {
  return unmapUri(*static_cast<const UridMap*>(handle), id);
}

}  // namespace

void initUridMap(UridMap& urids) {
  urids.map = LV2_URID_Map{&urids, &mapCallback};
  urids.unmap = LV2_URID_Unmap{&urids, &unmapCallback};
}

LV2_URID mapUri(UridMap& urids, const char* uri) {
  if (uri == nullptr) return 0;
  const auto found = urids.ids.find(uri);
  if (found != urids.ids.end()) return found->second;
  urids.uris.emplace_back(uri);
  // Taken after the append, so numbering starts at 1 and 0 stays free for "none": the third URI
  // gets 3 and sits at uris[2].
  const auto id = static_cast<LV2_URID>(urids.uris.size());
  urids.ids.emplace(urids.uris.back(), id);
  return id;
}

const char* unmapUri(const UridMap& urids, LV2_URID id) {
  if (id == 0 || id > urids.uris.size()) return nullptr;
  return urids.uris[id - 1].c_str();
}

}  // namespace render
