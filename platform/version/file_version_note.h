/* The file version note that an ELF program carries so that the version calls can read it.
 *
 * One use per program, at file scope, in C or C++:
 *     QELD_FILE_VERSION_NOTE(1, 0, 3, 12);
 * gives the section ".note.fileversion" with one note: owner "FileVersion", type 1, and the two
 * 32-bit words dwFileVersionMS (major << 16 | minor) and dwFileVersionLS (build << 16 | revision),
 * stored little-endian (the byte order of the targets built here). */
#ifndef QELD_PLATFORM_VERSION_FILE_VERSION_NOTE_H
#define QELD_PLATFORM_VERSION_FILE_VERSION_NOTE_H

#define QELD_FILE_VERSION_NOTE(major, minor, build, revision)                                  \
  static const struct {                                                                        \
    unsigned int nameSize, descriptionSize, type;                                              \
    char name[12];                                                                             \
    unsigned int versionMS, versionLS;                                                         \
  } qeld_file_version_note __attribute__((section(".note.fileversion"), used, aligned(4))) = { \
      12,                                                                                      \
      8,                                                                                       \
      1,                                                                                       \
      "FileVersion",                                                                           \
      ((unsigned int)(major) << 16) | (unsigned int)(minor),                                   \
      ((unsigned int)(build) << 16) | (unsigned int)(revision)}

#endif
