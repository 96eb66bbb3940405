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

void ShmImage::release() {
  if (!image_) return;
  if (!connection_.lost()) {
    XShmDetach(connection_.display(), &segment_);
    XSync(connection_.display(), False);
  }
  image_->data = nullptr;
  XDestroyImage(image_);
  shmdt(segment_.shmaddr);
  image_ = nullptr;
  width_ = height_ = 0;
}

bool ShmImage::ensure(int width, int height) {
  if (image_ && width <= width_ && height <= height_) return true;
  release();
  Display* display = connection_.display();
  image_ = XShmCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment_,
                           static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image_) return false;
  segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
  if (segment_.shmid < 0) {
    XDestroyImage(image_);
    image_ = nullptr;
    return false;
  }
  segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  segment_.readOnly = True;
  bool attached = false;
  {
    ErrorTrap trap(display);
    XShmAttach(display, &segment_);
    attached = !trap.failed();
  }
  shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  if (!attached) {
    image_->data = nullptr;
    XDestroyImage(image_);
    shmdt(segment_.shmaddr);
    image_ = nullptr;
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

namespace {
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
  if (useShm_ && !ensure(width, height)) useShm_ = false;
  lastX_ = x;
  lastY_ = y;
  lastWidth_ = width;
  lastHeight_ = height;
  if (useShm_) {
    for (int row = 0; row < height; ++row)
      copyRow(reinterpret_cast<std::uint8_t*>(image_->data) + static_cast<size_t>(row) * image_->bytes_per_line,
              pixels + static_cast<size_t>(y + row) * stride + static_cast<size_t>(x) * 4, width, transform);
    XShmPutImage(display, drawable, gc, image_, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                 False);
    XSync(display, False);  // the segment is reused: wait until the server has read it
    return;
  }
  scratch_.resize(static_cast<size_t>(width) * 4 * height);
  for (int row = 0; row < height; ++row)
    copyRow(scratch_.data() + static_cast<size_t>(row) * width * 4,
            pixels + static_cast<size_t>(y + row) * stride + static_cast<size_t>(x) * 4, width, transform);
  XImage* image = XCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(scratch_.data()), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);
  if (!image) return;
  XPutImage(display, drawable, gc, image, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  image->data = nullptr;  // the scratch rows stay ours
  XDestroyImage(image);
  XSync(display, False);
}

void ShmImage::resend(Drawable drawable, GC gc, int x, int y, int width, int height) {
  // Only what the last put covered can be sent again.
  const int left = std::max(x, lastX_), top = std::max(y, lastY_);
  const int right = std::min(x + width, lastX_ + lastWidth_), bottom = std::min(y + height, lastY_ + lastHeight_);
  if (right <= left || bottom <= top || connection_.lost()) return;
  Display* display = connection_.display();
  if (useShm_ && image_) {
    XShmPutImage(display, drawable, gc, image_, left - lastX_, top - lastY_, left, top,
                 static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), False);
    XFlush(display);
    return;
  }
  if (scratch_.empty()) return;
  XImage* image = XCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                               reinterpret_cast<char*>(scratch_.data()), static_cast<unsigned>(lastWidth_),
                               static_cast<unsigned>(lastHeight_), 32, lastWidth_ * 4);
  if (!image) return;
  XPutImage(display, drawable, gc, image, left - lastX_, top - lastY_, left, top, static_cast<unsigned>(right - left),
            static_cast<unsigned>(bottom - top));
  image->data = nullptr;
  XDestroyImage(image);
  XFlush(display);
}

}  // namespace platform::x11
