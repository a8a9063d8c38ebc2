#pragma once
// Product-coded data files: the file extension names one of the maker's products, whose
// one-byte code decides the layout.
#include <cstdint>
#include <string>

constexpr uint8_t kProductCodeUnknown = 0;
constexpr uint8_t kProductCodeQuodex = 39;

// The product code of the text after the last "." of `path` (all of it when it has
// none), compared without regard to case; kProductCodeUnknown when it names no product.
uint8_t ProductCodeOf(const std::wstring& path);

// Writes a product-coded file of `length` payload bytes (0 allowed; `data` must not be
// null). True only when the whole file was written; a failure leaves no partial file.
bool WriteProductFile(const std::wstring& path, const void* data, uint32_t length);
