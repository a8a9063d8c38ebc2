#include "update/CMd5.h"

#include "framework/Handles.h"

#include <cwchar>
#include <memory>
#include <new>

namespace {
constexpr DWORD kPieceSize = 100000;
constexpr DWORD kDigestSize = 16;
}  // namespace

CMd5::CMd5() {
    if (!::CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        provider_ = 0;
        return;
    }
    if (!::CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash_)) hash_ = 0;
}

CMd5::~CMd5() {
    if (hash_) ::CryptDestroyHash(hash_);
    if (provider_) ::CryptReleaseContext(provider_, 0);
}

void CMd5::Update(const void* data, size_t size) {
    if (!Valid() || size == 0) return;
    if (!::CryptHashData(hash_, static_cast<const BYTE*>(data), static_cast<DWORD>(size), 0)) failed_ = true;
}

std::wstring CMd5::HexDigest() {
    if (!Valid()) return {};
    BYTE digest[kDigestSize] = {};
    DWORD size = kDigestSize;
    if (!::CryptGetHashParam(hash_, HP_HASHVAL, digest, &size, 0) || size != kDigestSize) {
        failed_ = true;
        return {};
    }
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring text;
    for (BYTE byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

namespace {

struct FileDigest {
    std::wstring hex;
    unsigned long long bytes = 0;
};

// Only a file on a disk has a digest: a device name ("NUL", "COM1") opens too and reads
// as empty or as whatever the device sends.
FileDigest DigestOfFile(const std::wstring& path) {
    const std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kPieceSize]);
    if (!buffer) return {};
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK) return {};
    CMd5 md5;
    FileDigest digest;
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer.get(), kPieceSize, &read, nullptr)) return {};
        if (read == 0) break;
        md5.Update(buffer.get(), read);
        digest.bytes += read;
    }
    digest.hex = md5.HexDigest();
    return digest;
}

}  // namespace

std::wstring Md5OfFile(const std::wstring& path) { return DigestOfFile(path).hex; }

bool FileMatchesMd5(const std::wstring& path, const std::wstring& md5) {
    const FileDigest digest = DigestOfFile(path);
    return digest.bytes > 0 && !digest.hex.empty() && ::_wcsicmp(digest.hex.c_str(), md5.c_str()) == 0;
}
