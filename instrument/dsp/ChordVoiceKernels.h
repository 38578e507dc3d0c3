// The chord voice's vector kernels, one set for every vector target: its four notes need no
// wider register, and its frame waits for each call to return, so the shortest call serves.
// Defined in the SSE2 target's file (sines, tangents) and the AVX2 one (powers of two).
#pragma once

void Sse2Sin4(const double* in, double* out);   // the vibrato's four sines
void Sse2Tanh2(const double* in, double* out);  // both sides' filter input, or output
void Avx2Exp2x4(const double* in, double* out); // 2^in for |in| <= 1/64
