/*
 * Sends 32-bit pixel rectangles to an X drawable band by band, converting each row with copyRow on
 * the way. put sizes a band from kBandBytes, then writes it either into one shared-memory segment
 * or into scratch_ for plain XPutImage. ensure creates the segment and attaches it on both sides;
 * release detaches it. Once a shared-memory step fails, useShm_ stays false and every later put
 * takes the XPutImage path. Each put ends with the server synchronised, so the caller's pixels and
 * the reused buffers may change as soon as it returns.
 */
#include "platform/x11/shm_image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/x11/connection.h"

namespace platform::x11 {

ShmImage::ShmImage(Connection& connection, int depth, Visual* visual)
    : connection_(connection), depth_(depth), visual_(visual), useShm_(connection.hasShm()) {}

ShmImage::~ShmImage() { release(); }

// The server detaches first and XSync waits for that before the local shmdt. On a lost connection
// no request is sent and only the local mapping goes.
void ShmImage::release() {
  if (!segment_.shmaddr) return;
  if (!connection_.lost()) {
    XShmDetach(connection_.display(), &segment_);
    XSync(connection_.display(), False);
  }
  shmdt(segment_.shmaddr);
  segment_ = {};
  segmentBytes_ = 0;
}

bool ShmImage::ensure(std::size_t bytes) {
  // An existing segment that is large enough is reused, and a smaller one is released first, so
  // the segment only ever grows.
  if (segment_.shmaddr && bytes <= segmentBytes_) return true;
  release();
  segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment_.shmid < 0) return false;
  void* address = shmat(segment_.shmid, nullptr, 0);
  // shmat reports failure as (void*)-1, not null. The id is removed so the unattached segment does
  // not outlive the process.
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    segment_ = {};
    return false;
  }
  segment_.shmaddr = static_cast<char*>(address);
  // The server only reads from the segment.
  segment_.readOnly = True;
  bool attached = false;
  {
    // failed() syncs, so an attach the server rejects is seen here rather than reported through
    // the process-wide handler.
    ErrorTrap trap(connection_.display());
    XShmAttach(connection_.display(), &segment_);
    attached = !trap.failed();
  }
  shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  if (!attached) {
    shmdt(segment_.shmaddr);
    segment_ = {};
    return false;
  }
  segmentBytes_ = bytes;
  return true;
}

namespace {
// Pixels are native 32-bit words with alpha in the top byte. Opaque rows get alpha forced to 255
// and, when opacity is below 255, are then scaled in place by the recursive call. Scaling rounds
// each byte: 200 at opacity 128 gives (200*128+127)/255 = 100.
void copyRow(std::uint8_t* out, const std::uint8_t* in, int width, ShmImage::Transform t) {
  if (t.opaque) {
    auto* o = reinterpret_cast<std::uint32_t*>(out);
    auto* i = reinterpret_cast<const std::uint32_t*>(in);
    for (int x = 0; x < width; ++x) o[x] = i[x] | 0xFF000000u;
    if (t.opacity != 255) copyRow(out, out, width, ShmImage::Transform{false, t.opacity});
  } else if (t.opacity != 255) {
    const unsigned a = t.opacity;
    for (int x = 0; x < width * 4; ++x) out[x] = static_cast<std::uint8_t>((in[x] * a + 127) / 255);
  } else {
    std::memcpy(out, in, static_cast<size_t>(width) * 4);
  }
}
}  // namespace

void ShmImage::put(Drawable drawable, GC gc, const std::uint8_t* pixels, int stride, int x, int y, int width,
                   int height, Transform transform) {
  if (width <= 0 || height <= 0 || connection_.lost()) return;
  Display* display = connection_.display();
  // This is the number of rows per band. At width 1000 (4000 bytes a row), 524288/4000 gives 131
  // rows, capped by height. A row wider than kBandBytes gives 0, which is raised to 1.
  const int band = std::clamp(kBandBytes / (width * 4), 1, height);
  // The segment keeps its size for every area up to kBandBytes a band: it is made once.
  if (useShm_ && !ensure(std::max<std::size_t>(kBandBytes, static_cast<std::size_t>(width) * 4))) useShm_ = false;
  XImage* shared = useShm_ ? XShmCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, segment_.shmaddr,
                                             &segment_, static_cast<unsigned>(width), static_cast<unsigned>(band))
                           : nullptr;
  // A padded line could make the band larger than the segment; in that case the shared image is
  // dropped and the XPutImage path is used.
  if (shared && static_cast<std::size_t>(shared->bytes_per_line) * band > segmentBytes_) {
    shared->data = nullptr;
    XDestroyImage(shared);
    shared = nullptr;
  }
  if (!shared) useShm_ = false;
  // Gives the address of a source row: rows are counted from y, columns from x, 4 bytes a pixel
  // and stride bytes a line.
  const auto source = [&](int row) {
    return pixels + static_cast<size_t>(y + row) * stride + static_cast<size_t>(x) * 4;
  };
  for (int top = 0; top < height; top += band) {
    const int rows = std::min(band, height - top);
    if (shared) {
      // Each row is written at the image's bytes_per_line, which may differ from width*4.
      for (int row = 0; row < rows; ++row)
        copyRow(reinterpret_cast<std::uint8_t*>(shared->data) + static_cast<size_t>(row) * shared->bytes_per_line,
                source(top + row), width, transform);
      // The last argument asks for no completion event; XSync below does the waiting.
      XShmPutImage(display, drawable, gc, shared, 0, 0, x, y + top, static_cast<unsigned>(width),
                   static_cast<unsigned>(rows), False);
      XSync(display, False);  // the segment is reused: wait until the server has read it
      continue;
    }
    // scratch_ is packed at width*4 bytes a row, matching the bytes_per_line given to
    // XCreateImage.
    scratch_.resize(static_cast<size_t>(width) * 4 * rows);
    for (int row = 0; row < rows; ++row)
      copyRow(scratch_.data() + static_cast<size_t>(row) * width * 4, source(top + row), width, transform);
    XImage* image = XCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                 reinterpret_cast<char*>(scratch_.data()), static_cast<unsigned>(width),
                                 static_cast<unsigned>(rows), 32, width * 4);
    // When XCreateImage fails, the remaining bands are not sent.
    if (!image) return;
    XPutImage(display, drawable, gc, image, 0, 0, x, y + top, static_cast<unsigned>(width),
              static_cast<unsigned>(rows));
    image->data = nullptr;  // the scratch rows stay ours
    XDestroyImage(image);
  }
  if (shared) {
    shared->data = nullptr;  // the segment stays for the next put
    XDestroyImage(shared);
    return;
  }
  // XSync gives the same guarantee as the shared path. Swapping with an empty vector frees
  // scratch_'s memory instead of keeping a band's capacity between puts.
  XSync(display, False);
  std::vector<std::uint8_t>().swap(scratch_);
}

}  // namespace platform::x11
