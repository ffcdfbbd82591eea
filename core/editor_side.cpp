// The editor's way into the instrument, and the editor's state the
// instrument writes for it: the parameter cache, the controls' marks and the
// full repaints owed. Any thread writes them under editorLocked; the audio
// thread only tries it, and what it could not write it owes to the next
// holder, who pays it first (the notes of the user's edits for the host are
// the adapter's, noteToHost).
#include <chrono>
#include <limits>
#include <thread>

#include "core/instrument.h"
#include "editor/editor_hooks.h"
#include "editor/gui_controls.h"
#include "engine/parameter_table.h"

namespace corvane {

namespace {

constexpr uint32_t bitOf(int32_t index) { return 1u << static_cast<uint32_t>(index); }

}  // namespace

bool Instrument::ready() const { return pluginReady.load(std::memory_order_acquire) != 0; }

void Instrument::beginRead() { lockEditor(); }

void Instrument::endRead() { unlockEditor(); }

float Instrument::readValue(int32_t index, char* text) {
  HostView seen;
  readView(seen);
  const float setting = settingIn(seen, index);
  if (text != nullptr) {
    text[0] = 0;
    if (isParameterIndex(index)) formatSetting(setting, text);
  }
  return valueFromSetting(index, setting);
}

void Instrument::sendValue(int32_t index, float value, bool remember) {
  if (index < 0 || index >= core.numParams || core.paramCache == nullptr) return;
  ChangeRequest request = requestOf(ChangeKind::editorValue, index, value);
  request.remember = remember;
  change(request);
}

void Instrument::repaint() { requestEditorRepaint(editorState); }

// Other threads wait for the audio thread's few stores, or for the editor's
// read; the lock is a flag, so that letting go never calls the system.
void Instrument::lockEditor() {
  while (editorLocked.exchange(true, std::memory_order_acquire))
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  payOwedEditorWork();
}

bool Instrument::tryLockEditor() {
  if (editorLocked.exchange(true, std::memory_order_acquire)) return false;
  payOwedEditorWork();
  return true;
}

// What the audio thread owed while the lock was held is paid by the one who
// held it, so that nothing waits for the next holder.
void Instrument::unlockEditor() {
  editorLocked.store(false, std::memory_order_release);
  const bool owed = owedStores.load(std::memory_order_acquire) != 0 ||
                    owedRefresh.load(std::memory_order_acquire) ||
                    owedRepaints.load(std::memory_order_acquire) != 0;
  if (owed && !onAudioThread() && tryLockEditor())
    editorLocked.store(false, std::memory_order_release);
}

void Instrument::payOwedEditorWork() {
  const uint32_t stores = owedStores.exchange(0, std::memory_order_acq_rel);
  const uint32_t marking = owedMarking.exchange(0, std::memory_order_acq_rel);
  for (int32_t index = 0; index < kNumParameters && core.paramCache != nullptr; ++index) {
    if ((stores & bitOf(index)) == 0) continue;
    const float value = owedValues[index].load(std::memory_order_relaxed);
    if ((marking & bitOf(index)) != 0 && value == core.paramCache[index]) continue;
    core.paramCache[index] = value;
    if ((marking & bitOf(index)) != 0) markParameterControls(editorState, index);
  }
  if (owedRefresh.exchange(false, std::memory_order_acq_rel)) refreshParamCacheLocked();
  const bool reset = owedRepaintReset.exchange(false, std::memory_order_acq_rel);
  const int32_t adds = owedRepaints.exchange(0, std::memory_order_acq_rel);
  if (reset) repaintLocked(RepaintRule::setToOne);
  for (int32_t k = 0; k < adds; ++k) repaintLocked(RepaintRule::addOne);
}

// A read-back's store: paramCache[index] takes the value read.
void Instrument::storeParamCache(int32_t index, float value) {
  if (core.paramCache == nullptr || index < 0 || index >= kNumParameters) return;
  const bool audio = onAudioThread();
  if (audio && !tryLockEditor()) {
    owedValues[index].store(value, std::memory_order_relaxed);
    owedMarking.fetch_and(~bitOf(index), std::memory_order_acq_rel);
    owedStores.fetch_or(bitOf(index), std::memory_order_release);
    return;
  }
  if (!audio) lockEditor();
  core.paramCache[index] = value;
  unlockEditor();
}

// The host's setParameter: a value other than the cached one becomes it, and
// the controls that show it are marked for the next repaint.
void Instrument::editorAfterParameter(int32_t index, float value) {
  if (core.paramCache == nullptr || index < 0 || index >= kNumParameters) return;
  const bool audio = onAudioThread();
  if (audio && !tryLockEditor()) {
    owedValues[index].store(value, std::memory_order_relaxed);
    owedMarking.fetch_or(bitOf(index), std::memory_order_acq_rel);
    owedStores.fetch_or(bitOf(index), std::memory_order_release);
    return;
  }
  if (!audio) lockEditor();
  if (value != core.paramCache[index]) {
    core.paramCache[index] = value;
    markParameterControls(editorState, index);
  }
  unlockEditor();
}

// After a program or chunk changed: every parameter read again, and the open
// editor repainted whole.
void Instrument::editorAfterRefresh(RepaintRule rule) {
  const bool audio = onAudioThread();
  if (audio && !tryLockEditor()) {
    owedRefresh.store(true, std::memory_order_release);
    if (rule == RepaintRule::setToOne) {
      owedRepaints.store(0, std::memory_order_relaxed);
      owedRepaintReset.store(true, std::memory_order_release);
    } else if (rule == RepaintRule::addOne) {
      owedRepaints.fetch_add(1, std::memory_order_acq_rel);
    }
    return;
  }
  if (!audio) lockEditor();
  refreshParamCacheLocked();
  repaintLocked(rule);
  unlockEditor();
}

void Instrument::refreshParamCache() { editorAfterRefresh(RepaintRule::none); }

void Instrument::refreshParamCacheLocked() {
  if (core.paramCache == nullptr) return;
  HostView seen;
  readView(seen);
  for (int32_t i = 0; i < core.numParams && i < kNumParameters; ++i)
    core.paramCache[i] = valueFromSetting(i, settingIn(seen, i));
}

void Instrument::repaintLocked(RepaintRule rule) {
  if (rule == RepaintRule::none || editorState.editorWindow == nullptr) return;
  if (rule == RepaintRule::setToOne)
    editorState.fullRepaintCount = 1;
  else if (editorState.fullRepaintCount < std::numeric_limits<int32_t>::max())
    ++editorState.fullRepaintCount;
  requestEditorRepaint(editorState);
}

}  // namespace corvane
