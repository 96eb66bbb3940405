// CActiveXUI: a control that hosts an embedded object (created by class id), gives it a client
// site and places it in the window at the control's rectangle.
//
// An object that needs a window lives in a host child window of the class "ActiveXWnd" (title
// "UIActiveX") at the control's rectangle. In a layered window the host window is a native child
// window of the manager, captured with WM_PRINT (the object's IViewObject::Draw, plus the thread's
// caret as a one-pixel line) and marked dirty every 50 ms (timer id 20), so the window's picture
// follows the object's. The object is created at once when "delaycreate" is false, otherwise at
// the first positioning. The constructor initialises COM on its thread.
// (A tick marks the area dirty only when there is something new to show: a new picture of the
// object, which it reports through IViewObject::SetAdvise, or a moved caret; an object that does
// not report its changes is captured on every tick.)
// A control and its object belong to the thread of its window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/browser/ole_interfaces.h"
#include "platform/com/com_ptr.h"
#include "ui/core/control.h"
#include "ui/core/notify.h"

namespace SkinUI {

class CActiveXSite;

// The host window's class and title, its refresh timer in layered windows and that timer's period.
inline constexpr const wchar_t* kActiveXWindowClass = L"ActiveXWnd";
inline constexpr const wchar_t* kActiveXWindowTitle = L"UIActiveX";
inline constexpr UINT_PTR kActiveXRefreshTimerId = 20;
inline constexpr UINT kActiveXRefreshPeriodMs = 50;

class CActiveXUI : public CControlUI, public IMessageFilterUI {
 public:
  CActiveXUI();
  ~CActiveXUI() override;

  std::wstring_view GetClass() const override;  // "ActiveX"
  // "ActiveX" (without regard to case) answers this control; other names as CControlUI does.
  void* GetInterface(std::wstring_view name) override;

  // The host window of a windowed object, null otherwise.
  HWND GetHostWindow() const;

  bool IsDelayCreate() const { return bDelayCreate_; }
  void SetDelayCreate(bool delayCreate);
  // Sets the class id; creates the object at once when delay-create is off. False for a text
  // that is no class id ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}") or when creating failed.
  bool CreateControl(const CLSID& clsid);
  bool CreateControl(std::wstring_view clsidText);
  const CLSID& GetClsid() const { return clsid_; }
  const std::wstring& GetModuleName() const { return sModuleName_; }
  void SetModuleName(std::wstring_view name) { sModuleName_ = name; }
  bool IsCreated() const { return bCreated_; }
  // The object as `iid`; E_NOINTERFACE (or E_PENDING before creation).
  HRESULT GetControl(REFIID iid, void** object);

  // Attributes: "clsid", "modulename", "delaycreate" (then CControlUI's).
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void SetManager(CWindowManagerUI* manager, CControlUI* parent) override;
  void SetPos(const RECT& rc) override;
  void SetVisible(bool value) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

  // IMessageFilterUI: mouse messages over a windowless object go to it (none is windowless here).
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 protected:
  // Creates the object (steps of the class comment) and answers whether it exists afterwards.
  virtual bool DoCreateControl();
  // Undoes everything DoCreateControl did; the control is then empty.
  virtual void ReleaseControl();
  // Interfaces the object asks of its host through the client site beyond the site's own
  // (IOleClientSite, IOleInPlaceSite): S_OK with a reference, else E_NOINTERFACE. None here.
  virtual HRESULT QueryHostInterface(REFIID iid, void** object);

  CLSID clsid_{};
  std::wstring sModuleName_;
  bool bCreated_ = false;
  bool bDelayCreate_ = true;
  platform::ComPtr<IOleObject> pUnk_;
  platform::ComPtr<IViewObject> pViewObject_;

 private:
  friend class CActiveXSite;
  friend class CActiveXWnd;
  // The site calls these: the object activates in a window of its own.
  HWND CreateHostWindow();
  void OnHostWindowDestroyed();
  // Draws the object into `hDC` over `rc` (WM_PRINT of the host window).
  void DrawObject(HDC hDC, const RECT& rc);
  // Whether a refresh tick has something new to show: always, unless the object tells of its
  // picture's changes; then only after a change (or a move of the caret drawn over it).
  bool TakeRefreshDue();

  CActiveXSite* pSite_ = nullptr;  // its own reference, released with the object
  HWND hwndHost_ = nullptr;
  bool bCoInitialized_ = false;
  HMODULE hModule_ = nullptr;  // the library that supplied the object, if any
  bool bViewAdvised_ = false;  // the object tells the site when its picture changes
  bool bViewChanged_ = true;
  RECT rcLastCaret_{};  // the caret line in the last picture (empty: none)
};

}  // namespace SkinUI
