// The CLAP binary interface, part one: the version triple, the library's
// entry record, the plug-in factory and the descriptor. Written from the
// interface's published facts; hosts read these records by offset, so every
// offset is pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

using Id = uint32_t;
constexpr Id kInvalidId = 0xFFFFFFFFu;

// Fixed-size text fields of the interface, terminating zero included.
constexpr size_t kNameSize = 256;
constexpr size_t kPathSize = 1024;

struct Version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
static_assert(sizeof(Version) == 12 && alignof(Version) == 4);

// The interface revision our declarations follow.
constexpr Version kVersion{1, 2, 0};

// 0.x.y were pre-release interfaces; any 1.x or later is understood, newer
// minors only add extensions a side may skip.
constexpr bool versionIsCompatible(const Version& v) { return v.major >= 1; }

// The record behind the exported data symbol clap_entry.
struct PluginEntry {
  Version clapVersion;
  bool (*init)(const char* pluginPath);
  void (*deinit)();
  const void* (*getFactory)(const char* factoryId);
};
static_assert(sizeof(PluginEntry) == 40);
static_assert(offsetof(PluginEntry, init) == 16);
static_assert(offsetof(PluginEntry, deinit) == 24);
static_assert(offsetof(PluginEntry, getFactory) == 32);

constexpr const char* kEntrySymbol = "clap_entry";
constexpr const char* kPluginFactoryId = "clap.plugin-factory";

struct PluginDescriptor {
  Version clapVersion;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manualUrl;
  const char* supportUrl;
  const char* version;
  const char* description;
  const char* const* features;  // ends with a null pointer
};
static_assert(sizeof(PluginDescriptor) == 88);
static_assert(offsetof(PluginDescriptor, id) == 16);
static_assert(offsetof(PluginDescriptor, name) == 24);
static_assert(offsetof(PluginDescriptor, vendor) == 32);
static_assert(offsetof(PluginDescriptor, url) == 40);
static_assert(offsetof(PluginDescriptor, manualUrl) == 48);
static_assert(offsetof(PluginDescriptor, supportUrl) == 56);
static_assert(offsetof(PluginDescriptor, version) == 64);
static_assert(offsetof(PluginDescriptor, description) == 72);
static_assert(offsetof(PluginDescriptor, features) == 80);

// Main categories: a descriptor carries exactly one of them.
constexpr const char* kFeatureInstrument = "instrument";
constexpr const char* kFeatureAudioEffect = "audio-effect";
constexpr const char* kFeatureNoteEffect = "note-effect";
constexpr const char* kFeatureNoteDetector = "note-detector";
constexpr const char* kFeatureAnalyzer = "analyzer";
constexpr const char* kFeatureSynthesizer = "synthesizer";
constexpr const char* kFeatureStereo = "stereo";

struct Plugin;
struct Host;

struct PluginFactory {
  uint32_t (*getPluginCount)(const PluginFactory* factory);
  const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory* factory, uint32_t index);
  const Plugin* (*createPlugin)(const PluginFactory* factory, const Host* host,
                                const char* pluginId);
};
static_assert(sizeof(PluginFactory) == 24);
static_assert(offsetof(PluginFactory, getPluginDescriptor) == 8);
static_assert(offsetof(PluginFactory, createPlugin) == 16);

}  // namespace clap
