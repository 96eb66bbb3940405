// Per-thread COM start and stop, object creation by class id, and the task allocator.
//
// CoInitialize makes the calling thread an apartment whose objects deliver their events through
// that thread's message queue; calls are counted and CoUninitialize undoes one. CoCreateInstance
// knows exactly the classes the launcher creates, those of the class table (class_table.h): the
// web browser object (CLSID_WebBrowser) and the shell link (CLSID_ShellLink). Any other class
// answers REGDB_E_CLASSNOTREG; the web browser on a thread without CoInitialize answers
// CO_E_NOTINITIALIZED.
#pragma once

#include <cstddef>

#include "platform/com/automation.h"
#include "platform/com/unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// S_OK the first time on a thread, S_FALSE when it was already initialised. `reserved` must be null.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// Whether the calling thread is inside CoInitialize/CoUninitialize.
bool CoIsThreadInitialized();

inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// What a library that supplies classes hands out through its exported DllGetClassObject.
struct IClassFactory : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IClassFactory;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};
using DllGetClassObjectFunc = HRESULT (*)(REFCLSID classId, REFIID iid, LPVOID* object);

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

// Reads "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (hexadecimal digits in either case);
// E_INVALIDARG (and a zero id) for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* classId);

// Memory handed between objects and callers (names from IMoniker::GetDisplayName ...).
LPVOID CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(LPVOID block);
