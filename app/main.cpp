// The launcher's process entry.
#include "platform/kernel/command_line.h"
#include "platform/kernel/debug_output.h"

int main(int argc, char** argv) {
  platform::RecordCommandLine(argc, argv);
  OutputDebugStringA("launcher start");
  return 0;
}
