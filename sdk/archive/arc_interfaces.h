// The 7-Zip library's interfaces as this program declares them.
//
// Each is a plain struct of pure virtual methods deriving from the three-slot IUnknown, with no
// virtual destructor: the library calls our objects by slot number, so the order of the methods
// below is part of the binary interface and must not change. Every method is called without
// exceptions being allowed to pass, so implementations catch everything (Callback::Guard).
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "sdk/archive/arc_types.h"

namespace arc7z {

// All interface ids of the library: 23170F69-40C1-278A-0000-00GG00SS0000.
constexpr GUID ArcInterfaceId(BYTE group, BYTE sub) {
  return {0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, group, 0x00, sub, 0x00, 0x00}};
}
// Archive handler class ids: 23170F69-40C1-278A-1000-000110XX0000, XX the format number.
constexpr GUID ArcHandlerClassId(BYTE format) {
  return {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, format, 0x00, 0x00}};
}

inline constexpr IID IID_ISequentialInStream = ArcInterfaceId(0x03, 0x01);
inline constexpr IID IID_ISequentialOutStream = ArcInterfaceId(0x03, 0x02);
inline constexpr IID IID_IInStream = ArcInterfaceId(0x03, 0x03);
inline constexpr IID IID_IOutStream = ArcInterfaceId(0x03, 0x04);
inline constexpr IID IID_IStreamGetSize = ArcInterfaceId(0x03, 0x06);
inline constexpr IID IID_IProgress = ArcInterfaceId(0x00, 0x05);
inline constexpr IID IID_ICompressProgressInfo = ArcInterfaceId(0x04, 0x04);
inline constexpr IID IID_ICryptoGetTextPassword = ArcInterfaceId(0x05, 0x10);
inline constexpr IID IID_IArchiveOpenCallback = ArcInterfaceId(0x06, 0x10);
inline constexpr IID IID_IArchiveExtractCallback = ArcInterfaceId(0x06, 0x20);
inline constexpr IID IID_IArchiveOpenVolumeCallback = ArcInterfaceId(0x06, 0x30);
inline constexpr IID IID_IArchiveOpenSetSubArchiveName = ArcInterfaceId(0x06, 0x50);
inline constexpr IID IID_IInArchive = ArcInterfaceId(0x06, 0x60);
inline constexpr IID IID_ISetProperties = ArcInterfaceId(0x06, 0x03);

#define ARC7Z_INTERFACE(name, base) \
  using Base = base;                \
  static constexpr const IID& iid = IID_##name

struct ISequentialInStream : IUnknown {
  ARC7Z_INTERFACE(ISequentialInStream, IUnknown);
  virtual HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processed) = 0;
};

struct IInStream : ISequentialInStream {
  ARC7Z_INTERFACE(IInStream, ISequentialInStream);
  virtual HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) = 0;
};

struct IStreamGetSize : IUnknown {
  ARC7Z_INTERFACE(IStreamGetSize, IUnknown);
  virtual HRESULT GetSize(std::uint64_t* size) = 0;
};

struct ISequentialOutStream : IUnknown {
  ARC7Z_INTERFACE(ISequentialOutStream, IUnknown);
  virtual HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) = 0;
};

struct IOutStream : ISequentialOutStream {
  ARC7Z_INTERFACE(IOutStream, ISequentialOutStream);
  virtual HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(std::uint64_t newSize) = 0;
};

struct IProgress : IUnknown {
  ARC7Z_INTERFACE(IProgress, IUnknown);
  virtual HRESULT SetTotal(std::uint64_t total) = 0;  // by value
  virtual HRESULT SetCompleted(const std::uint64_t* completed) = 0;
};

struct ICompressProgressInfo : IUnknown {
  ARC7Z_INTERFACE(ICompressProgressInfo, IUnknown);
  virtual HRESULT SetRatioInfo(const std::uint64_t* inSize, const std::uint64_t* outSize) = 0;
};

struct ICryptoGetTextPassword : IUnknown {
  ARC7Z_INTERFACE(ICryptoGetTextPassword, IUnknown);
  virtual HRESULT CryptoGetTextPassword(BSTR* password) = 0;
};

struct IArchiveOpenCallback : IUnknown {
  ARC7Z_INTERFACE(IArchiveOpenCallback, IUnknown);
  // Both take pointers, either of which may be null.
  virtual HRESULT SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) = 0;
  virtual HRESULT SetCompleted(const std::uint64_t* files, const std::uint64_t* bytes) = 0;
};

struct IArchiveOpenVolumeCallback : IUnknown {
  ARC7Z_INTERFACE(IArchiveOpenVolumeCallback, IUnknown);
  virtual HRESULT GetProperty(PROPID propId, PROPVARIANT* value) = 0;
  virtual HRESULT GetStream(const wchar_t* name, IInStream** stream) = 0;
};

struct IArchiveOpenSetSubArchiveName : IUnknown {
  ARC7Z_INTERFACE(IArchiveOpenSetSubArchiveName, IUnknown);
  virtual HRESULT SetSubArchiveName(const wchar_t* name) = 0;
};

struct IArchiveExtractCallback : IProgress {
  ARC7Z_INTERFACE(IArchiveExtractCallback, IProgress);
  virtual HRESULT GetStream(std::uint32_t index, ISequentialOutStream** stream, std::int32_t askMode) = 0;
  virtual HRESULT PrepareOperation(std::int32_t askMode) = 0;
  virtual HRESULT SetOperationResult(std::int32_t result) = 0;
};

// Settings of an archive handler by name ("mt": the number of threads that decode).
struct ISetProperties : IUnknown {
  ARC7Z_INTERFACE(ISetProperties, IUnknown);
  virtual HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values, std::uint32_t count) = 0;
};

struct IInArchive : IUnknown {
  ARC7Z_INTERFACE(IInArchive, IUnknown);
  virtual HRESULT Open(IInStream* stream, const std::uint64_t* maxCheckStartPosition,
                       IArchiveOpenCallback* callback) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT GetNumberOfItems(std::uint32_t* count) = 0;
  virtual HRESULT GetProperty(std::uint32_t index, PROPID propId, PROPVARIANT* value) = 0;
  // indices == null with count (UInt32)-1 means every item.
  virtual HRESULT Extract(const std::uint32_t* indices, std::uint32_t count, std::int32_t testMode,
                          IArchiveExtractCallback* callback) = 0;
  virtual HRESULT GetArchiveProperty(PROPID propId, PROPVARIANT* value) = 0;
  virtual HRESULT GetNumberOfProperties(std::uint32_t* count) = 0;
  virtual HRESULT GetPropertyInfo(std::uint32_t index, BSTR* name, PROPID* propId, VARTYPE* type) = 0;
  virtual HRESULT GetNumberOfArchiveProperties(std::uint32_t* count) = 0;
  virtual HRESULT GetArchivePropertyInfo(std::uint32_t index, BSTR* name, PROPID* propId, VARTYPE* type) = 0;
};

#undef ARC7Z_INTERFACE

}  // namespace arc7z
