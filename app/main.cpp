// The launcher's process entry.
#include "platform/kernel/debug_output.h"

int main(int, char**) {
  OutputDebugStringA("launcher start");
  return 0;
}
