// Notifications and the small interfaces a window offers its manager and builder.
//
// TNotifyUI: one notification record ("windowinit", "click", "setfocus", "killfocus" ...).
// INotifyUI receives notifications, IMessageFilterUI sees window messages before the manager,
// IDialogBuilderCallback creates controls for tags the toolkit does not know, ITranslateAccelerator
// sees keyboard messages before they are dispatched.
// All are called on the thread of the window they belong to.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/window/messages.h"

namespace SkinUI {

class CControlUI;

struct TNotifyUI {
  std::wstring sType;
  std::wstring sVirtualWnd;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;  // milliseconds, steady clock
  POINT ptMouse{};
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

class IMessageFilterUI {
 public:
  // Sets `bHandled` to keep the message from the manager and the default processing.
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;

 protected:
  ~IMessageFilterUI() = default;
};

class ITranslateAccelerator {
 public:
  // Offered a keyboard message before it is dispatched; answers S_OK when it consumed it.
  virtual LRESULT TranslateAccelerator(MSG* pMsg) = 0;

 protected:
  ~ITranslateAccelerator() = default;
};

class IDialogBuilderCallback {
 public:
  // A new control for the tag, owned by the caller from then on; null when the tag is unknown.
  virtual CControlUI* CreateControl(const std::wstring& pstrClass) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

}  // namespace SkinUI
