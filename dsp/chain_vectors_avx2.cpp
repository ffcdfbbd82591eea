// The fast chain's vectorised parts for processors with AVX2 (this file alone
// is built with -mavx2).
#include "dsp/chain_vectors.h"
#include "dsp/simd_avx2.h"

namespace corvane {

extern const ChainVectors kChainVectorsAvx2 = {ChainVectorBody<Avx2Loads>::splitAndBandFeed,
                                               ChainVectorBody<Avx2Loads>::delayReads,
                                               sweepBlockAvx2,
                                               ChainVectorBody<Avx2Loads>::ensembleReads,
                                               ChainVectorBody<Avx2Loads>::mixAndHighFeed,
                                               ChainVectorBody<Avx2Loads>::shapeAndPan};

}  // namespace corvane
