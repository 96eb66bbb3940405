/* The game's file version as an ELF note: owner "FileVersion", type 1, then the version as two
 * little-endian 32-bit words, (major << 16 | minor) and (build << 16 | revision). */
#include <stdint.h>

struct FileVersionNote {
  uint32_t nameSize;
  uint32_t descriptionSize;
  uint32_t type;
  char name[12];
  uint32_t versionMs;
  uint32_t versionLs;
};

__attribute__((section(".note.fileversion"), used, aligned(4)))
static const struct FileVersionNote fileVersionNote = {
    12, 8, 1, "FileVersion",
    ((uint32_t)GAME_VERSION_MAJOR << 16) | GAME_VERSION_MINOR,
    ((uint32_t)GAME_VERSION_BUILD << 16) | GAME_VERSION_REVISION,
};
