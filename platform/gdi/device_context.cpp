// Memory device contexts, object selection, saved states and the DC's colours and modes.
#include <cstring>
#include <utility>

#include "platform/gdi/gdi_object.h"

using namespace platform::gdi;

namespace {

// The pixels belong to the surface (zeroed, rows of width * 4 bytes): whoever holds a reference to
// it (a layered window showing them) keeps them after the bitmap is deleted.
std::unique_ptr<Bitmap> makeBitmap(int width, int height) {
  auto bitmap = std::make_unique<Bitmap>();
  // Cairo reports a failed creation through the surface's status rather than a null, which is why
  // the bitmap makers below check cairo_surface_status.
  bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  return bitmap;
}

// Asks Lookup for each object kind in turn and returns the first match, or null when no kind knows
// the handle.
Object* anyObject(HGDIOBJ handle) {
  for (Kind k : {Kind::Bitmap, Kind::Font, Kind::Brush, Kind::Region})
    if (Object* o = Lookup(handle, k)) return o;
  return nullptr;
}

cairo_region_t* copyRegion(const cairo_region_t* r) { return r ? cairo_region_copy(r) : nullptr; }

}  // namespace

// Each memory DC starts out drawing into its own 1x1 stock bitmap, so drawing before any
// SelectObject still has a target. The DC argument is ignored.
HDC CreateCompatibleDC(HDC) {
  auto* dc = new DeviceContext;
  dc->stockBitmap = makeBitmap(1, 1);
  dc->target = dc->stockBitmap->surface;
  Register(dc);
  return reinterpret_cast<HDC>(dc);
}

BOOL DeleteDC(HDC hdc) {
  DeviceContext* dc = Dc(hdc);
  if (!dc || dc->present) return FALSE;  // window DCs go back with ReleaseDC
  Unregister(dc);
  // This drops the selection counts held by the current bitmap, font and brush, so that
  // DeleteObject can afterwards free them.
  if (dc->bitmap) --dc->bitmap->selections;
  if (dc->state.font) --dc->state.font->selections;
  if (dc->state.brush) --dc->state.brush->selections;
  delete dc;
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
  DeviceContext* dc = Dc(hdc);
  Object* object = anyObject(handle);
  if (!dc || !object) return nullptr;
  switch (object->kind) {
    case Kind::Bitmap: {
      if (dc->present) return nullptr;  // a window DC draws into its window
      auto* bitmap = static_cast<Bitmap*>(object);
      Object* previous = dc->bitmap ? static_cast<Object*>(dc->bitmap) : dc->stockBitmap.get();
      // Selections count how many DCs and saved states hold an object; DeleteObject refuses it
      // while the count is above zero.
      if (dc->bitmap) --dc->bitmap->selections;
      dc->bitmap = bitmap;
      ++bitmap->selections;
      dc->target = bitmap->surface;
      // The stock bitmap is reported as null because it never leaves its DC.
      return previous == dc->stockBitmap.get() ? nullptr : previous;
    }
    case Kind::Font: {
      Font* previous = dc->state.font;
      if (previous) --previous->selections;
      dc->state.font = static_cast<Font*>(object);
      ++dc->state.font->selections;
      return previous;
    }
    case Kind::Brush: {
      Brush* previous = dc->state.brush;
      if (previous) --previous->selections;
      dc->state.brush = static_cast<Brush*>(object);
      ++dc->state.brush->selections;
      return previous;
    }
    case Kind::Region:
      // A region is not held by the DC. It goes through SelectClipRgn, and that int result is
      // returned cast to a handle.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, reinterpret_cast<HRGN>(handle))));
    default: return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DeviceContext* dc = Dc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    // This stays null while only the stock bitmap is selected, because dc->bitmap is set only by
    // SelectObject.
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BRUSH: return dc->state.brush;
    default: return nullptr;
  }
}

