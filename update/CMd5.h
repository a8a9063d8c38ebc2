#pragma once
// MD5 digests (RFC 1321) computed by the Windows cryptography API, fed in pieces.
#include "framework/Win32.h"

#include <wincrypt.h>

#include <cstddef>
#include <string>

class CMd5 {
public:
    CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;
    ~CMd5();

    // False when the cryptography provider could not be had or a piece was refused.
    bool Valid() const { return hash_ != 0 && !failed_; }
    void Update(const void* data, size_t size);
    // The digest as 32 lower-case hexadecimal digits; empty when not Valid. Ends the hash.
    std::wstring HexDigest();

private:
    HCRYPTPROV provider_ = 0;
    HCRYPTHASH hash_ = 0;
    bool failed_ = false;
};

// The file's digest as 32 lower-case hexadecimal digits, read in pieces of 100000 bytes;
// empty when the file cannot be read or is not a file on a disk (a device name).
std::wstring Md5OfFile(const std::wstring& path);
// True when the file's digest equals md5 without regard to case. An empty file never
// matches: every empty file, and every device that reads as one, has the same digest.
bool FileMatchesMd5(const std::wstring& path, const std::wstring& md5);
