/*
 * Presents a page's JavaScript globals to a COM host through IDispatch. ScriptWindow hands out ids
 * for window globals through MemberIds, and it answers each lookup by evaluating an expression in
 * the page's top document, blocking up to five seconds for the value. A global that holds an
 * object or function comes back as a ScriptObject, whose members are read the same way and whose
 * methods are sent to the page without waiting for a result. Document hands out a ScriptWindow and
 * installs the host's UI handler. Every object reaches the page through the shared ScriptHostLink;
 * when its host is gone, the calls return E_FAIL.
 */
#include "platform/browser/script_dispatch.h"

#include <json/json.h>

#include <chrono>
#include <future>
#include <optional>

#include "platform/browser/page.h"
#include "platform/codepage/codepage.h"

namespace platform::browser {

namespace {

// Ids count up from here by position: the third distinct name one object is asked for gets 1002.
constexpr DISPID kFirstMemberId = 1000;
constexpr auto kLookupTimeout = std::chrono::seconds(5);

// Evaluates `expression` in the page's top document and waits for its value (by value).
std::optional<Json::Value> EvaluateNow(Page& page, const std::string& expression) {
  // Held by a shared_ptr so the answer can still be set after a timeout has already returned.
  auto promise = std::make_shared<std::promise<std::optional<Json::Value>>>();
  auto future = promise->get_future();
  page.Evaluate(expression, [promise](const Answer& answer) {
    promise->set_value(answer.ok() ? std::optional<Json::Value>(answer.result) : std::nullopt);
  });
  // A timeout gives nullopt, just like a failed answer.
  if (future.wait_for(kLookupTimeout) != std::future_status::ready) return std::nullopt;
  return future.get();
}

// The name is escaped as a JSON string literal and used as a property key, so "foo" gives
// window["foo"].
std::string Quoted(const std::string& text) { return Json::valueToQuotedString(text.c_str()); }

// window[global] (and [member]) as a script expression.
std::string Path(const std::string& global, const std::string* member = nullptr) {
  std::string path = "window[" + Quoted(global) + "]";
  // Guarded so that a null or undefined global gives undefined rather than a script error:
  // Path("app", &"run") is (window["app"] == null ? undefined : window["app"]["run"]).
  if (member) path = "(" + path + " == null ? undefined : " + path + "[" + Quoted(*member) + "])";
  return path;
}

// The kind of a value: "object" (objects and functions), "string", "number", "boolean",
// "undefined" (null included).
std::string KindOf(Page& page, const std::string& path) {
  auto kind = EvaluateNow(page,
                          "(function (v) { if (v == null) return 'undefined'; var t = typeof v;"
                          " return t === 'function' ? 'object' : t; })(" +
                              path + ")");
  // Empty on a timeout, a failed answer or a non-string value; callers treat empty as E_FAIL.
  return kind && kind->isString() ? kind->asString() : std::string();
}

// Reads the value at `path` into `result`: an object as a ScriptObject (globals only), else the
// value itself.
HRESULT ReadValue(Page& page, const std::shared_ptr<ScriptHostLink>& link, const std::string& path,
                  const std::string* global, VARIANT* result) {
  const std::string kind = KindOf(page, path);
  if (kind.empty()) return E_FAIL;
  // A null result only checks that the value can be read.
  if (!result) return S_OK;
  VariantInit(result);
  // null and undefined both leave the VARIANT empty after VariantInit.
  if (kind == "undefined") return S_OK;
  if (kind == "object") {
    if (!global) return DISP_E_TYPEMISMATCH;  // only globals are reachable as objects
    result->vt = VT_DISPATCH;
    result->pdispVal = new ScriptObject(link, *global);
    return S_OK;
  }
  auto value = EvaluateNow(page, path);
  if (!value) return E_FAIL;
  if (kind == "string") {
    result->vt = VT_BSTR;
    // The UTF-8 text from the page is converted with FromUtf8 before it becomes a BSTR.
    result->bstrVal = SysAllocString(FromUtf8(value->asString()).c_str());
  } else if (kind == "number") {
    result->vt = VT_R8;
    result->dblVal = value->asDouble();
  } else if (kind == "boolean") {
    result->vt = VT_BOOL;
    result->boolVal = value->asBool() ? VARIANT_TRUE : VARIANT_FALSE;
  }
  return S_OK;
}

// Null when the link has no host; CurrentPage may also give null, which every caller checks.
Page* PageOf(const std::shared_ptr<ScriptHostLink>& link) { return link->host ? link->host->CurrentPage() : nullptr; }

}  // namespace

// Linear search; a name keeps its id for the object's lifetime, and names are never removed.
DISPID MemberIds::IdOf(const std::string& name) {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return kFirstMemberId + static_cast<DISPID>(i);
  names_.push_back(name);
  return kFirstMemberId + static_cast<DISPID>(names_.size() - 1);
}

const std::string* MemberIds::NameOf(DISPID id) const {
  // Ids below 1000 or past the last name handed out are not found.
  if (id < kFirstMemberId || id - kFirstMemberId >= static_cast<DISPID>(names_.size())) return nullptr;
  return &names_[id - kFirstMemberId];
}

// Document.

HRESULT Document::GetTypeInfoCount(UINT* count) { return NoTypeInfoCount(count); }
HRESULT Document::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT Document::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) { return NoMemberNames(count, ids); }
HRESULT Document::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT Document::get_parentWindow(IHTMLWindow2** window) {
  // Each call makes a fresh ScriptWindow, so the ids one window gives out are unknown to another.
  if (!window) return E_POINTER;
  *window = new ScriptWindow(link_);
  return S_OK;
}

