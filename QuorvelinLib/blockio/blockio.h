/*
 * Data files and block I/O: whole-image element files, block planning and
 * the block readers and writers.
 */
#ifndef QVL_BLOCKIO_H
#define QVL_BLOCKIO_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
