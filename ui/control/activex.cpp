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
  m_bCoInitialized = SUCCEEDED(CoInitialize(nullptr));
}

CActiveXUI::~CActiveXUI() {
  CActiveXUI::ReleaseControl();
  if (m_pManager) m_pManager->RemoveMessageFilter(this);
  if (m_bCoInitialized) CoUninitialize();
}

std::wstring_view CActiveXUI::GetClass() const { return L"ActiveX"; }

void* CActiveXUI::GetInterface(std::wstring_view name) {
  if (EqualsIgnoringCase(name, L"ActiveX")) return this;
  return CControlUI::GetInterface(name);
}

HWND CActiveXUI::GetHostWindow() const { return m_hwndHost; }

void CActiveXUI::SetDelayCreate(bool delayCreate) {
  if (m_bDelayCreate == delayCreate) return;
  m_bDelayCreate = delayCreate;
  if (!delayCreate && m_clsid != CLSID{} && !m_bCreated) DoCreateControl();
}

bool CActiveXUI::CreateControl(const CLSID& clsid) {
  m_clsid = clsid;
  if (!m_bDelayCreate) return DoCreateControl();
  return true;
}

bool CActiveXUI::CreateControl(std::wstring_view clsidText) {
  std::wstring text(clsidText);
  CLSID clsid{};
  if (FAILED(CLSIDFromString(text.c_str(), &clsid))) return false;
  return CreateControl(clsid);
}

HRESULT CActiveXUI::GetControl(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!m_pUnk) return E_PENDING;
  return m_pUnk->QueryInterface(iid, object);
}

void CActiveXUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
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
  if (m_pManager && m_pManager != manager) m_pManager->RemoveMessageFilter(this);
  CControlUI::SetManager(manager, parent);
  if (m_pManager) m_pManager->AddMessageFilter(this);
}

void CActiveXUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  if (!m_bCreated) DoCreateControl();
  if (!m_pUnk) return;
  const LONG width = rc.right - rc.left, height = rc.bottom - rc.top;
  SIZEL extent{PixelsToHimetric(width), PixelsToHimetric(height)};
  m_pUnk->SetExtent(DVASPECT_CONTENT, &extent);
  platform::ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(m_pUnk->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.put())))) {
    // The object fills the host window, which covers the control.
    const RECT inHost{0, 0, width, height};
    inPlace->SetObjectRects(m_hwndHost ? &inHost : &m_rcItem, m_hwndHost ? &inHost : &m_rcItem);
  }
  if (m_hwndHost) MoveWindow(m_hwndHost, rc.left, rc.top, width, height, TRUE);
}

void CActiveXUI::SetVisible(bool value) {
  CControlUI::SetVisible(value);
  if (m_hwndHost) ShowWindow(m_hwndHost, IsVisible() ? SW_SHOW : SW_HIDE);
}

void CActiveXUI::DoPaint(HDC hDC, const RECT& rcPaint) {
  CControlUI::DoPaint(hDC, rcPaint);
  // A windowless object is drawn with the control; a windowed one draws in its own window.
  if (!m_hwndHost && m_pViewObject) DrawObject(hDC, m_rcItem);
}

LRESULT CActiveXUI::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;  // windowed objects take their input in their own windows
  return 0;
}

bool CActiveXUI::DoCreateControl() {
  ReleaseControl();
  if (!m_pManager || !m_pManager->GetPaintWindow()) return false;  // placed once it has a window
  m_bCreated = true;
  if (!m_sModuleName.empty()) m_pUnk = CreateFromModule(m_sModuleName, m_clsid, m_hModule);
  if (!m_pUnk &&
      FAILED(CoCreateInstance(m_clsid, nullptr, CLSCTX_ALL, IID_IOleObject, reinterpret_cast<void**>(m_pUnk.put()))))
    m_pUnk.reset();
  if (!m_pUnk) return false;

  m_pSite = new CActiveXSite(this);
  DWORD status = 0;
  m_pUnk->GetMiscStatus(DVASPECT_CONTENT, &status);
  const bool siteFirst = status & OLEMISC_SETCLIENTSITEFIRST;
  if (siteFirst) m_pUnk->SetClientSite(m_pSite);
  platform::ComPtr<IPersistStreamInit> persist;
  if (SUCCEEDED(m_pUnk->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.put()))) && persist)
    persist->InitNew();
  if (!siteFirst) m_pUnk->SetClientSite(m_pSite);
  for (const IID* viewIid : {&IID_IViewObjectEx, &IID_IViewObject2, &IID_IViewObject})
    if (SUCCEEDED(m_pUnk->QueryInterface(*viewIid, reinterpret_cast<void**>(m_pViewObject.put()))) && m_pViewObject)
      break;
  m_bViewChanged = true;
  m_bViewAdvised = m_pViewObject && SUCCEEDED(m_pViewObject->SetAdvise(DVASPECT_CONTENT, 0, m_pSite));
  m_pUnk->SetHostNames(L"UIActiveX", nullptr);
  m_pManager->SendNotify(this, L"showactivex", 0, 0, false);
  if (!(status & OLEMISC_INVISIBLEATRUNTIME))
    m_pUnk->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_pSite, 0, m_pManager->GetPaintWindow(), &m_rcItem);
  platform::ComPtr<IObjectWithSite> withSite;
  if (SUCCEEDED(m_pUnk->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(withSite.put()))) && withSite)
    withSite->SetSite(static_cast<IOleClientSite*>(m_pSite));
  return true;
}

void CActiveXUI::ReleaseControl() {
  if (m_pUnk) {
    platform::ComPtr<IObjectWithSite> withSite;
    if (SUCCEEDED(m_pUnk->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(withSite.put()))) && withSite)
      withSite->SetSite(nullptr);
    m_pUnk->Close(OLECLOSE_NOSAVE);
    m_pUnk->SetClientSite(nullptr);
  }
  if (m_pViewObject && m_bViewAdvised) m_pViewObject->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
  m_bViewAdvised = false;
  m_pViewObject.reset();
  m_pUnk.reset();
  if (m_pSite) {
    m_pSite->Detach();
    m_pSite->Release();
    m_pSite = nullptr;
  }
  if (HWND host = m_hwndHost) {
    DestroyWindow(host);
    m_hwndHost = nullptr;
  }
  if (m_hModule) {
    FreeLibrary(m_hModule);
    m_hModule = nullptr;
  }
  m_bCreated = false;
}

HRESULT CActiveXUI::QueryHostInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

HWND CActiveXUI::CreateHostWindow() {
  if (!m_hwndHost && m_pManager) m_hwndHost = CActiveXWnd::Create(this, m_pManager->GetPaintWindow(), m_rcItem);
  if (m_hwndHost && !IsVisible()) ShowWindow(m_hwndHost, SW_HIDE);
  return m_hwndHost;
}

void CActiveXUI::OnHostWindowDestroyed() { m_hwndHost = nullptr; }

bool CActiveXUI::TakeRefreshDue() {
  RECT caret{};
  HWND caretWindow = nullptr;
  if (!platform::GetThreadCaret(&caretWindow, &caret)) caret = RECT{};
  const bool caretMoved = !EqualRect(&caret, &m_rcLastCaret);
  m_rcLastCaret = caret;
  const bool due = !m_bViewAdvised || m_bViewChanged || caretMoved;
  m_bViewChanged = false;
  return due;
}

void CActiveXUI::DrawObject(HDC hDC, const RECT& rc) {
  if (m_pViewObject)
    m_pViewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hDC, &rc, nullptr, nullptr, 0);
}

}  // namespace SkinUI
