#include "devices/CKVTDeviceManager.h"

#include "devices/CKVTFtdiWatcher.h"

void CKVTDeviceManager::Create(HWND parent, IKVTDeviceEvents& events, std::function<bool()> readerOpen,
                               const ControlFactory& createControl) {
    source_.reset();
    if (createControl) source_ = createControl(parent, ControlId, events);
    usesControl_ = source_ != nullptr;
    // Without the control the terminal would never open its card reader.
    if (!source_) source_ = std::make_unique<CKVTFtdiWatcher>(events, std::move(readerOpen));
}

unsigned long CKVTDeviceManager::CallMethod(long dispId, std::optional<long> argument) {
    return source_ ? source_->CallMethod(dispId, argument) : 0;
}
