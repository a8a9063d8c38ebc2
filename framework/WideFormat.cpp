#include "framework/WideFormat.h"

#include "framework/Win32.h"

#include <cstdio>
#include <vector>

namespace fw {

std::wstring FormatV(const wchar_t* format, va_list args) {
    // msvcrt returns -1 (and may leave no NUL) when the buffer is too small: grow and retry.
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy{};
        va_copy(copy, args);
        const int n = _vsnwprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::wstring(buffer.data(), n);
        if (buffer.size() > (1u << 24)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring Format(const wchar_t* format, ...) {
    va_list args{};
    va_start(args, format);
    std::wstring text = FormatV(format, args);
    va_end(args);
    return text;
}

std::string FormatAV(const char* format, va_list args) {
    std::vector<char> buffer(256);
    for (;;) {
        va_list copy{};
        va_copy(copy, args);
        const int n = _vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        if (buffer.size() > (1u << 24)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string FormatA(const char* format, ...) {
    va_list args{};
    va_start(args, format);
    std::string text = FormatAV(format, args);
    va_end(args);
    return text;
}

std::string ToCodePage(const std::wstring& text, unsigned codePage) {
    if (text.empty()) return {};
    const int n =
        ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromCodePage(const std::string& text, unsigned codePage) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace fw