HRESULT Document::SetUIHandler(IDocHostUIHandler* handler) {
  if (!link_->host) return E_FAIL;
  link_->host->InstallUIHandler(handler);
  return S_OK;
}

// ScriptWindow.

HRESULT ScriptWindow::GetTypeInfoCount(UINT* count) { return NoTypeInfoCount(count); }
HRESULT ScriptWindow::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT ScriptWindow::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Only names[0] is looked up; any further names stay DISPID_UNKNOWN.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  Page* page = PageOf(link_);
  if (!page || !names[0]) return E_FAIL;
  const std::string name = ToUtf8(names[0]);
  const std::string kind = KindOf(*page, Path(name));
  if (kind.empty()) return E_FAIL;
  // A global that is null or undefined counts as an unknown name.
  if (kind == "undefined") return DISP_E_UNKNOWNNAME;
  ids[0] = ids_.IdOf(name);
  return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // named arguments are not supported
}

HRESULT ScriptWindow::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  const std::string* name = ids_.NameOf(id);
  if (!name) return DISP_E_MEMBERNOTFOUND;
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;  // the window's own methods are not offered
  Page* page = PageOf(link_);
  if (!page) return E_FAIL;
  return ReadValue(*page, link_, Path(*name), name, result);
}

// ScriptObject.

HRESULT ScriptObject::GetTypeInfoCount(UINT* count) { return NoTypeInfoCount(count); }
HRESULT ScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT ScriptObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  Page* page = PageOf(link_);
  if (!page || !names[0]) return E_FAIL;
  const std::string member = ToUtf8(names[0]);
  const std::string kind = KindOf(*page, Path(global_, &member));
  if (kind.empty()) return E_FAIL;
  if (kind == "undefined") return DISP_E_UNKNOWNNAME;
  ids[0] = ids_.IdOf(member);
  return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT ScriptObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                             UINT* argumentError) {
  const std::string* member = ids_.NameOf(id);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  Page* page = PageOf(link_);
  if (!page) return E_FAIL;
  if (flags & DISPATCH_METHOD) {
    std::vector<std::string> args;
    const UINT count = params ? params->cArgs : 0;
    for (UINT i = 0; i < count; ++i) {
      // rgvarg holds the arguments in reverse order, so argumentError reports the rgvarg index of
      // the first non-string argument in call order.
      const VARIANT& arg = params->rgvarg[count - 1 - i];  // last argument first
      if (arg.vt != VT_BSTR) {
        if (argumentError) *argumentError = count - 1 - i;
        return DISP_E_TYPEMISMATCH;
      }
      // A null BSTR is passed as an empty string.
      args.push_back(arg.bstrVal ? ToUtf8(arg.bstrVal) : std::string());
    }
    if (result) VariantInit(result);
    // The page runs calls in the order they are made; the host does not wait for the result.
    page->CallGlobalMethod(0, global_, *member, args);
    return S_OK;
  }
  // No global is passed here, so a member that holds an object gives DISP_E_TYPEMISMATCH.
  if (flags & DISPATCH_PROPERTYGET) return ReadValue(*page, link_, Path(global_, member), nullptr, result);
  return DISP_E_MEMBERNOTFOUND;
}

// FrameDispatch.

HRESULT FrameDispatch::GetTypeInfoCount(UINT* count) { return NoTypeInfoCount(count); }
HRESULT FrameDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT FrameDispatch::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  return NoMemberNames(count, ids);
}
// Any id fails, since FrameDispatch has no members of its own.
HRESULT FrameDispatch::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace platform::browser
