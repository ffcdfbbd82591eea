// The update handshake between the audio thread and everything that changes
// engine state from outside it.
//
// Two flags, each side raising its own and then checking the other's with
// sequentially consistent atomics (Dekker's pattern): whatever the
// interleaving, at least one side sees the other, so an engine call on the audio
// thread never overlaps a change. Writers are also serialised among themselves,
// by an atomic flag rather than a mutex: setParameter may arrive on the audio
// thread between blocks, and the audio thread must never block on a lock; it
// only ever yields while another party finishes a short change.
#pragma once

#include <atomic>

#include "shell/platform.h"

namespace corvane {

class UpdateGate {
 public:
  // Audio thread: true while a change is under way (a stretch that starts now
  // is skipped).
  bool editPending() const { return editPending_.load(std::memory_order_seq_cst); }

  // Audio thread, around every engine call. Waits, yielding, while a change is
  // under way; on return the engine is the audio thread's until leaveRender.
  void enterRender() {
    renderWaiting_.store(true, std::memory_order_seq_cst);
    for (;;) {
      while (othersPending()) yieldProcessor();
      renderBusy_.store(true, std::memory_order_seq_cst);
      if (!othersPending()) break;
      // A writer raised its flag between our check and our raise: let it in.
      renderBusy_.store(false, std::memory_order_seq_cst);
    }
    renderWaiting_.store(false, std::memory_order_seq_cst);
  }
  void leaveRender() { renderBusy_.store(false, std::memory_order_release); }

  // Any other thread: takes the engine for a change, waiting for other writers
  // and for the render in progress to finish.
  void beginEdit() {
    while (writerBusy_.exchange(true, std::memory_order_acquire)) yieldProcessor();
    editPending_.store(true, std::memory_order_seq_cst);
    while (renderBusy_.load(std::memory_order_seq_cst)) yieldProcessor();
  }
  void endEdit() {
    editPending_.store(false, std::memory_order_seq_cst);
    writerBusy_.store(false, std::memory_order_release);
  }

  // Any other thread: holds the engine still while it reads state that the
  // audio thread and the writers change (program fields, filter settings, the
  // read-back cache). Unlike a change, a read does not make the audio thread
  // skip a stretch: it only waits for the few microseconds the read takes.
  void beginRead() {
    while (writerBusy_.exchange(true, std::memory_order_acquire)) yieldProcessor();
    // Reads come back to back (a host polling every parameter, a paint): a
    // render already waiting goes first, so it waits for one read at most.
    while (renderWaiting_.load(std::memory_order_seq_cst)) yieldProcessor();
    readPending_.store(true, std::memory_order_seq_cst);
    while (renderBusy_.load(std::memory_order_seq_cst)) yieldProcessor();
  }
  void endRead() {
    readPending_.store(false, std::memory_order_seq_cst);
    writerBusy_.store(false, std::memory_order_release);
  }

  bool renderBusy() const { return renderBusy_.load(std::memory_order_seq_cst); }

 private:
  bool othersPending() const {
    return editPending_.load(std::memory_order_seq_cst) || readPending_.load(std::memory_order_seq_cst);
  }

  std::atomic<bool> editPending_{false};
  std::atomic<bool> readPending_{false};
  std::atomic<bool> renderBusy_{false};
  std::atomic<bool> renderWaiting_{false};  // the audio thread is in enterRender
  std::atomic<bool> writerBusy_{false};
};

// Holds the engine for a change for as long as it lives.
class EditScope {
 public:
  explicit EditScope(UpdateGate& gate) : gate_(gate) { gate_.beginEdit(); }
  ~EditScope() { gate_.endEdit(); }
  EditScope(const EditScope&) = delete;
  EditScope& operator=(const EditScope&) = delete;

 private:
  UpdateGate& gate_;
};

// Holds the engine still for a read for as long as it lives.
class ReadScope {
 public:
  explicit ReadScope(UpdateGate& gate) : gate_(gate) { gate_.beginRead(); }
  ~ReadScope() { gate_.endRead(); }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  UpdateGate& gate_;
};

}  // namespace corvane
