// The CLAP state: the VST 2.4 build's bank chunk with the program number
// before it, taken whole or not at all.
#include "tests/clap-plugin/adapter_fixture.h"

using clap_test::Adapter;
using clap_test::Events;

namespace {

// Reads four bytes, lowest first, so 7, 0, 0, 0 gives 7. The top byte is widened to unsigned
// before the shift, because as an int a byte of 0x80 or more would reach the sign bit. The caller
// makes sure that at + 3 is inside the vector.
uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(word >> (8 * k));
}

}  // namespace

TEST(ClapState, HoldsTheBankChunkAfterTheProgramNumber) {
  Adapter adapter;
  adapter.flush(Events().param(0, corvane::kProgramParamId, 7.0).param(0, 5, 0.4));
  const std::vector<uint8_t> saved = adapter.save();
  // The header is four words of four bytes: tag, version, program and chunk length. The reads
  // below index it unchecked, so a shorter state has to stop the test here.
  ASSERT_GE(saved.size(), 16u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "CvCs");
  EXPECT_EQ(wordAt(saved, 4), 1u);
  EXPECT_EQ(wordAt(saved, 8), 7u);
  std::vector<uint8_t> chunk(
      static_cast<size_t>(adapter.instrument->stateSize(corvane::StateKind::bank)));
  ASSERT_EQ(adapter.instrument->saveState(corvane::StateKind::bank, chunk.data(),
                                          static_cast<int32_t>(chunk.size())),
            static_cast<int32_t>(chunk.size()));
  EXPECT_EQ(wordAt(saved, 12), chunk.size());
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 16, saved.end()), chunk);

  Adapter copy;
  ASSERT_TRUE(copy.load(saved));
  EXPECT_EQ(copy.value(corvane::kProgramParamId), 7.0);
  EXPECT_EQ(copy.value(5), adapter.value(5));
  // Comparing the saved bytes also covers the parameters that are not compared one by one.
  EXPECT_EQ(copy.save(), saved);
  EXPECT_EQ(copy.host.rescans,
            std::vector<uint32_t>{clap::kParamRescanValues | clap::kParamRescanText});
}

TEST(ClapState, AnythingButAWholeStateOfOursIsRefusedAndChangesNothing) {
  Adapter source;
  source.flush(Events().param(0, corvane::kProgramParamId, 5.0));
  const std::vector<uint8_t> good = source.save();
  // Each row spoils one thing. Programs run from 0 to 19, so 20 is the first one outside. Offset
  // 16 + 36 is byte 36 of the chunk itself, which leaves the header valid. A cut to 10 ends inside
  // the program word; a cut to 4000 keeps 3984 bytes of chunk.
  const struct {
    const char* what;
    size_t at;  // a word to change, or the length to cut to
    uint32_t word;
    bool cut;
  } cases[] = {
      {"another tag", 0, 0x73436D43, false},
      {"another version", 4, 2, false},
      {"program 20", 8, 20, false},
      {"a chunk longer than there is", 12, 100000, false},
      {"a chunk shorter than there is", 12, 328, false},
      {"a chunk the instrument refuses", 16 + 36, 327, false},
      {"cut in the header", 10, 0, true},
      {"cut in the chunk", 4000, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    if (c.cut)
      bad.resize(c.at);
    else
      putWord(bad, c.at, c.word);
    Adapter target;
    // Taken from the same instance before the load, so a state applied in part before its refusal
    // would show.
    const std::vector<uint8_t> before = target.save();
    EXPECT_FALSE(target.load(bad));
    EXPECT_EQ(target.save(), before);
  }
}
