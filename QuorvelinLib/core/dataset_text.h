/*
 * Text files of a dataset directory (config.txt and the header files beside
 * the data): the formed path, opening, the eleven lines that every form of
 * config.txt begins with, and the checked close of a written file. Shared by
 * the dataset description of the format vocabulary and the sub-aperture
 * description of the spectral processing, which both write these lines.
 */
#ifndef QVL_CORE_DATASET_TEXT_H
#define QVL_CORE_DATASET_TEXT_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Forms base followed by suffix into path, a buffer of QVL_PATH_LEN
 * characters. A name that does not fit, terminator included, ends the
 * process with "Path too long for the configuration file : " and base. */
void form_dataset_text_path(char *path, const char *base, const char *suffix);

/* Opens path in the platform's text mode ("r" or "w"). A file that cannot be
 * opened ends the process with "Could not open configuration file : " and
 * path. */
FILE *open_dataset_text(const char *path, const char *mode);

/* Closes a file opened for writing. When any write to it failed (a full
 * disk) or the close fails, ends the process with "Could not write
 * configuration file : " and path, so that a truncated description is never
 * left behind as if it had been written. */
void close_dataset_text(FILE *f, const char *path);

/* Forms directory + "config.txt" into path (QVL_PATH_LEN characters), opens
 * it for writing in text mode and writes the eleven lines of the base
 * dataset description: "Nrow", Nlig ("%i"), "---------", "Ncol", Ncol,
 * "---------", "PolarCase", PolarCase ("%s"), "---------", "PolarType",
 * PolarType, each ending with a new line. Returns the open stream for the
 * lines that a longer form adds; close it with close_dataset_text. Refuses
 * as form_dataset_text_path and open_dataset_text do. */
FILE *begin_config_text(char *path, const char *directory, int Nlig, int Ncol,
                        const char *PolarCase, const char *PolarType);

#ifdef __cplusplus
}
#endif

#endif
