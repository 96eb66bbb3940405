/*
 * Hands out one static IMalloc whose Alloc and Free are malloc and free; it answers queries for
 * IUnknown and IMalloc only.
 */
#include "platform/shell/shell_allocator.h"

#include <cstdlib>

namespace {

// Item lists are malloc blocks (platform/shell/special_folders.h), so this allocator is malloc's.
class ShellAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = iid == IID_IUnknown || iid == IID_IMalloc ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // Reference counts stay constant because the instance is static and is never deleted.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T size) override { return std::malloc(size); }
  void Free(void* block) override { std::free(block); }
};

}  // namespace

HRESULT SHGetMalloc(IMalloc** allocator) {
  if (!allocator) return E_POINTER;
  static ShellAllocator instance;
  *allocator = &instance;
  return S_OK;
}
