#include "devices/CKVTControlHost.h"

#include "devices/CKVTControlEventSink.h"
#include "devices/CKVTControlSite.h"
#include "devices/VariantValues.h"

#include <olectl.h>

// {01E4EF73-5600-4865-970B-A0D1B5FC2135}
const CLSID CKVTControlHost::ControlClassId = {
    0x01E4EF73, 0x5600, 0x4865, {0x97, 0x0B, 0xA0, 0xD1, 0xB5, 0xFC, 0x21, 0x35}};

std::unique_ptr<IKVTDeviceSource> CKVTControlHost::CreateSource(HWND parent, int controlId, IKVTDeviceEvents& events) {
    return Create(parent, controlId, events);
}

std::unique_ptr<CKVTControlHost> CKVTControlHost::Create(HWND parent, int controlId, IKVTDeviceEvents& events,
                                                         HRESULT* failure) {
    auto host = std::make_unique<CKVTControlHost>();
    const HRESULT hr = host->Host(parent, controlId, events);
    if (failure) *failure = hr;
    // A control that cannot be hosted completely is of no use: the watcher takes over.
    if (FAILED(hr)) return nullptr;
    return host;
}

CKVTControlHost::~CKVTControlHost() { TearDown(); }

HRESULT CKVTControlHost::Host(HWND parent, int controlId, IKVTDeviceEvents& events) {
    // Not installed: REGDB_E_CLASSNOTREG; registered but its DLL is gone:
    // 0x8007007E (E_ACCESSDENIED under Wine). Either way there is no control.
    HRESULT hr = ::CoCreateInstance(ControlClassId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&control_));
    if (FAILED(hr)) return hr;

    // Style WS_CHILD only and no size: the control's window lives inside, unseen.
    window_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), ::GetModuleHandleW(nullptr),
                                nullptr);
    if (!window_) return HRESULT_FROM_WIN32(::GetLastError());
    // Swapped in, not assigned: MinGW's ComPtr assigns even a temporary by copy (one AddRef
    // and one Release more), a round trip through the reference count for nothing.
    CKVTControlSite::Make(window_, ::GetAncestor(parent, GA_ROOT)).Swap(site_);
    IOleClientSite* const clientSite = site_.Get();

    // Most controls want their site before initialisation, so they can read
    // ambient properties while they set themselves up; the rest want it after.
    DWORD misc = 0;
    if (FAILED(control_->GetMiscStatus(DVASPECT_CONTENT, &misc))) misc = 0;
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (siteFirst) {
        if (FAILED(hr = control_->SetClientSite(clientSite))) return hr;
        clientSiteSet_ = true;
    }
    fw::ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(control_.As(&persist)) && FAILED(hr = persist->InitNew())) return hr;
    if (!siteFirst) {
        if (FAILED(hr = control_->SetClientSite(clientSite))) return hr;
        clientSiteSet_ = true;
    }

    RECT empty = {};
    activated_ = true;  // even a failed activation may have gone half way: undo it at teardown
    if (FAILED(hr = control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, window_, &empty))) return hr;
    if (FAILED(hr = control_.As(&methods_))) return hr;
    return Connect(events);
}

HRESULT CKVTControlHost::Connect(IKVTDeviceEvents& events) {
    IID eventInterface = {};
    // Without its events the control could never announce the card reader.
    if (!FindEventInterface(eventInterface)) return CONNECT_E_NOCONNECTION;
    fw::ComPtr<IConnectionPointContainer> points;
    HRESULT hr = control_.As(&points);
    if (FAILED(hr)) return hr;
    fw::ComPtr<IConnectionPoint> point;
    if (FAILED(hr = points->FindConnectionPoint(eventInterface, &point))) return hr;
    auto sink = CKVTControlEventSink::Make(eventInterface, events);
    DWORD cookie = 0;
    if (FAILED(hr = point->Advise(static_cast<IDispatch*>(sink.Get()), &cookie))) return hr;
    sink_ = std::move(sink);
    eventPoint_ = std::move(point);
    adviseCookie_ = cookie;
    return S_OK;
}

