// The update handshake between the audio thread and everything that changes
// engine state from outside it.
//
// Two flags, each side raising its own and then checking the other's with
// sequentially consistent atomics (Dekker's pattern): whatever the
// interleaving, at least one side sees the other, so an engine call on the audio
// thread never overlaps a change. Holds are also serialised among themselves,
// by an atomic flag rather than a mutex: setParameter may arrive on the audio
// thread between blocks, and the audio thread must never block on a lock; it
// only ever yields while another party finishes a short change.
//
// A change runs in two steps. Under a ChangeScope, which keeps other changes
// out but not the audio thread, it builds what it needs (tables, filter
// designs) from state that only changes write. Then a PublishScope holds the
// engine for the moment it takes to store and swap that in; the audio thread
// waits for it, as for a read, and skips nothing. Only a change that rebuilds
// in place (the sample-rate set-up, which hosts send while not processing)
// holds the engine with an EditScope, during which the audio thread skips.
#pragma once

#include <atomic>

#include "core/platform.h"

namespace corvane {

class UpdateGate {
 public:
  // Audio thread: true while an edit is under way (a stretch that starts now
  // is skipped).
  bool editPending() const { return editPending_.load(std::memory_order_seq_cst); }

  // Audio thread, around every engine call. Waits, yielding, while a change is
  // under way; on return the engine is the audio thread's until leaveRender.
  void enterRender() {
    renderWaiting_.store(true, std::memory_order_seq_cst);
    for (;;) {
      waitWhile([this] { return othersPending(); });
      renderBusy_.store(true, std::memory_order_seq_cst);
      if (!othersPending()) break;
      // A writer raised its flag between our check and our raise: let it in.
      renderBusy_.store(false, std::memory_order_seq_cst);
    }
    renderWaiting_.store(false, std::memory_order_seq_cst);
  }
  void leaveRender() { renderBusy_.store(false, std::memory_order_release); }

  // Any other thread: takes the engine for an edit made in place, waiting for
  // other holds and for the render in progress to finish.
  void beginEdit() {
    takeWriterTurn();
    // As for holds, a render already waiting goes first: edits back to back
    // would otherwise keep an event from reaching the engine for as long as
    // they come.
    waitWhile([this] { return renderWaiting_.load(std::memory_order_seq_cst); });
    editPending_.store(true, std::memory_order_seq_cst);
    waitWhile([this] { return renderBusy_.load(std::memory_order_seq_cst); });
  }
  void endEdit() {
    editPending_.store(false, std::memory_order_seq_cst);
    writerBusy_.store(false, std::memory_order_release);
  }

  // Any other thread: holds the engine still for a moment, to read state that
  // the audio thread and the changes write (program fields, filter settings,
  // the read-back cache) or to publish a change built beforehand. Unlike an
  // edit, a hold does not make the audio thread skip a stretch: it only waits
  // for the few microseconds the hold takes.
  void beginHold() {
    takeWriterTurn();
    for (;;) {
      // The flag goes up only once the render is out, and comes down again if
      // the render got in meanwhile: a thread that yields may lose its
      // processor for a whole time slice, and the audio thread must never wait
      // for one that is only waiting. Holds come back to back (a host polling
      // every parameter, a paint): a render already waiting goes first, so it
      // waits for one hold at most.
      waitWhile([this] {
        return renderWaiting_.load(std::memory_order_seq_cst) ||
               renderBusy_.load(std::memory_order_seq_cst);
      });
      holdPending_.store(true, std::memory_order_seq_cst);
      if (!renderBusy_.load(std::memory_order_seq_cst)) break;
      holdPending_.store(false, std::memory_order_seq_cst);
    }
  }
  void endHold() {
    holdPending_.store(false, std::memory_order_seq_cst);
    writerBusy_.store(false, std::memory_order_release);
  }

  // Any other thread (and the audio thread between blocks): keeps every other
  // change out while this one builds and publishes. The audio thread renders
  // on meanwhile.
  void beginChange() {
    waitWhile([this] { return changeBusy_.exchange(true, std::memory_order_acquire); });
  }
  void endChange() { changeBusy_.store(false, std::memory_order_release); }

  bool renderBusy() const { return renderBusy_.load(std::memory_order_seq_cst); }
  // The audio thread is inside enterRender, waiting for its turn (for tests
  // that must know a render is queued before they let it in).
  bool renderWaiting() const { return renderWaiting_.load(std::memory_order_seq_cst); }

 private:
  // Every wait of the handshake. Holds, changes and renders last
  // microseconds, so a waiter yields at first; past that the party it waits
  // for has most likely lost its processor, often to the waiter itself (hosts
  // run the audio thread at a higher priority, and setParameter may come on
  // it), and only stepping aside lets that party finish.
  template <typename Busy>
  static void waitWhile(Busy busy) {
    constexpr int kYieldsBeforeSteppingAside = 64;
    for (int waits = 0; busy(); ++waits) {
      if (waits < kYieldsBeforeSteppingAside) {
        yieldProcessor();
      } else {
        letOthersRun();
      }
    }
  }
  // Edits and holds one at a time.
  void takeWriterTurn() {
    waitWhile([this] { return writerBusy_.exchange(true, std::memory_order_acquire); });
  }

  bool othersPending() const {
    return editPending_.load(std::memory_order_seq_cst) ||
           holdPending_.load(std::memory_order_seq_cst);
  }

  std::atomic<bool> editPending_{false};
  std::atomic<bool> holdPending_{false};
  std::atomic<bool> renderBusy_{false};
  std::atomic<bool> renderWaiting_{false};  // the audio thread is in enterRender
  std::atomic<bool> writerBusy_{false};     // an edit or a hold is under way or starting
  std::atomic<bool> changeBusy_{false};     // a change is building or publishing
};

// Holds one side of the handshake for as long as it lives.
template <void (UpdateGate::*kBegin)(), void (UpdateGate::*kEnd)()>
class GateScope {
 public:
  explicit GateScope(UpdateGate& gate) : gate_(gate) { (gate_.*kBegin)(); }
  ~GateScope() { (gate_.*kEnd)(); }
  GateScope(const GateScope&) = delete;
  GateScope& operator=(const GateScope&) = delete;

 private:
  UpdateGate& gate_;
};

// The audio thread inside one engine call.
using RenderScope = GateScope<&UpdateGate::enterRender, &UpdateGate::leaveRender>;
// The engine held for an edit made in place: the audio thread skips meanwhile.
using EditScope = GateScope<&UpdateGate::beginEdit, &UpdateGate::endEdit>;
// The engine held still for a read.
using ReadScope = GateScope<&UpdateGate::beginHold, &UpdateGate::endHold>;
// The engine held while a change built beforehand is stored and swapped in:
// the same brief hold as a read, so the audio thread waits instead of skipping.
using PublishScope = GateScope<&UpdateGate::beginHold, &UpdateGate::endHold>;
// Other changes kept out (not the audio thread) while one builds and publishes.
using ChangeScope = GateScope<&UpdateGate::beginChange, &UpdateGate::endChange>;

}  // namespace corvane
