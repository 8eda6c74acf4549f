// Steps of the FFT that its tests look at on their own.
#ifndef QVL_CORE_FFT_INTERNAL_H
#define QVL_CORE_FFT_INTERNAL_H

// Moves every one of the N interleaved complex samples of x to the
// bit-reversed position of its index (N a power of two).
void fft_bit_reverse(float *x, int N);

#endif
