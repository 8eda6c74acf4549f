// The allocator family: vectors, row matrices and 3-D row matrices of every
// element type, each with its own failure messages, and their releases.
//
// Every block is tested right after it is allocated and a failure ends the
// process with the allocator's message for that step. Byte counts are formed
// in 64 bits from the int counts; a negative count fails like an allocation
// that the heap refuses.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "QuorvelinLib/core/core.h"

namespace {

// Storage of count elements of size bytes; zeroed when zero is set.
void *block(int64_t count, size_t size, bool zero, const char *message) {
  void *p = NULL;
  if (count >= 0 && (uint64_t)count <= SIZE_MAX / size) {
    size_t bytes = (size_t)count * size;
    if (bytes == 0) bytes = 1;
    p = zero ? calloc(bytes, 1) : malloc(bytes);
  }
  if (p == NULL) edit_error(message, "");
  return p;
}

template <typename T>
T *vector_of(int n, bool zero, const char *message) {
  return (T *)block((int64_t)n + 1, sizeof(T), zero, message);
}

// A row matrix: spare = 1 adds a spare row pointer and a spare element a row.
template <typename T>
T **matrix_of(int nrow, int ncol, int spare, bool zero, const char *msg_ptrs,
              const char *msg_row) {
  T **m = (T **)block((int64_t)nrow + spare, sizeof(T *), false, msg_ptrs);
  for (int i = 0; i < nrow; ++i) m[i] = (T *)block((int64_t)ncol + spare, sizeof(T), zero, msg_row);
  return m;
}

template <typename T>
void free_matrix_of(T **m, int nrow) {
  for (int i = nrow - 1; i >= 0; --i) free(m[i]);
  free(m);
}

const char *const k3d_msgs[3] = {"D'ALLOCATION No.1 DANS MATRIX()",
                                       "D'ALLOCATION No.2 DANS MATRIX()",
                                       "D'ALLOCATION No.3 DANS MATRIX()"};

template <typename T>
T ***matrix3d_of(int nplane, int nrow, int ncol, const char *const msgs[3]) {
  T ***m = (T ***)block((int64_t)nplane + 1, sizeof(T **), false, msgs[0]);
  for (int k = 0; k < nplane; ++k) {
    m[k] = (T **)block((int64_t)nrow + 1, sizeof(T *), false, msgs[1]);
    for (int i = 0; i < nrow; ++i) m[k][i] = (T *)block((int64_t)ncol + 1, sizeof(T), true, msgs[2]);
  }
  return m;
}

template <typename T>
void free_matrix3d_of(T ***m, int nplane, int nrow) {
  for (int k = nplane - 1; k >= 0; --k) free_matrix_of(m[k], nrow);
  free(m);
}

}  // namespace

extern "C" {

// calloc zeroes the spare element too; spare storage carries no promise.
char *vector_char(int n) { return vector_of<char>(n, false, "allocation failure in vector_char()"); }
char *vector_char_64(long long n) {
  // n + 1 would pass the int64 range only for a count that no heap holds.
  return (char *)block(n < INT64_MAX ? (int64_t)n + 1 : -1, 1, false,
                       "allocation failure in vector_char()");
}
short int *vector_short_int(int n) {
  return vector_of<short int>(n, true, "allocation failure 1 in vector_short_int()");
}
int *vector_int(int n) { return vector_of<int>(n, true, "allocation failure 1 in vector_int()"); }
float *vector_float(int n) {
  return vector_of<float>(n, true, "allocation failure 1 in vector_float()");
}
double *vector_double_float(int n) {
  return vector_of<double>(n, true, "allocation failure 1 in vector_double_float()");
}
cplx *cplx_vector(int n) { return vector_of<cplx>(n, true, "allocation failure 1 in cplx_vector()"); }

void free_vector_char(char *v) { free(v); }
void free_vector_short_int(short int *v) { free(v); }
void free_vector_int(int *v) { free(v); }
void free_vector_float(float *v) { free(v); }
void free_vector_double_float(double *v) { free(v); }
void cplx_free_vector(cplx *v) { free(v); }

#define QVL_MATRIX_MSGS "allocation failure 1 in matrix()", "allocation failure 2 in matrix()"
short int **matrix_short_int(int nrow, int ncol) {
  return matrix_of<short int>(nrow, ncol, 0, true, QVL_MATRIX_MSGS);
}
int **matrix_int(int nrow, int ncol) { return matrix_of<int>(nrow, ncol, 0, true, QVL_MATRIX_MSGS); }
float **matrix_float(int nrow, int ncol) {
  return matrix_of<float>(nrow, ncol, 0, true, QVL_MATRIX_MSGS);
}
double **matrix_double_float(int nrow, int ncol) {
  return matrix_of<double>(nrow, ncol, 0, true, QVL_MATRIX_MSGS);
}
#undef QVL_MATRIX_MSGS
char **matrix_char(int nrow, int ncol) {
  return matrix_of<char>(nrow, ncol, 1, false, "allocation failure 1 in matrix_char()",
                         "allocation failure 2 in matrix_char()");
}
cplx **cplx_matrix(int nrow, int ncol) {
  return matrix_of<cplx>(nrow, ncol, 1, true, "allocation failure 1 in cplx_matrix()",
                         "allocation failure 2 in cplx_matrix()");
}

void free_matrix_char(char **m, int nrow) { free_matrix_of(m, nrow); }
void free_matrix_short_int(short int **m, int nrow) { free_matrix_of(m, nrow); }
void free_matrix_int(int **m, int nrow) { free_matrix_of(m, nrow); }
void free_matrix_float(float **m, int nrow) { free_matrix_of(m, nrow); }
void free_matrix_double_float(double **m, int nrow) { free_matrix_of(m, nrow); }
void cplx_free_matrix(cplx **m, int nrow) { free_matrix_of(m, nrow); }

short int ***matrix3d_short_int(int nplane, int nrow, int ncol) {
  return matrix3d_of<short int>(nplane, nrow, ncol, k3d_msgs);
}
int ***matrix3d_int(int nplane, int nrow, int ncol) {
  return matrix3d_of<int>(nplane, nrow, ncol, k3d_msgs);
}
float ***matrix3d_float(int nplane, int nrow, int ncol) {
  return matrix3d_of<float>(nplane, nrow, ncol, k3d_msgs);
}
cplx ***cplx_matrix3d(int nplane, int nrow, int ncol) {
  static const char *const msgs[3] = {"allocation failure 1 in cplx_matrix3d()",
                                      "allocation failure 2 in cplx_matrix3d()",
                                      "allocation failure 3 in cplx_matrix3d()"};
  return matrix3d_of<cplx>(nplane, nrow, ncol, msgs);
}

void free_matrix3d_short_int(short int ***m, int nplane, int nrow) { free_matrix3d_of(m, nplane, nrow); }
void free_matrix3d_int(int ***m, int nplane, int nrow) { free_matrix3d_of(m, nplane, nrow); }
void free_matrix3d_float(float ***m, int nplane, int nrow) { free_matrix3d_of(m, nplane, nrow); }

}
