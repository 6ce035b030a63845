// PLEIADES_VECTOR_CLONES before a function: GCC builds it once for AVX-512, once for AVX2 and once for
// the plain x86-64 instruction set, and the dynamic loader binds the one the processor runs. Elsewhere
// (another compiler or processor) the function is built once, for the target's own set.
#ifndef PLEIADES_MODEL_VECTOR_CLONES_H
#define PLEIADES_MODEL_VECTOR_CLONES_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PLEIADES_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define PLEIADES_VECTOR_CLONES
#endif

#endif  // PLEIADES_MODEL_VECTOR_CLONES_H
