// The object-embedding interfaces between an embedded object (the web browser) and its host:
// the client site and in-place site the host offers, and the object's IOleObject,
// IOleInPlaceObject, IOleInPlaceActiveObject, IViewObject and IObjectWithSite; besides them the
// host's command target and service provider. Only the members the launcher uses are declared.
// Objects and sites belong to the thread that created them; call them only there.
#pragma once

#include "platform/com/automation.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/window/messages.h"

inline constexpr IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceSite = {0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceActiveObject = {0x00000117, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceFrame = {0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceUIWindow = {0x00000115, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IViewObject = {0x0000010D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IViewObject2 = {0x00000127, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IViewObjectEx = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
inline constexpr IID IID_IAdviseSink = {0x0000010F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IObjectWithSite = {
    0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};
inline constexpr IID IID_IPersistStreamInit = {
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IOleCommandTarget = {
    0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr IID IID_IServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};

// Verbs, aspects and status bits.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD OLEMISC_INVISIBLEATRUNTIME = 0x400;
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
// Sizes of objects are given in HIMETRIC (hundredths of a millimetre); the screen has 96 pixels per inch.
using SIZEL = SIZE;
inline constexpr LONG kHimetricPerInch = 2540;
inline constexpr LONG kPixelsPerInch = 96;
inline LONG PixelsToHimetric(LONG pixels) { return (pixels * kHimetricPerInch + kPixelsPerInch / 2) / kPixelsPerInch; }
inline LONG HimetricToPixels(LONG himetric) {
  return (himetric * kPixelsPerInch + kHimetricPerInch / 2) / kHimetricPerInch;
}

// The frame and document windows of in-place activation: the launcher has none to offer.
struct IOleInPlaceUIWindow : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IOleInPlaceUIWindow;

 protected:
  ~IOleInPlaceUIWindow() = default;
};
struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  using Base = IOleInPlaceUIWindow;
  static constexpr const IID& iid = IID_IOleInPlaceFrame;

 protected:
  ~IOleInPlaceFrame() = default;
};

// The host's side of an embedded object.
struct IOleClientSite : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IOleClientSite;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;

 protected:
  ~IOleClientSite() = default;
};

// The host's side of in-place activation. An object that needs a window of its own asks
// OnInPlaceActivate, then GetWindow for the window to live in and GetWindowContext for its
// rectangle in that window.
struct IOleInPlaceSite : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IOleInPlaceSite;
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                   LPRECT clip) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT OnPosRectChange(LPCRECT position) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

struct IOleObject : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IOleObject;
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  // OLEIVERB_INPLACEACTIVATE (or SHOW): the object activates in `parent` at `position`.
  virtual HRESULT DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;  // HIMETRIC
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;

 protected:
  ~IOleObject() = default;
};

struct IOleInPlaceObject : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IOleInPlaceObject;
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

struct IOleInPlaceActiveObject : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IOleInPlaceActiveObject;
  virtual HRESULT GetWindow(HWND* window) = 0;
  // A keyboard message meant for the object: S_OK when the object took it.
  virtual HRESULT TranslateAccelerator(LPMSG message) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};

// Told by an object when its picture has changed (IViewObject::SetAdvise).
struct IAdviseSink : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IAdviseSink;
  virtual void OnViewChange(DWORD aspect, LONG index) = 0;

 protected:
  ~IAdviseSink() = default;
};

struct IViewObject : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IViewObject;
  // `sink` (null: none) hears of every change of the picture for `aspects`.
  virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
  // Paints the object's current picture into `drawDC`, scaled into `bounds`.
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, void* targetDevice, HDC targetDC, HDC drawDC,
                       LPCRECT bounds, LPCRECT windowBounds, void* continueProc, ULONG_PTR continueArgument) = 0;

 protected:
  ~IViewObject() = default;
};

struct IViewObject2 : IViewObject {
  using Base = IViewObject;
  static constexpr const IID& iid = IID_IViewObject2;
  virtual HRESULT GetExtent(DWORD aspect, LONG index, void* targetDevice, SIZEL* size) = 0;  // HIMETRIC

 protected:
  ~IViewObject2() = default;
};

// Declared so a host can ask for it first; no object here offers it.
struct IViewObjectEx : IViewObject2 {
  using Base = IViewObject2;
  static constexpr const IID& iid = IID_IViewObjectEx;

 protected:
  ~IViewObjectEx() = default;
};

struct IObjectWithSite : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IObjectWithSite;
  virtual HRESULT SetSite(IUnknown* site) = 0;
  virtual HRESULT GetSite(REFIID iid, void** site) = 0;

 protected:
  ~IObjectWithSite() = default;
};

struct IPersistStreamInit : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IPersistStreamInit;
  virtual HRESULT InitNew() = 0;

 protected:
  ~IPersistStreamInit() = default;
};

// Commands the object asks its host about.
struct OLECMD {
  ULONG cmdID;
  DWORD cmdf;
};
struct OLECMDTEXT {
  DWORD cmdtextf;
  ULONG cwActual;
  ULONG cwBuf;
  wchar_t rgwz[1];
};

struct IOleCommandTarget : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IOleCommandTarget;
  virtual HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
  virtual HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) = 0;

 protected:
  ~IOleCommandTarget() = default;
};

struct IServiceProvider : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IServiceProvider;
  virtual HRESULT QueryService(REFGUID service, REFIID iid, void** object) = 0;

 protected:
  ~IServiceProvider() = default;
};
