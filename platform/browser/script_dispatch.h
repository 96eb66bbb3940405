// The document and script objects a web browser object hands out:
//
//   Document      IHTMLDocument2 + ICustomDoc: its parent window, and SetUIHandler
//   ScriptWindow  the page's window: GetIDsOfNames finds a global, Invoke reads it (a property
//                 get: an object becomes a ScriptObject, a string, number or boolean its value)
//   ScriptObject  one global script object: GetIDsOfNames finds a member, Invoke calls a member
//                 function with string arguments (in the order of the calls) or reads a value
//   FrameDispatch the browser object of a frame in events (it has no members)
//
// They reach the page through a ScriptHostLink that the browser object clears when it goes, so
// they outlive it safely (and then fail with E_FAIL). Lookups ask the page and wait for its
// answer (at most a few seconds); calls do not wait. Owner thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/web_browser_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace platform::browser {

class Page;

class ScriptHost {
 public:
  virtual Page* CurrentPage() = 0;  // null before the first navigation
  virtual void InstallUIHandler(IDocHostUIHandler* handler) = 0;

 protected:
  ~ScriptHost() = default;
};

struct ScriptHostLink {
  ScriptHost* host = nullptr;
};

// Member ids handed out by one object: names in order of first lookup, from 1000 on.
class MemberIds {
 public:
  DISPID IdOf(const std::string& name);
  const std::string* NameOf(DISPID id) const;

 private:
  std::vector<std::string> names_;
};

class Document : public ComObject<IHTMLDocument2, ICustomDoc> {
 public:
  explicit Document(std::shared_ptr<ScriptHostLink> link) : link_(std::move(link)) {}
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;
  HRESULT get_parentWindow(IHTMLWindow2** window) override;
  HRESULT SetUIHandler(IDocHostUIHandler* handler) override;

 private:
  std::shared_ptr<ScriptHostLink> link_;
};

class ScriptWindow : public ComObject<IHTMLWindow2> {
 public:
  explicit ScriptWindow(std::shared_ptr<ScriptHostLink> link) : link_(std::move(link)) {}
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

 private:
  std::shared_ptr<ScriptHostLink> link_;
  MemberIds ids_;
};

class ScriptObject : public ComObject<IDispatch> {
 public:
  ScriptObject(std::shared_ptr<ScriptHostLink> link, std::string global)
      : link_(std::move(link)), global_(std::move(global)) {}
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;

 private:
  std::shared_ptr<ScriptHostLink> link_;
  std::string global_;
  MemberIds ids_;
};

class FrameDispatch : public ComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError) override;
};

}  // namespace platform::browser
