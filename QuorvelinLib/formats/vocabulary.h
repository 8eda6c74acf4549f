/*
 * Polarimetric format vocabulary: the format codes of a processing step and
 * their representation keys and element counts, the element file names of a
 * dataset, the format help texts, the dataset description config.txt and the
 * ENVI header of an element file.
 *
 * Text buffers follow the sizes of the shared globals (qvl_globals.h):
 * format codes, representation keys, PolarCase and PolarType hold
 * QVL_FORMAT_LEN characters, paths and file names QVL_PATH_LEN, the help text
 * UsageHelpDataFormat QVL_HELP_LEN; all include the terminator. What does not
 * fit is refused through edit_error; nothing is written past a buffer.
 */
#ifndef QVL_FORMATS_VOCABULARY_H
#define QVL_FORMATS_VOCABULARY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Validates the format code in PolType (one of the 92 codes, whole and
 * case-sensitive) and resolves it: writes the input and output
 * representation keys into PolTypeIn and PolTypeOut, their element counts
 * into NpolarIn and NpolarOut, and cuts PolType to the input key for a
 * conversion code ("C3T3" leaves "C3") or to "SPP" for the dual-polarisation
 * codes. The dual-polarisation and intensity keys take the mode word
 * PolarType (read only) appended unchecked; "IPP" with a word that is no
 * intensity mode leaves both counts as they were. An unknown code ends the
 * process with "Wrong Input / Output Polarimetric Data Format\n" and the help
 * text UsageHelpDataFormat as detail; a PolarType that makes a key longer than
 * QVL_FORMAT_LEN - 1 is refused. On refusal nothing has been written.
 * Returns 1. */
int PolTypeConfig(char *PolType, int *NpolarIn, char *PolTypeIn, int *NpolarOut,
                  char *PolTypeOut, const char *PolarType);

/* Writes the ordered element file names of representation key into
 * names[0 .. n(key)-1], each the directory text followed directly by the
 * element name (no separator is inserted: the directory ends with one, as
 * check_dir leaves it). names holds char buffers of QVL_PATH_LEN characters;
 * a directory too long for every name to fit is refused before anything is
 * written. A key without an element list ("Ixx", "SPP", "IPP", a key with an
 * unknown mode, any other text) writes nothing. Returns 1. */
int init_file_name(const char *key, const char *directory, char **names);

/* Appends the help line of a format code (one of the 92) to
 * UsageHelpDataFormat; any other text appends nothing. A line that would not
 * fit whole in the buffer is not appended. Returns 1. */
int CreateUsageHelpDataFormat(const char *code);

/* Appends the help line of an input choice (one of the 22: the input codes
 * of the tools that derive parameters from the data, "S2m" and "S2b"
 * included) to UsageHelpDataFormat; any other text appends nothing. A line
 * that would not fit whole in the buffer is not appended. Returns 1. */
int CreateUsageHelpDataFormatInput(const char *code);

/* Creates or replaces directory + "config.txt" with the eleven lines of the
 * dataset description (row count, column count, PolarCase, PolarType). A
 * path longer than QVL_PATH_LEN - 1, a file that cannot be opened or a write
 * that fails ends the process. */
void write_config(const char *directory, int Nlig, int Ncol, const char *PolarCase,
                  const char *PolarType);

/* Reads directory + "config.txt": whitespace-separated words 2 and 5 as
 * numbers ("%i": decimal, 0x hexadecimal, leading 0 octal) into Nlig and
 * Ncol, words 8 and 11 into PolarCase and PolarType (buffers of
 * QVL_FORMAT_LEN characters); labels are not compared and CR LF line ends
 * read the same. An output whose item is missing at the end of the file, or
 * a number field that holds no number, is left as it was. A file that cannot
 * be opened, one that opens but cannot be read (a directory, a read error:
 * "Could not read configuration file : " and the path), a number outside int
 * range and a word longer than its buffer end the process. */
void read_config(const char *directory, int *Nlig, int *Ncol, char *PolarCase, char *PolarType);

/* Creates or replaces file + ".hdr", the ENVI header of the element file
 * named file, for Nlig rows and Ncol columns with the ENVI data-type code
 * data_type (4 float32, 6 complex float32, 3 int32); its band name is file
 * as given. A path longer than QVL_PATH_LEN - 1, a file that cannot be
 * opened or a write that fails ends the process. */
void write_envi_config(const char *file, int Nlig, int Ncol, int data_type);

#ifdef __cplusplus
}
#endif

#endif
