// WindowImplBase: the skinned window base.
//
// While the native window is created (WM_CREATE) it binds its CWindowManagerUI to the window,
// opens the skin package, builds the controls from the description GetSkinFile() (the window is
// the builder callback), attaches them and calls InitWindow. A description that cannot be loaded
// shows "加载资源文件失败" titled "SkinUI" and ends the process with exit code 1. Each message
// goes to its handler below; what a handler leaves unhandled goes to the manager, then to the
// default processing. Clicks on "closebtn", "minbtn", "maxbtn" and "restorebtn" and the Escape
// key work without window code. Belongs to the thread that created the window.
#pragma once

#include <string>

#include "ui/core/notify.h"
#include "ui/core/notify_pump.h"
#include "ui/core/window_manager.h"
#include "ui/core/window_wnd.h"

namespace SkinUI {

// Where a window's description and pictures come from (GetResourceType).
enum UILIB_RESOURCETYPE : UINT {
  UILIB_FILE = 1,         // files in the resource folder
  UILIB_ZIP = 2,          // entries of the zip file GetZIPFileName() in the resource folder
  UILIB_RESOURCE = 3,     // the description is the executable resource of type "xml" whose number
                          // is GetSkinFile(); pictures are files in the resource folder
  UILIB_ZIPRESOURCE = 4,  // entries of the executable resource "ZIPRES" GetResourceID()
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
 public:
  WindowImplBase();

  // Virtual operations after CWindowWnd's, in the order of the window base's table.
  virtual void InitWindow();
  virtual void OnClick(TNotifyUI& msg);
  virtual std::wstring GetSkinFolder() = 0;
  virtual std::wstring GetSkinFile() = 0;
  // Escape closes the window with 1 and answers 1; any other key answers 0.
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
  virtual UILIB_RESOURCETYPE GetResourceType() const;
  virtual std::wstring GetZIPFileName() const;
  virtual LPCWSTR GetResourceID() const;
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // The current style without WS_CAPTION.
  virtual LONG GetStyle();

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

  // INotifyUI: the notification pump ("click" goes to OnClick).
  void Notify(TNotifyUI& msg) override;
  // IMessageFilterUI: Return and Escape key presses go to ResponseDefaultKeyEvent; never handled.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // IDialogBuilderCallback: creates nothing.
  CControlUI* CreateControl(const std::wstring& pstrClass) override;

  CWindowManagerUI& GetManager() { return pm_; }

 protected:
  CWindowManagerUI pm_;

 private:
  // Opens the skin source of GetResourceType(); false when the package resource is missing.
  bool OpenSkinSource();
};

}  // namespace SkinUI
