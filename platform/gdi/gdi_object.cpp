/*
 * Each handle is the address of an Object, and a mutex-guarded set of live addresses decides
 * whether a handle may be used. Register adds an object when it is created, Unregister removes it
 * before it is freed, and Lookup returns it only while it is live and of the requested kind.
 * Surface DCs hold their own reference on a target surface. Every Drawing on a surface DC widens
 * the DC's drawn box, and ReleaseSurfaceDC hands that box to present before freeing the DC.
 * Drawing also marks the surface dirty before cairo touches it and flushes it afterwards, so
 * direct pixel access stays consistent.
 */
#include "platform/gdi/gdi_object.h"

#include <mutex>
#include <unordered_set>

namespace platform::gdi {

namespace {
struct Registry {
  std::mutex mutex;
  std::unordered_set<const Object*> live;
};
Registry& registry() {
  // Allocated once and never deleted, so the registry stays usable from other objects' destructors
  // during static teardown.
  static Registry* r = new Registry;
  return *r;
}
}  // namespace

Bitmap::~Bitmap() {
  if (surface) cairo_surface_destroy(surface);
}
Font::~Font() {
  if (description) pango_font_description_free(description);
}
Region::~Region() {
  if (region) cairo_region_destroy(region);
}
// Each saved state owns its own clip copy, so every one is freed along with the current one.
DeviceContext::~DeviceContext() {
  if (state.clip) cairo_region_destroy(state.clip);
  for (auto& s : saved)
    if (s.clip) cairo_region_destroy(s.clip);
}

void Register(Object* object) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.live.insert(object);
}

// Returns false for an address already removed, so only one caller can go on to free an object.
bool Unregister(Object* object) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.live.erase(object) != 0;
}

// A null handle, a stale address or a live object of another kind all give null. The const_cast
// recovers the mutable object stored as const in the set.
Object* Lookup(const void* handle, Kind kind) {
  if (!handle) return nullptr;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live.find(static_cast<const Object*>(handle));
  if (it == r.live.end() || (*it)->kind != kind) return nullptr;
  return const_cast<Object*>(*it);
}

HDC CreateSurfaceDC(cairo_surface_t* target, std::function<void(const RECT&)> present) {
  auto* dc = new DeviceContext;
  // The DC's own reference, dropped in ReleaseSurfaceDC or when RetargetSurfaceDC replaces the
  // surface.
  dc->target = cairo_surface_reference(target);
  dc->present = std::move(present);
  Register(dc);
  return reinterpret_cast<HDC>(dc);
}

void ReleaseSurfaceDC(HDC hdc) {
  DeviceContext* dc = Dc(hdc);
  // Unregistering first means a second release of the same handle, even one racing on another
  // thread, stops here.
  if (!dc || !Unregister(dc)) return;
  // present is called only if some drawing recorded a non-empty area, and it receives the union of
  // all such areas.
  if (dc->drawn && dc->present) dc->present(*dc->drawn);
  // Dropping the selection counts lets DeleteObject free the font and brush once no DC holds them.
  if (dc->state.font) --dc->state.font->selections;
  if (dc->state.brush) --dc->state.brush->selections;
  cairo_surface_destroy(dc->target);
  delete dc;
}

void RetargetSurfaceDC(HDC hdc, cairo_surface_t* target) {
  DeviceContext* dc = Dc(hdc);
  // Only DCs that have a present callback are retargeted. Memory DCs keep drawing into their
  // selected bitmap.
  if (!dc || !dc->present) return;
  cairo_surface_destroy(dc->target);
  dc->target = cairo_surface_reference(target);
}

cairo_surface_t* TargetOf(HDC hdc) {
  DeviceContext* dc = Dc(hdc);
  return dc ? dc->target : nullptr;
}

// Adds every clip rectangle to one path and clips to it; an empty clip region adds no path, so
// everything is clipped. A non-empty area widens the drawn box: {0,0,10,10} and then {5,5,20,8}
// give {0,0,20,10}.
Drawing::Drawing(DeviceContext& d, const RECT& area) : dc(d) {
  cairo_surface_mark_dirty(dc.target);  // the program may have written the pixels directly
  cr = cairo_create(dc.target);
  if (dc.state.clip) {
    int n = cairo_region_num_rectangles(dc.state.clip);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(dc.state.clip, i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
  }
  if (area.right > area.left && area.bottom > area.top) {
    if (!dc.drawn) {
      dc.drawn = area;
    } else {
      RECT& u = *dc.drawn;
      u = RECT{std::min(u.left, area.left), std::min(u.top, area.top), std::max(u.right, area.right),
               std::max(u.bottom, area.bottom)};
    }
  }
}

Drawing::~Drawing() {
  // The context is destroyed before the flush so its drawing has reached the surface when the
  // program reads the pixels.
  cairo_destroy(cr);
  cairo_surface_flush(dc.target);  // the program may read the pixels directly
}

void SetSourceColor(cairo_t* cr, COLORREF c) {
  // Alpha is always 1, so every fill or text colour is written opaque.
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

PangoFontDescription* DefaultFontDescription() {
  // One description per thread, never freed. Its 12 pixel size matches the height
  // CreateFontIndirectW gives an lfHeight of 0.
  thread_local PangoFontDescription* description = [] {
    PangoFontDescription* d = pango_font_description_from_string("Sans,WenQuanYi Micro Hei");
    pango_font_description_set_absolute_size(d, 12 * PANGO_SCALE);
    return d;
  }();
  return description;
}

}  // namespace platform::gdi
