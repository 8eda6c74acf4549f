#ifndef QVL_FORMATS_VOCABULARY_H
#define QVL_FORMATS_VOCABULARY_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
