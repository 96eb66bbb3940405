// Internal: the objects behind GDI handles. A handle is the object's address; the registry tells
// live handles from stale ones. Registry calls are safe from any thread; an object is used by one
// thread at a time.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"

namespace platform::gdi {

enum class Kind { Bitmap, Font, Brush, Region, DeviceContext };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  int selections = 0;  // device contexts holding it
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override;
  cairo_surface_t* surface = nullptr;  // owns the pixels
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  ~Font() override;
  LOGFONTW log;
  PangoFontDescription* description = nullptr;
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  COLORREF color = 0;
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  ~Region() override;
  cairo_region_t* region = nullptr;
};

struct DcState {
  Font* font = nullptr;
  Brush* brush = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  cairo_region_t* clip = nullptr;  // owned; null: no clip
};

struct DeviceContext : Object {
  DeviceContext() : Object(Kind::DeviceContext) {}
  ~DeviceContext() override;
  cairo_surface_t* target = nullptr;  // the selected bitmap's surface, or a window picture
  Bitmap* bitmap = nullptr;           // memory DCs
  std::unique_ptr<Bitmap> stockBitmap;
  DcState state;
  std::vector<DcState> saved;
  // Window DCs: what was drawn since the DC was taken, handed over when it is released.
  std::function<void(const RECT&)> present;
  std::optional<RECT> drawn;
};

void Register(Object* object);
bool Unregister(Object* object);  // false when it was not live
Object* Lookup(const void* handle, Kind kind);
template <class T>
T* As(const void* handle, Kind kind) {
  return static_cast<T*>(Lookup(handle, kind));
}
inline DeviceContext* Dc(HDC hdc) { return As<DeviceContext>(hdc, Kind::DeviceContext); }

// A DC drawing into a surface it holds a reference to (window pictures); `present` runs at
// release. Retarget points it at a new surface (the window was resized).
HDC CreateSurfaceDC(cairo_surface_t* target, std::function<void(const RECT&)> present);
void RetargetSurfaceDC(HDC hdc, cairo_surface_t* target);
// Ends a surface DC: presents what was drawn and frees it.
void ReleaseSurfaceDC(HDC hdc);
// The surface a DC draws into (a memory DC: its selected bitmap).
cairo_surface_t* TargetOf(HDC hdc);

// A cairo context on the DC's target with its clip applied. Drawing records `area` as drawn.
struct Drawing {
  Drawing(DeviceContext& dc, const RECT& area);
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  cairo_t* cr = nullptr;
  DeviceContext& dc;
};

void SetSourceColor(cairo_t* cr, COLORREF color);
PangoFontDescription* DefaultFontDescription();

}  // namespace platform::gdi
