// The fast chain's vectorised parts for processors with AVX-512 (this file
// alone is built with -mavx512*): the AVX2 lanes in AVX-512 encodings.
#include "dsp/chain_vectors.h"
#include "dsp/simd_avx512.h"

namespace corvane {

extern const ChainVectors kChainVectorsAvx512 = {ChainVectorBody<Avx2Loads>::splitAndBandFeed,
                                                 ChainVectorBody<Avx2Loads>::delayReads,
                                                 sweepBlockAvx512,
                                                 ChainVectorBody<Avx2Loads>::ensembleReads,
                                                 ChainVectorBody<Avx2Loads>::mixAndHighFeed,
                                                 ChainVectorBody<Avx2Loads>::shapeAndPan};

}  // namespace corvane