int SaveDC(HDC hdc) {
  DeviceContext* dc = Dc(hdc);
  if (!dc) return 0;
  // The saved copy gets its own clip region and its own selection counts on the font and brush, so
  // each state can later be freed on its own.
  DcState copy = dc->state;
  copy.clip = copyRegion(dc->state.clip);
  if (copy.font) ++copy.font->selections;
  if (copy.brush) ++copy.brush->selections;
  dc->saved.push_back(copy);
  // The new depth is the positive value RestoreDC accepts: the first SaveDC returns 1.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  DeviceContext* dc = Dc(hdc);
  if (!dc || dc->saved.empty()) return FALSE;
  const int count = static_cast<int>(dc->saved.size());
  // Positive values are 1-based positions and negative ones count back from the top: with 3 saved,
  // -1 gives index 2 and 1 gives index 0.
  int index = saved < 0 ? count + saved : saved - 1;
  if (index < 0 || index >= count) return FALSE;
  // The current state's clip and counts are released before it is overwritten. The restored
  // state's clip and counts move into it without another copy.
  if (dc->state.clip) cairo_region_destroy(dc->state.clip);
  if (dc->state.font) --dc->state.font->selections;
  if (dc->state.brush) --dc->state.brush->selections;
  dc->state = dc->saved[static_cast<std::size_t>(index)];
  // States above the restored one are discarded with their clips and counts; the resize to index
  // then also removes the restored entry itself.
  for (int i = index + 1; i < count; ++i) {
    DcState& dropped = dc->saved[static_cast<std::size_t>(i)];
    if (dropped.clip) cairo_region_destroy(dropped.clip);
    if (dropped.font) --dropped.font->selections;
    if (dropped.brush) --dropped.brush->selections;
  }
  dc->saved.resize(static_cast<std::size_t>(index));
  return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = Dc(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->state.textColor, color);
}

COLORREF GetTextColor(HDC hdc) {
  DeviceContext* dc = Dc(hdc);
  return dc ? dc->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = Dc(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->state.bkColor, color);
}

int SetBkMode(HDC hdc, int mode) {
  DeviceContext* dc = Dc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->state.bkMode, mode);
}

int SetStretchBltMode(HDC hdc, int mode) {
  DeviceContext* dc = Dc(hdc);
  // Only stretch modes 1 through 4 are accepted; copy in blit.cpp filters bilinearly only when the
  // mode is HALFTONE.
  if (!dc || mode < 1 || mode > 4) return 0;
  return std::exchange(dc->state.stretchMode, mode);
}

BOOL DeleteObject(HGDIOBJ handle) {
  Object* object = anyObject(handle);
  // An object still selected into a DC or a saved state is refused and stays alive.
  if (!object || object->selections > 0) return FALSE;
  Unregister(object);
  delete object;
  return TRUE;
}

int GetObjectW(HGDIOBJ handle, int size, LPVOID out) {
  if (auto* bitmap = As<Bitmap>(handle, Kind::Bitmap)) {
    // A null output asks for the size needed, and a buffer that is too small gets 0.
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm;
    bm.bmWidth = cairo_image_surface_get_width(bitmap->surface);
    bm.bmHeight = cairo_image_surface_get_height(bitmap->surface);
    bm.bmWidthBytes = cairo_image_surface_get_stride(bitmap->surface);
    // bmBits points into the surface's own pixels rather than a copy.
    bm.bmBits = cairo_image_surface_get_data(bitmap->surface);
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (auto* font = As<Font>(handle, Kind::Font)) {
    if (!out) return sizeof(LOGFONTW);
    if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
    std::memcpy(out, &font->log, sizeof(LOGFONTW));
    return sizeof(LOGFONTW);
  }
  return 0;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Only the layout Cairo shares: 32 bits, no compression, rows top-down.
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight >= 0) return nullptr;
  // A negative height means rows run top-down, so it is negated to get the pixel height: biHeight
  // -100 gives a 100-row surface.
  auto bitmap = makeBitmap(h.biWidth, -h.biHeight);
  if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  // The caller writes pixels straight into the surface's memory. That is why only the 32-bit
  // top-down layout that Cairo's ARGB32 shares is accepted.
  if (bits) *bits = cairo_image_surface_get_data(bitmap->surface);
  // The Bitmap is released to the registry only after every check has passed; on the failing path
  // the unique_ptr deletes it.
  Bitmap* raw = bitmap.release();
  Register(raw);
  return reinterpret_cast<HBITMAP>(raw);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Sizes that are not positive fail before any surface is made.
  if (width <= 0 || height <= 0) return nullptr;
  auto bitmap = makeBitmap(width, height);
  if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  Bitmap* raw = bitmap.release();
  Register(raw);
  return reinterpret_cast<HBITMAP>(raw);
}
