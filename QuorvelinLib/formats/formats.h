/*
 * Polarimetric formats and conversions: the format vocabulary with the
 * dataset description files, and the representation converters.
 */
#ifndef QVL_FORMATS_H
#define QVL_FORMATS_H

#include "QuorvelinLib/formats/vocabulary.h"
#include "QuorvelinLib/formats/convert.h"
#include "QuorvelinLib/formats/matrix_convert.h"

#endif
