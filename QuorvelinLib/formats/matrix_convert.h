#ifndef QVL_FORMATS_MATRIX_CONVERT_H
#define QVL_FORMATS_MATRIX_CONVERT_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