bool CKVTControlHost::FindEventInterface(IID& eventInterface) const {
    // 1. The control names its default source interface itself.
    fw::ComPtr<IProvideClassInfo2> classInfo2;
    if (SUCCEEDED(control_.As(&classInfo2)) &&
        SUCCEEDED(classInfo2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &eventInterface)))
        return true;

    // 2. Its class's type information: the implemented interface marked default source.
    fw::ComPtr<IProvideClassInfo> classInfo;
    fw::ComPtr<ITypeInfo> coclass;
    if (SUCCEEDED(control_.As(&classInfo)) && SUCCEEDED(classInfo->GetClassInfo(&coclass)) && coclass) {
        TYPEATTR* attributes = nullptr;
        if (SUCCEEDED(coclass->GetTypeAttr(&attributes)) && attributes) {
            const WORD implemented = attributes->cImplTypes;
            coclass->ReleaseTypeAttr(attributes);
            constexpr INT wanted = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
            for (UINT i = 0; i < implemented; ++i) {
                INT flags = 0;
                if (FAILED(coclass->GetImplTypeFlags(i, &flags)) ||
                    (flags & (wanted | IMPLTYPEFLAG_FRESTRICTED)) != wanted)
                    continue;
                HREFTYPE reference = 0;
                fw::ComPtr<ITypeInfo> source;
                TYPEATTR* sourceAttributes = nullptr;
                if (FAILED(coclass->GetRefTypeOfImplType(i, &reference)) ||
                    FAILED(coclass->GetRefTypeInfo(reference, &source)) || !source ||
                    FAILED(source->GetTypeAttr(&sourceAttributes)) || !sourceAttributes)
                    break;
                eventInterface = sourceAttributes->guid;
                source->ReleaseTypeAttr(sourceAttributes);
                return true;
            }
        }
    }

    // 3. The first connection point the control offers.
    fw::ComPtr<IConnectionPointContainer> points;
    fw::ComPtr<IEnumConnectionPoints> all;
    fw::ComPtr<IConnectionPoint> first;
    ULONG fetched = 0;
    return SUCCEEDED(control_.As(&points)) && SUCCEEDED(points->EnumConnectionPoints(&all)) && all &&
           all->Next(1, &first, &fetched) == S_OK && fetched == 1 && first &&
           SUCCEEDED(first->GetConnectionInterface(&eventInterface));
}

unsigned long CKVTControlHost::CallMethod(long dispId, std::optional<long> argument) {
    if (!methods_) return 0;
    VARIANT value;
    ::VariantInit(&value);
    DISPPARAMS params = {};
    if (argument) {
        value.vt = VT_I4;
        value.lVal = *argument;
        params.rgvarg = &value;
        params.cArgs = 1;
    }
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception = {};
    UINT argError = 0;
    const HRESULT hr = methods_->Invoke(static_cast<DISPID>(dispId), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                        &params, &result, &exception, &argError);
    // A failing control may describe its failure; those texts are ours to free.
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    const unsigned long answer = SUCCEEDED(hr) ? devices::VariantUInt32(result).value_or(0) : 0;
    ::VariantClear(&result);
    return answer;
}

void CKVTControlHost::TearDown() {
    // The order a control expects: stop its events, leave the window, close,
    // drop its hold on our site, and only then let it go.
    if (sink_) sink_->Detach();
    if (eventPoint_) eventPoint_->Unadvise(adviseCookie_);
    eventPoint_.Reset();
    methods_.Reset();
    if (control_) {
        fw::ComPtr<IOleInPlaceObject> inPlace;
        if (activated_ && SUCCEEDED(control_.As(&inPlace))) inPlace->InPlaceDeactivate();
        inPlace.Reset();
        control_->Close(OLECLOSE_NOSAVE);
        if (clientSiteSet_) control_->SetClientSite(nullptr);
        control_.Reset();
    }
    sink_.Reset();
    site_.Reset();
    if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
    window_ = nullptr;
}
