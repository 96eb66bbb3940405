/*
 * Creates an embedded object from a class id and places it inside a skin control. DoCreateControl
 * makes the object, either through the class factory of a named library or through COM. It then
 * gives the object a CActiveXSite, initialises it and takes its richest view interface. It asks to
 * be told of picture changes and activates the object in place. During that activation the site
 * calls CreateHostWindow, so a windowed object ends up in a CActiveXWnd that SetPos keeps over the
 * control. ReleaseControl undoes these steps in reverse. The host window's refresh timer polls
 * TakeRefreshDue to decide when to repaint.
 */
#include "ui/control/activex.h"

#include "platform/com/com_runtime.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/dynamic_library.h"
#include "platform/window/caret.h"
#include "platform/window/window.h"
#include "ui/control/activex_site.h"
#include "ui/control/activex_window.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"

namespace SkinUI {

namespace {

// Creates the object through the class factory of the library `module`; null on any failure.
platform::ComPtr<IOleObject> CreateFromModule(const std::wstring& module, const CLSID& clsid, HMODULE& loaded) {
  platform::ComPtr<IOleObject> object;
  HMODULE library = LoadLibraryW(module.c_str());
  if (!library) return object;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunc>(GetProcAddress(library, "DllGetClassObject"));
  platform::ComPtr<IClassFactory> factory;
  if (getClassObject && SUCCEEDED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.put()))) &&
      factory)
    factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(object.put()));
  // The factory's code lives in the library, so the factory is released before the library may be
  // freed below. The library is kept only when an object came out of it.
  factory.reset();
  if (object)
    loaded = library;
  else
    FreeLibrary(library);
  return object;
}

}  // namespace

CActiveXUI::CActiveXUI() {
  // The object lives in this thread's apartment.
  bCoInitialized_ = SUCCEEDED(CoInitialize(nullptr));
}

CActiveXUI::~CActiveXUI() {
  // The object is released before the filter goes and before COM is uninitialised, while the
  // apartment still exists. CoUninitialize runs only when the constructor's CoInitialize
  // succeeded.
  CActiveXUI::ReleaseControl();
  if (pManager_) pManager_->RemoveMessageFilter(this);
  if (bCoInitialized_) CoUninitialize();
}

std::wstring_view CActiveXUI::GetClass() const { return L"ActiveX"; }

void* CActiveXUI::GetInterface(std::wstring_view name) {
  if (EqualsIgnoringCase(name, L"ActiveX")) return this;
  return CControlUI::GetInterface(name);
}

HWND CActiveXUI::GetHostWindow() const { return hwndHost_; }

void CActiveXUI::SetDelayCreate(bool delayCreate) {
  if (bDelayCreate_ == delayCreate) return;
  bDelayCreate_ = delayCreate;
  // Turning delay off creates the object at once, but only when a class id is set and nothing
  // exists yet. Turning delay on leaves an existing object alone.
  if (!delayCreate && clsid_ != CLSID{} && !bCreated_) DoCreateControl();
}

bool CActiveXUI::CreateControl(const CLSID& clsid) {
  clsid_ = clsid;
  // With delay on, the id is only stored and the answer is true. Creation then waits for the first
  // SetPos.
  if (!bDelayCreate_) return DoCreateControl();
  return true;
}

bool CActiveXUI::CreateControl(std::wstring_view clsidText) {
  std::wstring text(clsidText);
  CLSID clsid{};
  // A text that does not parse returns false and keeps the previous class id.
  if (FAILED(CLSIDFromString(text.c_str(), &clsid))) return false;
  return CreateControl(clsid);
}

HRESULT CActiveXUI::GetControl(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!pUnk_) return E_PENDING;
  return pUnk_->QueryInterface(iid, object);
}

void CActiveXUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  // Delay is on by default, so creation happens at "clsid" only if delay is already off, or at
  // "delaycreate" false once a clsid is set. A "modulename" given after that point is not used for
  // the object already made.
  if (name == L"clsid")
    CreateControl(value);
  else if (name == L"modulename")
    SetModuleName(value);
  else if (name == L"delaycreate")
    SetDelayCreate(ParseBool(value));
  else
    CControlUI::SetAttribute(name, value);
}

void CActiveXUI::SetManager(CWindowManagerUI* manager, CControlUI* parent) {
  if (pManager_ && pManager_ != manager) pManager_->RemoveMessageFilter(this);
  CControlUI::SetManager(manager, parent);
  if (pManager_) pManager_->AddMessageFilter(this);
}

void CActiveXUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  // Without a paint window DoCreateControl returns before setting bCreated_, so a later SetPos
  // tries again. Once a window exists, a failed creation leaves bCreated_ set and is not repeated
  // here.
  if (!bCreated_) DoCreateControl();
  if (!pUnk_) return;
  const LONG width = rc.right - rc.left, height = rc.bottom - rc.top;
  // SetExtent expects HIMETRIC units, not pixels.
  SIZEL extent{PixelsToHimetric(width), PixelsToHimetric(height)};
  pUnk_->SetExtent(DVASPECT_CONTENT, &extent);
  platform::ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(pUnk_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.put())))) {
    // The object fills the host window, which covers the control.
    const RECT inHost{0, 0, width, height};
    // With a host window the rectangles are in its client coordinates. Without one they are
    // rcItem_, in the paint window's coordinates.
    inPlace->SetObjectRects(hwndHost_ ? &inHost : &rcItem_, hwndHost_ ? &inHost : &rcItem_);
  }
  if (hwndHost_) MoveWindow(hwndHost_, rc.left, rc.top, width, height, TRUE);
}

void CActiveXUI::SetVisible(bool value) {
  CControlUI::SetVisible(value);
  if (hwndHost_) ShowWindow(hwndHost_, IsVisible() ? SW_SHOW : SW_HIDE);
}

void CActiveXUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  CControlUI::DoPaint(hDC, rcPaint);
  // A windowless object is drawn with the control; a windowed one draws in its own window.
  if (!hwndHost_ && pViewObject_) DrawObject(hDC, rcItem_);
}

LRESULT CActiveXUI::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;  // windowed objects take their input in their own windows
  return 0;
}

bool CActiveXUI::DoCreateControl() {
  // Releasing first lets a new class id replace an earlier object.
  ReleaseControl();
  if (!pManager_ || !pManager_->GetPaintWindow()) return false;  // placed once it has a window
  bCreated_ = true;
  if (!sModuleName_.empty()) pUnk_ = CreateFromModule(sModuleName_, clsid_, hModule_);
  if (!pUnk_ &&
      FAILED(CoCreateInstance(clsid_, nullptr, CLSCTX_ALL, IID_IOleObject, reinterpret_cast<void**>(pUnk_.put()))))
    pUnk_.reset();
  if (!pUnk_) return false;

  pSite_ = new CActiveXSite(this);
  DWORD status = 0;
  pUnk_->GetMiscStatus(DVASPECT_CONTENT, &status);
  // An object with OLEMISC_SETCLIENTSITEFIRST gets its site before InitNew. Any other object gets
  // it afterwards, at the later SetClientSite call.
  const bool siteFirst = status & OLEMISC_SETCLIENTSITEFIRST;
  if (siteFirst) pUnk_->SetClientSite(pSite_);
  platform::ComPtr<IPersistStreamInit> persist;
  if (SUCCEEDED(pUnk_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.put()))) && persist)
    persist->InitNew();
  if (!siteFirst) pUnk_->SetClientSite(pSite_);
  // The interfaces are tried from richest to plainest and kept as IViewObject. Each failed query
  // overwrites the pointer through put().
  for (const IID* viewIid : {&IID_IViewObjectEx, &IID_IViewObject2, &IID_IViewObject})
    if (SUCCEEDED(pUnk_->QueryInterface(*viewIid, reinterpret_cast<void**>(pViewObject_.put()))) && pViewObject_) break;
  // Starting as changed makes the first refresh tick draw.
  bViewChanged_ = true;
  bViewAdvised_ = pViewObject_ && SUCCEEDED(pViewObject_->SetAdvise(DVASPECT_CONTENT, 0, pSite_));
  pUnk_->SetHostNames(L"UIActiveX", nullptr);
  pManager_->SendNotify(this, L"showactivex", 0, 0, false);
  // The site's OnInPlaceActivate runs during DoVerb and creates the host window. Objects invisible
  // at run time are never activated, so they get no host window.
  if (!(status & OLEMISC_INVISIBLEATRUNTIME))
    pUnk_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, pSite_, 0, pManager_->GetPaintWindow(), &rcItem_);
  platform::ComPtr<IObjectWithSite> withSite;
  if (SUCCEEDED(pUnk_->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(withSite.put()))) && withSite)
    withSite->SetSite(static_cast<IOleClientSite*>(pSite_));
  return true;
}

// The object's site links are cut before Close and the pointers are dropped. The site is then
// detached, so callbacks from anything still holding it find no owner. The library is freed only
// after every reference into it is gone.
void CActiveXUI::ReleaseControl() {
  if (pUnk_) {
    platform::ComPtr<IObjectWithSite> withSite;
    if (SUCCEEDED(pUnk_->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(withSite.put()))) && withSite)
      withSite->SetSite(nullptr);
    pUnk_->Close(OLECLOSE_NOSAVE);
    pUnk_->SetClientSite(nullptr);
  }
  if (pViewObject_ && bViewAdvised_) pViewObject_->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
  bViewAdvised_ = false;
  pViewObject_.reset();
  pUnk_.reset();
  if (pSite_) {
    pSite_->Detach();
    pSite_->Release();
    pSite_ = nullptr;
  }
  // DestroyWindow's WM_DESTROY clears hwndHost_ through OnHostWindowDestroyed, so the handle is
  // copied first.
  if (HWND host = hwndHost_) {
    DestroyWindow(host);
    hwndHost_ = nullptr;
  }
  if (hModule_) {
    FreeLibrary(hModule_);
    hModule_ = nullptr;
  }
  bCreated_ = false;
}

HRESULT CActiveXUI::QueryHostInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

HWND CActiveXUI::CreateHostWindow() {
  // At most one host window is made. It is hidden at once if the control is invisible.
  if (!hwndHost_ && pManager_) hwndHost_ = CActiveXWnd::Create(this, pManager_->GetPaintWindow(), rcItem_);
  if (hwndHost_ && !IsVisible()) ShowWindow(hwndHost_, SW_HIDE);
  return hwndHost_;
}

void CActiveXUI::OnHostWindowDestroyed() { hwndHost_ = nullptr; }

// No caret counts as an empty rectangle. For example, an advised object with no new picture and an
// unmoved caret gives false. An object that is not advised gives true on every call. Each call
// clears the change flag.
bool CActiveXUI::TakeRefreshDue() {
  RECT caret{};
  HWND caretWindow = nullptr;
  if (!platform::GetThreadCaret(&caretWindow, &caret)) caret = RECT{};
  const bool caretMoved = !EqualRect(&caret, &rcLastCaret_);
  rcLastCaret_ = caret;
  const bool due = !bViewAdvised_ || bViewChanged_ || caretMoved;
  bViewChanged_ = false;
  return due;
}

void CActiveXUI::DrawObject(HDC hDC, const RECT& rc) {
  // An lindex of -1 asks for the whole content, drawn into rc.
  if (pViewObject_) pViewObject_->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hDC, &rc, nullptr, nullptr, 0);
}

}  // namespace SkinUI
