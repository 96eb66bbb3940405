// The calling thread's last error code, as the platform's calls report it.
#pragma once

#include "platform/types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
