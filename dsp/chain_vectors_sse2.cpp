// The fast chain's vectorised parts for every x86-64 processor.
#include "dsp/chain_vectors.h"
#include "dsp/simd_sse2.h"

namespace corvane {

// The initialisers are positional, so their order has to follow the members of ChainVectors. The
// extern matters: a const at namespace scope would otherwise be local to this file and could not
// be linked from elsewhere.
extern const ChainVectors kChainVectorsSse2 = {ChainVectorBody<Sse2>::splitAndBandFeed,
                                               ChainVectorBody<Sse2>::delayReads,
                                               sweepBlockSse2,
                                               ChainVectorBody<Sse2>::ensembleReads,
                                               ChainVectorBody<Sse2>::mixAndHighFeed,
                                               ChainVectorBody<Sse2>::shapeAndPan};

}  // namespace corvane
