#pragma once
// printf-style formatting into std::wstring with the Windows C run-time's rules:
// "%s" takes a wide string, "%I64X" a 64-bit value (msvcrt's _vsnwprintf).
#include <cstdarg>
#include <string>

namespace fw {

std::wstring FormatV(const wchar_t* format, va_list args);
std::wstring Format(const wchar_t* format, ...);

// Same for narrow text (serial links, scripts): "%s" takes a narrow string.
std::string FormatAV(const char* format, va_list args);
std::string FormatA(const char* format, ...);

// UTF-16 <-> code-page conversions (CP_ACP for the device links, CP_UTF8 for tests).
std::string ToCodePage(const std::wstring& text, unsigned codePage);
std::wstring FromCodePage(const std::string& text, unsigned codePage);

}  // namespace fw
