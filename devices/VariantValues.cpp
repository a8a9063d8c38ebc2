#include "devices/VariantValues.h"

namespace devices {

namespace {

// VariantChangeType into an owned copy, so the source is never touched.
class Converted {
public:
    Converted(const VARIANT& value, VARTYPE type) {
        ::VariantInit(&variant_);
        ok_ = SUCCEEDED(::VariantChangeType(&variant_, const_cast<VARIANT*>(&value), 0, type));
    }
    ~Converted() { ::VariantClear(&variant_); }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;

    bool ok() const { return ok_; }
    const VARIANT& get() const { return variant_; }

private:
    VARIANT variant_{};
    bool ok_ = false;
};

}  // namespace

std::optional<unsigned long> VariantUInt32(const VARIANT& value) {
    if (Converted asUnsigned(value, VT_UI4); asUnsigned.ok()) return asUnsigned.get().ulVal;
    if (Converted asSigned(value, VT_I4); asSigned.ok()) return static_cast<unsigned long>(asSigned.get().lVal);
    return std::nullopt;
}

std::optional<long> VariantInt32(const VARIANT& value) {
    if (Converted asSigned(value, VT_I4); asSigned.ok()) return asSigned.get().lVal;
    return std::nullopt;
}

std::optional<std::wstring> VariantText(const VARIANT& value) {
    Converted text(value, VT_BSTR);
    if (!text.ok()) return std::nullopt;
    const BSTR bstr = text.get().bstrVal;
    return std::wstring(bstr ? bstr : L"", ::SysStringLen(bstr));
}

}  // namespace devices
