// The pay window's first picture: the time from creating a PayWindow (with no browser process
// running) until its browser area shows the payment page's colour. Runs in a process of its own
// (each run must start its browser cold) on the display in DISPLAY, with the browser profile in
// $XDG_CACHE_HOME. Prints the milliseconds on standard output; answers the process's exit status.
#pragma once

namespace bench {

int RunPayFirstPicture();

}  // namespace bench
