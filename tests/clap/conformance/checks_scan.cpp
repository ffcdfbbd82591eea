// The library, its factory and descriptors, and what a plug-in shows before
// it is activated: extension tables and the port layouts.
#include <chrono>
#include <cstring>
#include <regex>
#include <set>

#include "clap/gui.h"
#include "clap/host_services.h"
#include "clap/params.h"
#include "clap/ports.h"
#include "clap/state.h"
#include "tests/clap/conformance/check.h"
#include "tests/clap/conformance/instance.h"

namespace conformance {

namespace {

// The lookup compares the id's text, so the descriptor found is the factory's own entry, whatever
// its index. Null entries and entries without an id are passed over here, since descriptorFields
// reports them. A miss records a failure and gives null, so callers only have to stop.
const clap::PluginDescriptor* descriptorOf(CheckContext& context) {
  const clap::PluginFactory* factory = context.factory;
  const uint32_t count = factory->getPluginCount(factory);
  for (uint32_t k = 0; k < count; ++k) {
    const clap::PluginDescriptor* descriptor = factory->getPluginDescriptor(factory, k);
    if (descriptor && descriptor->id && context.pluginId == descriptor->id) return descriptor;
  }
  context.fail(cat("the factory no longer lists \"", context.pluginId, "\""));
  return nullptr;
}

void entryVersion(CheckContext& context) {
  const clap::Version v = context.module.entry()->clapVersion;
  context.expect(clap::versionIsCompatible(v),
                 cat("clap_entry declares version ", v.major, ".", v.minor, ".", v.revision,
                     ", which no host accepts"));
}

// Since 1.2 an entry must take a second init and count: the factory stays
// usable until the last deinit.
void entryInitTwice(CheckContext& context) {
  // The module is taken as already inited, so the count goes from 1 to 2 and back to 1 with the
  // single deinit below. That leaves the first init in force for the checks that run later.
  const clap::PluginEntry* entry = context.module.entry();
  // A refused init is not counted, so this path returns without a deinit. A deinit here would take
  // away the init that the rest of the run relies on.
  if (!context.expect(entry->init(context.module.path().c_str()), "a second init returned false"))
    return;
  entry->deinit();
  // The factory is asked for again, not taken from the context, because the question is whether
  // the entry still hands it out. The count call then shows that the factory behind the pointer
  // still works.
  const auto* factory =
      static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  if (!context.expect(factory != nullptr, "after init, init, deinit the factory is gone")) return;
  context.expect(factory->getPluginCount(factory) > 0,
                 "after init, init, deinit the factory lists no plug-in");
}

void factoryUnknownIds(CheckContext& context) {
  const clap::PluginEntry* entry = context.module.entry();
  // Two of these ids are the real one with a letter added and with a letter missing. They catch an
  // entry that compares only a prefix or a fixed length where it must compare the whole string.
  for (const char* id : {"clap.unknown-factory", "clap.plugin-factoryX", "clap.plugin-factor", "",
                         "clap.preset-discovery-factory/2-nonexistent"}) {
    context.expect(entry->getFactory(id) == nullptr,
                   cat("get_factory(\"", id, "\") returned a factory"));
  }
}

bool hasText(const char* text) { return text && text[0] != '\0'; }

void checkFeatures(CheckContext& context, const clap::PluginDescriptor& descriptor) {
  // The loop below reads the list until its null pointer, so a null list has to stop here.
  if (!context.expect(descriptor.features != nullptr, "the descriptor has no feature list")) return;
  static const std::set<std::string> mainCategories = {
      clap::kFeatureInstrument, clap::kFeatureAudioEffect, clap::kFeatureNoteEffect,
      clap::kFeatureNoteDetector, clap::kFeatureAnalyzer};
  std::set<std::string> seen;
  int main = 0;
  // The list carries no length and ends at a null pointer. The bound on k keeps the walk from
  // running on through memory when that pointer was forgotten.
  for (int k = 0; descriptor.features[k]; ++k) {
    if (k > 1000) {
      context.fail("the feature list has no null pointer in its first 1000 entries");
      return;
    }
    const std::string feature = descriptor.features[k];
    context.expect(!feature.empty(), cat("feature ", k, " is empty"));
    // insert gives false in second when the text is already in the set, which makes it the
    // duplicate test as well as the record.
    context.expect(seen.insert(feature).second, cat("feature \"", feature, "\" appears twice"));
    // Repeats count too: a list that names kFeatureInstrument twice reaches main == 2 and fails
    // both as a duplicate and as having two main categories.
    if (mainCategories.count(feature)) ++main;
  }
  context.expect(main == 1, cat("the features carry ", main, " main categories, not one"));
}

void descriptorFields(CheckContext& context) {
  const clap::PluginFactory* factory = context.factory;
  const uint32_t count = factory->getPluginCount(factory);
  if (!context.expect(count > 0, "the factory lists no plug-in")) return;
  // Valid indexes run from 0 to count - 1, so with 3 plug-ins index 3 is the first that must give
  // null.
  context.expect(factory->getPluginDescriptor(factory, count) == nullptr,
                 "get_plugin_descriptor past the last index gave a descriptor");
  // A bounds test written as index + 1 <= count passes the check above but not this one:
  // UINT32_MAX + 1 wraps to 0, and the index would be taken as valid.
  context.expect(factory->getPluginDescriptor(factory, UINT32_MAX) == nullptr,
                 "get_plugin_descriptor(UINT32_MAX) gave a descriptor");
  std::set<std::string> ids;
  static const std::regex versionForm(R"(\d+(\.\d+(\.\d+)?)?( (Alpha|Beta) \d+)?)");
  for (uint32_t k = 0; k < count; ++k) {
    const clap::PluginDescriptor* descriptor = factory->getPluginDescriptor(factory, k);
    if (!context.expect(descriptor != nullptr, cat("descriptor ", k, " is null"))) continue;
    context.expect(
        clap::versionIsCompatible(descriptor->clapVersion),
        cat("descriptor ", k, " declares interface version ", descriptor->clapVersion.major));
    // Every message further down quotes the id, so a descriptor without one is left here and the
    // loop goes on with the next.
    if (!context.expect(hasText(descriptor->id), cat("descriptor ", k, " has no id"))) continue;
    context.expect(ids.insert(descriptor->id).second,
                   cat("the id \"", descriptor->id, "\" is listed twice"));
    context.expect(hasText(descriptor->name), cat("\"", descriptor->id, "\" has no name"));
    // A null in one of these fields is only a warning, one for each null field, and an empty
    // string is accepted. The id and name above are held to more: they must be present and not
    // empty.
    for (const char* optional :
         {descriptor->vendor, descriptor->url, descriptor->manualUrl, descriptor->supportUrl,
          descriptor->version, descriptor->description})
      if (!optional) context.warn(cat("\"", descriptor->id, "\" leaves an optional text null"));
    if (hasText(descriptor->version) && !std::regex_match(descriptor->version, versionForm))
      context.warn(cat("version \"", descriptor->version, "\" is not in a form hosts compare"));
    checkFeatures(context, *descriptor);
  }
}

// Hosts scan many libraries: init and the descriptors should take well under
// 100 ms (a warning, as in the common validator).
void scanTime(CheckContext& context) {
  const clap::PluginEntry* entry = context.module.entry();
  // The entry is already at hand when the clock starts, so loading the library is not part of the
  // measured time. steady_clock is used because a change of the system time cannot distort it.
  const auto begin = std::chrono::steady_clock::now();
  entry->init(context.module.path().c_str());
  const auto* factory =
      static_cast<const clap::PluginFactory*>(entry->getFactory(clap::kPluginFactoryId));
  // The descriptors are fetched only for the time it takes and their contents are ignored here.
  // The count is asked for on each round, so that cost is included as well.
  if (factory)
    for (uint32_t k = 0; k < factory->getPluginCount(factory); ++k)
      factory->getPluginDescriptor(factory, k);
  entry->deinit();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  if (ms > 100.0) context.warn(cat("init and the descriptors took ", ms, " ms"));
}

void createInvalidIds(CheckContext& context) {
  const clap::PluginFactory* factory = context.factory;
  TestHost host(context);
  const std::string id = context.pluginId;
  // The near misses are built from the real id: "a.b" gives "a.bx", "a.b " and "a.". A factory
  // that compares prefixes or trims spaces would accept one of them.
  const std::string wrongIds[] = {id + "x", id + " ", id.substr(0, id.size() - 1), "",
                                  "com.nobody.nothing"};
  for (const std::string& wrong : wrongIds) {
    // The flag is up only while create_plugin runs. It must be down again before init is called
    // below, so that the host can tell calls made during creation from later ones.
    host.inCreate = true;
    const clap::Plugin* plugin = factory->createPlugin(factory, host.record(), wrong.c_str());
    host.inCreate = false;
    if (plugin) {
      context.fail(cat("create_plugin(\"", wrong, "\") made a plug-in"));
      // Hosts always init what they created; destroy follows either answer.
      plugin->init(plugin);
      plugin->destroy(plugin);
    }
  }
}

bool sameText(const char* a, const char* b) {
  // Two nulls count as the same text, but a null and an empty string differ. The test also keeps
  // null away from strcmp, which must not be given one.
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

void descriptorConsistency(CheckContext& context) {
  const clap::PluginDescriptor* listed = descriptorOf(context);
  Instance instance(context);
  // Both sides are needed for a comparison. If the id is not listed, descriptorOf has already
  // recorded the failure, so nothing is added here.
  if (!listed || !instance.ready()) return;
  const clap::PluginDescriptor* own = instance.plugin()->desc;
  if (!context.expect(own != nullptr, "plugin->desc is null")) return;
  const std::pair<const char*, std::pair<const char*, const char*>> fields[] = {
      {"id", {own->id, listed->id}},
      {"name", {own->name, listed->name}},
      {"vendor", {own->vendor, listed->vendor}},
      {"url", {own->url, listed->url}},
      {"manual_url", {own->manualUrl, listed->manualUrl}},
      {"support_url", {own->supportUrl, listed->supportUrl}},
      {"version", {own->version, listed->version}},
      {"description", {own->description, listed->description}}};
  // The texts are compared by content, so the plug-in may point to a descriptor of its own as long
  // as it says the same.
  for (const auto& [field, texts] : fields)
    context.expect(sameText(texts.first, texts.second),
                   cat("plugin->desc has another ", field, " than the factory's descriptor"));
  // Both lists are walked in step, order included. When both end at the same k, sameText sees two
  // nulls and passes, and the !a test ends the loop. When one is shorter, a null meets a text,
  // which fails and ends it before either list is read past its end.
  for (int k = 0; own->features && listed->features; ++k) {
    const char* a = own->features[k];
    const char* b = listed->features[k];
    if (!context.expect(sameText(a, b), cat("feature ", k, " differs between the descriptors")) ||
        !a)
      break;
  }
}

// Every slot of a table a plug-in hands out must be callable.
void expectSlots(CheckContext& context, const void* table, size_t bytes, const char* id) {
  // The table is read as a plain array of pointers, so this holds only for structs made of
  // function pointers alone. On a 64-bit platform a table of 32 bytes gives 4 slots. A struct with
  // any other kind of member must not be passed here.
  const auto* slots = static_cast<void* const*>(table);
  for (size_t k = 0; k < bytes / sizeof(void*); ++k)
    context.expect(slots[k] != nullptr, cat("slot ", k, " of the ", id, " table is null"));
}

void extensionTables(CheckContext& context) {
  Instance instance(context);
  if (!instance.ready()) return;
  const clap::Plugin* plugin = instance.plugin();
  // The size is paired with the id because getExtension gives an untyped pointer. A wrong pairing
  // would read past the table or leave slots unchecked, so a new extension needs its own struct
  // here.
  const std::pair<const char*, size_t> known[] = {
      {clap::kExtAudioPorts, sizeof(clap::PluginAudioPorts)},
      {clap::kExtNotePorts, sizeof(clap::PluginNotePorts)},
      {clap::kExtParams, sizeof(clap::PluginParams)},
      {clap::kExtState, sizeof(clap::PluginState)},
      {clap::kExtGui, sizeof(clap::PluginGui)},
      {clap::kExtTimerSupport, sizeof(clap::PluginTimerSupport)},
      {clap::kExtPosixFdSupport, sizeof(clap::PluginPosixFdSupport)},
      {clap::kExtLatency, sizeof(clap::PluginLatency)},
      {clap::kExtRender, sizeof(clap::PluginRender)},
      {clap::kExtTail, sizeof(clap::PluginTail)},
      {clap::kExtVoiceInfo, sizeof(clap::PluginVoiceInfo)},
      {clap::kExtPresetLoad, sizeof(clap::PluginPresetLoad)}};
  // A null answer means that the plug-in does not offer the extension, which is allowed, so only
  // tables that exist are examined.
  for (const auto& [id, bytes] : known)
    if (const void* table = plugin->getExtension(plugin, id))
      expectSlots(context, table, bytes, id);
  for (const char* unknown : {"clap.no-such-extension", "clap.params.draft/0", "", "clap.param"})
    context.expect(plugin->getExtension(plugin, unknown) == nullptr,
                   cat("get_extension(\"", unknown, "\") gave a table"));
  if (const auto* latency = instance.extension<clap::PluginLatency>(clap::kExtLatency)) {
    // The latency is read only after a successful start. The shift binds tighter than the
    // comparison, so the limit is 16777216 samples, far above any real latency; it catches
    // negative or uninitialised values turned unsigned.
    if (instance.start()) context.expect(latency->get(plugin) < 1u << 24, "absurd latency");
  }
}

bool isInstrument(CheckContext& context) {
  const clap::PluginDescriptor* descriptor = descriptorOf(context);
  // A missing descriptor or feature list counts as not an instrument, so the port checks then
  // leave out their instrument rules.
  if (!descriptor || !descriptor->features) return false;
  for (int k = 0; descriptor->features[k]; ++k)
    if (std::strcmp(descriptor->features[k], clap::kFeatureInstrument) == 0) return true;
  return false;
}

void audioPortsLayout(CheckContext& context) {
  Instance instance(context);
  if (!instance.ready()) return;
  const auto* ports = instance.extension<clap::PluginAudioPorts>(clap::kExtAudioPorts);
  const bool instrument = isInstrument(context);
  // Only an instrument must have the extension; for any other plug-in its absence ends the check
  // without a failure.
  if (!ports) {
    context.expect(!instrument, "an instrument without the audio-ports extension has no output");
    return;
  }
  // Ids have to be unique within one direction only, so an input and an output may share one.
  // Index 0 holds the outputs and 1 the inputs.
  std::set<clap::Id> ids[2];
  for (int direction = 0; direction < 2; ++direction) {
    const bool isInput = direction == 1;
    const char* side = isInput ? "input" : "output";
    const uint32_t count = ports->count(instance.plugin(), isInput);
    clap::AudioPortInfo info{};
    // With 2 ports the valid indexes are 0 and 1, so get is asked for 2 and must refuse. With no
    // ports this asks for index 0.
    context.expect(!ports->get(instance.plugin(), count, isInput, &info),
                   cat("get of ", side, " port ", count, " (past the last) succeeded"));
    if (!isInput && instrument) context.expect(count > 0, "an instrument with no output port");
    for (uint32_t k = 0; k < count; ++k) {
      // The struct is cleared before each call, so a field the plug-in leaves unwritten reads as
      // zero and not as the previous port's value.
      info = {};
      if (!context.expect(ports->get(instance.plugin(), k, isInput, &info),
                          cat("get of ", side, " port ", k, " failed")))
        continue;
      context.expect(ids[direction].insert(info.id).second,
                     cat(side, " port id ", info.id, " is used twice"));
      // The search stays inside the fixed array, so it is sound even when no terminator exists.
      // The messages name the port by its index, because printing an unterminated name would read
      // past the array.
      context.expect(std::memchr(info.name, 0, sizeof info.name) != nullptr,
                     cat(side, " port ", k, ": the name is not terminated"));
      context.expect(info.channelCount > 0, cat(side, " port ", k, " has no channel"));
      // Since only index 0 may carry the flag, this also rules out two main ports on one side. No
      // port is obliged to be main.
      if ((info.flags & clap::kAudioPortIsMain) != 0)
        context.expect(k == 0, cat(side, " port ", k, " is main but not the first"));
      // The port type may be null, and strcmp must not see that. Types other than stereo and mono
      // get no channel rule beyond having at least one.
      if (info.portType && std::strcmp(info.portType, clap::kPortStereo) == 0)
        context.expect(info.channelCount == 2,
                       cat(side, " port ", k, " is stereo with ", info.channelCount, " channels"));
      if (info.portType && std::strcmp(info.portType, clap::kPortMono) == 0)
        context.expect(info.channelCount == 1,
                       cat(side, " port ", k, " is mono with ", info.channelCount, " channels"));
    }
  }
}

void notePortsLayout(CheckContext& context) {
  Instance instance(context);
  if (!instance.ready()) return;
  const auto* ports = instance.extension<clap::PluginNotePorts>(clap::kExtNotePorts);
  if (!ports) {
    context.expect(!isInstrument(context), "an instrument without note ports receives no notes");
    return;
  }
  // The true asks for input ports; note outputs are not examined in this check.
  const uint32_t count = ports->count(instance.plugin(), true);
  if (isInstrument(context)) context.expect(count > 0, "an instrument with no note input port");
  std::set<clap::Id> ids;
  for (uint32_t k = 0; k < count; ++k) {
    clap::NotePortInfo info{};
    if (!context.expect(ports->get(instance.plugin(), k, true, &info),
                        cat("get of note port ", k, " failed")))
      continue;
    context.expect(ids.insert(info.id).second, cat("note port id ", info.id, " is used twice"));
    const uint32_t preferred = info.preferredDialect;
    // A power of two has a single bit set, and n & (n - 1) clears the lowest one: 4 & 3 is 0 and
    // passes, 6 & 5 is 4 and fails. Zero would slip through that test, hence the separate
    // comparison.
    context.expect(preferred != 0 && (preferred & (preferred - 1)) == 0,
                   cat("note port ", k, " prefers ", preferred, ", not exactly one dialect"));
    // The preferred bit must be among the supported ones: preferring 4 while supporting 3 gives 3
    // & 4 = 0, which is not 4.
    context.expect((info.supportedDialects & preferred) == preferred,
                   cat("note port ", k, " prefers a dialect it does not support"));
    context.expect(std::memchr(info.name, 0, sizeof info.name) != nullptr,
                   cat("note port ", k, ": the name is not terminated"));
  }
  clap::NotePortInfo info{};
  context.expect(!ports->get(instance.plugin(), count, true, &info),
                 "get of the note port past the last succeeded");
}

}  // namespace

// The checks are private to this unit, so a row in this table is the only way one gets run. Each
// row gives the check's id, what it verifies and its function, and the rows are appended after the
// checks already in the list.
void addScanChecks(std::vector<Check>& checks) {
  checks.insert(
      checks.end(),
      {
          {"entry-version", "clap_entry declares a version hosts accept", entryVersion},
          {"entry-init-twice", "a second init counts; the factory lives until the last deinit",
           entryInitTwice},
          {"factory-unknown-ids", "get_factory gives null for every id but the plug-in factory",
           factoryUnknownIds},
          {"descriptor-fields", "ids, names, features (one main category, no duplicates)",
           descriptorFields},
          {"scan-time", "init and the descriptors take under 100 ms (warning)", scanTime},
          {"create-invalid-ids", "create_plugin refuses ids that are not exactly a descriptor's",
           createInvalidIds},
          {"descriptor-consistency", "plugin->desc says what the factory's descriptor says",
           descriptorConsistency},
          {"extension-tables", "known tables have every slot, unknown ids give null",
           extensionTables},
          {"audio-ports-layout", "port counts, ids, names, main flag, channel counts",
           audioPortsLayout},
          {"note-ports-layout", "note ports with one preferred, supported dialect",
           notePortsLayout},
      });
}

}  // namespace conformance
