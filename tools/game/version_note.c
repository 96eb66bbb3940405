/* The game's file version, which the launcher compares with the version its publisher announces. */
#include "platform/version/file_version_note.h"

QELD_FILE_VERSION_NOTE(GAME_VERSION_MAJOR, GAME_VERSION_MINOR, GAME_VERSION_BUILD, GAME_VERSION_REVISION);
