// The calling thread's last error code, as the platform's calls report it. Every part of the platform
// sets it, so it sits on the platform's lowest floor beside types.h.
#pragma once

#include "platform/types.h"

DWORD GetLastError();
void SetLastError(DWORD error);
