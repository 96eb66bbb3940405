/*
 * Reaches a named global object of the browser's current page by walking from the browser to its
 * document and then its script window. It calls that object's functions by name with one string
 * argument. Names are resolved through IDispatch at each call, so a function the page replaces is
 * the one that runs.
 */
#include "web/page_script_object.h"

#include <optional>

#include "platform/codepage/codepage.h"

namespace web_bridge {

namespace {

// The dispatch id of `name` on `object`; none when the lookup fails.
std::optional<DISPID> MemberId(IDispatch* object, const wchar_t* name) {
  // GetIDsOfNames takes non-const name pointers, so the name is copied into a writable buffer
  // rather than cast.
  std::wstring copy(name);
  LPOLESTR names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return std::nullopt;
  return id;
}

// Frees whatever the VARIANT holds (a BSTR, an interface reference) when it leaves scope, on every
// return path.
struct VariantHolder {
  VARIANT value;
  VariantHolder() { VariantInit(&value); }
  ~VariantHolder() { VariantClear(&value); }
  VariantHolder(const VariantHolder&) = delete;
  VariantHolder& operator=(const VariantHolder&) = delete;
};

}  // namespace

PageScriptObject PageScriptObject::Global(IWebBrowser2* browser, const wchar_t* name) {
  PageScriptObject result;
  if (!browser) return result;
  platform::ComPtr<IDispatch> documentDispatch;
  if (FAILED(browser->get_Document(documentDispatch.put())) || !documentDispatch) return result;
  platform::ComPtr<IHTMLDocument2> document;
  if (FAILED(documentDispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(document.put()))) ||
      !document)
    return result;
  platform::ComPtr<IHTMLWindow2> window;
  if (FAILED(document->get_parentWindow(window.put())) || !window) return result;

  const std::optional<DISPID> id = MemberId(window.get(), name);
  if (!id) return result;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VariantHolder property;
  if (FAILED(window->Invoke(*id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &property.value, nullptr,
                            nullptr)))
    return result;
  if (property.value.vt != VT_DISPATCH || !property.value.pdispVal) return result;
  // The holder's VariantClear releases the property's own reference, so a second one is taken here
  // for the result to keep.
  property.value.pdispVal->AddRef();
  result.object_ = platform::ComPtr<IDispatch>::Adopt(property.value.pdispVal);
  return result;
}

bool PageScriptObject::CallWithText(const wchar_t* method, const std::string& text) const {
  if (!object_) return false;
  const std::optional<DISPID> id = MemberId(object_.get(), method);
  if (!id) return false;
  const std::wstring wide = platform::FromCodePage(CP_ACP, text);
  VariantHolder argument;
  argument.value.vt = VT_BSTR;
  // The length is taken from the wide text, so embedded nulls survive. The holder's VariantClear
  // frees the string after the call.
  argument.value.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  DISPPARAMS params{&argument.value, nullptr, 1, 0};
  VariantHolder ignored;
  // Invoke's result is not checked. Once the member name resolved, CallWithText reports true.
  object_->Invoke(*id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, &ignored.value, nullptr, nullptr);
  return true;
}

}  // namespace web_bridge
