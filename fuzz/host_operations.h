// Host calls made from a fuzz input, shared by the targets that play a host:
// chunks of any bytes, read-backs into buffers of exactly the size the
// interface promises, rates and block lengths chosen the way hosts choose
// them, most of the time.
#pragma once

#include <cstdint>

#include "byte_reader.h"
#include "plugin_harness.h"

namespace corvane_fuzz {

// What one input may spend. Each rate change, program selection and accepted
// chunk applies a program, up to a few tens of sines per table entry for a
// damaged record; a few per input reach every path, more only slowed every
// input down.
struct InputBudget {
  int64_t frames;
  int rateChanges;
  int programChanges;
  int chunks;

  // False (and nothing spent) when the block would overspend the frames.
  bool takeFrames(int32_t count);
  // False once that kind of call is spent.
  static bool take(int& left) { return left-- > 0; }
};

// What a fuzzed chunk is made of.
enum class ChunkKind {
  raw,             // the input's bytes as they come
  headered,        // a header that passes the loader's checks, then the input's bytes
  patchedFactory,  // the factory bank or a factory record with a few fields overwritten
  trailered,       // the factory bank or a record, then a trailer of fuzzed settings that is
                   // well formed, damaged in a byte, cut, or followed by more bytes
};

// A bank or program chunk made from the input, in an exact-size heap block so
// that ASan sees a read past its end; a raw one now and then with a size no
// host should state. Returns the plug-in's answer. A patched factory record
// damages a field or two of an otherwise sane sound, which reaches the paths
// behind each field.
intptr_t setFuzzedChunk(FuzzHost& host, ByteReader& in, ChunkKind kind);

// effGetChunk for a bank or a program; the answer is copied in full, as a
// host copies it, so that ASan checks its size is honest.
void copyChunk(FuzzHost& host, ByteReader& in);

// Mostly a valid parameter index, sometimes any.
int32_t parameterIndex(ByteReader& in);

// getParameter, or a display, name or label text into 8 characters and a zero.
void readParameter(FuzzHost& host, ByteReader& in);

// A program name, current or by any index, into 24 characters and a zero.
void readProgramNames(FuzzHost& host, ByteReader& in);

// Usually a rate hosts use, one time in eight one no host should send.
float sampleRateFrom(ByteReader& in);

// A block length: mostly short, now and then empty, negative or past one
// 1024-sample stretch.
int32_t blockLengthFrom(ByteReader& in);

}  // namespace corvane_fuzz
