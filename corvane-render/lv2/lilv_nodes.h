// Owning handles for the nodes lilv hands out, and the few readings of them
// the LV2 backend makes.
#pragma once

#include <lilv/lilv.h>

#include <memory>
#include <string>

namespace render {

struct NodeFree {
  void operator()(LilvNode* node) const { lilv_node_free(node); }
};
struct NodesFree {
  void operator()(LilvNodes* nodes) const { lilv_nodes_free(nodes); }
};
using Node = std::unique_ptr<LilvNode, NodeFree>;
using Nodes = std::unique_ptr<LilvNodes, NodesFree>;

inline Node uriNode(LilvWorld* world, const char* uri) { return Node(lilv_new_uri(world, uri)); }

// A node's text (a URI or a literal); empty for none.
inline std::string nodeText(const LilvNode* node) {
  const char* text = node != nullptr ? lilv_node_as_string(node) : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace render
