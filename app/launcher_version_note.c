/* The launcher's file version, which the player's copy compares with the installed launcher's. */
#include "platform/version/file_version_note.h"

QELD_FILE_VERSION_NOTE(QELD_VERSION_MAJOR, QELD_VERSION_MINOR, QELD_VERSION_PATCH, QELD_VERSION_BUILD);
