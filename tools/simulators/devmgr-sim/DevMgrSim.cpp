// devmgr-sim.dll: an in-process ActiveX control that stands in for the maker's
// device-manager control in tests. It behaves as strictly as a real control:
// its methods work only once it has a client site, has been initialised and is
// active in place; it reads the ambient UserMode and fires events only in user
// mode; it holds its host's site, frame and sinks until it is told to let go.
// Tests drive it (event queue, method 1's answer, how it names its event
// interface) and watch it (calls, states, live objects) through DevMgrSimArea.h.
#include "devices/ComObject.h"
#include "devices/PlainDispatch.h"
#include "tools/simulators/LiveToken.h"
#include "tools/simulators/devmgr-sim/DevMgrSimArea.h"

#include <ocidl.h>
#include <olectl.h>

#include <map>
#include <vector>

using devices::ComObject;
using fw::ComPtr;
using namespace devmgr_sim;

namespace {

HINSTANCE g_module = nullptr;
LONG g_locks = 0;
constexpr wchar_t WindowClass[] = L"EbxDevMgrSimWindow";
constexpr UINT_PTR EventTimer = 1;
constexpr UINT EventTimerMs = 20;

// {39C08474-58E2-4816-B995-3F61E6CFA126}: the control's default (incoming) dispinterface.
constexpr IID MethodInterface = {0x39C08474, 0x58E2, 0x4816, {0xB9, 0x95, 0x3F, 0x61, 0xE6, 0xCF, 0xA1, 0x26}};
// {52E1330D-BD65-4224-ABCD-98C7DC408FEC}: a second, non-default source interface.
constexpr IID SecondaryEvents = {0x52E1330D, 0xBD65, 0x4224, {0xAB, 0xCD, 0x98, 0xC7, 0xDC, 0x40, 0x8F, 0xEC}};

Area& Shared() {
    static AreaView view;
    static Area fallback = {};
    return view.ok() ? *view : fallback;
}

void NoteTeardown(char step) {
    char* steps = Shared().teardown;
    const size_t used = strnlen(steps, sizeof(Shared().teardown));
    if (used + 1 < sizeof(Shared().teardown)) steps[used] = step;
}

// Counts the DLL's live objects into the area.
using LiveToken = sim_area::LiveToken<Area, &Shared>;

// A reference on one of the host's objects, counted in the area while held.
template <class T>
class Held {
public:
    Held() = default;
    ~Held() { Reset(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    void Set(T* object) {
        Reset();
        if (!object) return;
        object_ = object;
        ::InterlockedIncrement(&Shared().heldHostReferences);
    }
    // Takes over a reference the caller already owns (not ComPtr::Attach: MinGW's
    // adds a reference of its own).
    void Attach(T* object) {
        Set(object);
        if (object) object->Release();
    }
    void Reset() {
        if (!object_) return;
        object_.Reset();
        ::InterlockedDecrement(&Shared().heldHostReferences);
    }
    T* Get() const { return object_.Get(); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    ComPtr<T> object_;
};

class SimControl;

class SimTypeInfo final : public ComObject<SimTypeInfo, ITypeInfo> {
public:
    // The control's coclass when kind is TKIND_COCLASS, otherwise one of its dispinterfaces.
    SimTypeInfo(TYPEKIND kind, const GUID& guid) {
        attributes_.guid = guid;
        attributes_.lcid = LOCALE_NEUTRAL;
        attributes_.memidConstructor = MEMBERID_NIL;
        attributes_.memidDestructor = MEMBERID_NIL;
        attributes_.typekind = kind;
        attributes_.cbAlignment = 4;
        attributes_.wMajorVerNum = 1;
        if (kind == TKIND_COCLASS) {
            attributes_.cImplTypes = 3;
            attributes_.wTypeFlags = TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL;
        } else {
            attributes_.cbSizeVft = 7 * sizeof(void*);
            attributes_.wTypeFlags = TYPEFLAG_FDISPATCHABLE;
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid == IID_IUnknown || iid == IID_ITypeInfo ? static_cast<ITypeInfo*>(this) : nullptr, out);
    }

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attributes) override {
        if (!attributes) return E_POINTER;
        *attributes = &attributes_;
        return S_OK;
    }
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR*) override {}

    // Implemented interfaces: the methods (default), a secondary source, the events (default source).
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) override {
        if (!flags) return E_POINTER;
        if (attributes_.typekind != TKIND_COCLASS || index >= 3) return TYPE_E_ELEMENTNOTFOUND;
        static constexpr INT table[3] = {IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE,
                                         IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE};
        *flags = table[index];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* reference) override {
        if (!reference) return E_POINTER;
        if (attributes_.typekind != TKIND_COCLASS || index >= 3) return TYPE_E_ELEMENTNOTFOUND;
        *reference = 100 + index;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE reference, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        const GUID* guid = reference == 100   ? &MethodInterface
                           : reference == 101 ? &SecondaryEvents
                           : reference == 102 ? &EventInterface
                                              : nullptr;
        if (attributes_.typekind != TKIND_COCLASS || !guid) return TYPE_E_ELEMENTNOTFOUND;
        return Make(TKIND_DISPATCH, *guid).CopyTo(info);
    }

    // Nothing else is described.
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override { return None(comp); }
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT, FUNCDESC** desc) override { return None(desc); }
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT, VARDESC** desc) override { return None(desc); }
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID, BSTR*, UINT, UINT* count) override {
        if (count) *count = 0;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT STDMETHODCALLTYPE Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID, BSTR* name, BSTR* doc, DWORD* context,
                                               BSTR* helpFile) override {
        if (name) *name = nullptr;
        if (doc) *doc = nullptr;
        if (context) *context = 0;
        if (helpFile) *helpFile = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, PVOID* address) override { return None(address); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, PVOID* object) override { return None(object); }
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR* mops) override { return None(mops); }
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** library, UINT* index) override {
        if (index) *index = 0;
        return None(library);
    }
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC*) override {}
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC*) override {}

private:
    template <class P>
    static HRESULT None(P** out) {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }

    TYPEATTR attributes_ = {};
    LiveToken token_;
};

class SimConnectionPoint final : public ComObject<SimConnectionPoint, IConnectionPoint> {
public:
    SimConnectionPoint(SimControl& owner, const IID& iid);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid == IID_IUnknown || iid == IID_IConnectionPoint ? this : nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = iid_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override {
        if (connections) *connections = nullptr;
        return E_NOTIMPL;
    }

private:
    ComPtr<SimControl> owner_;
    IID iid_;
    LiveToken token_;
};

class SimEnumPoints final : public ComObject<SimEnumPoints, IEnumConnectionPoints> {
public:
    SimEnumPoints(std::vector<ComPtr<IConnectionPoint>> points, size_t next)
        : points_(std::move(points)), next_(next) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid == IID_IUnknown || iid == IID_IEnumConnectionPoints ? this : nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
        if (!points || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        for (; n < count && next_ < points_.size(); ++n, ++next_) points_[next_].CopyTo(&points[n]);
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        next_ += count;
        return next_ <= points_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** copy) override {
        if (!copy) return E_POINTER;
        return Make(points_, next_).CopyTo(copy);
    }

private:
    std::vector<ComPtr<IConnectionPoint>> points_;
    size_t next_;
    LiveToken token_;
};

LRESULT CALLBACK SimWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class SimControl final : public ComObject<SimControl, IOleObject, IOleInPlaceObject, IPersistStreamInit,
                                          devices::PlainDispatch, IConnectionPointContainer, IProvideClassInfo2> {
public:
    SimControl() : discovery_(static_cast<Discovery>(Shared().discovery)) {
        ::InterlockedIncrement(&Shared().liveControls);
    }
    ~SimControl() {
        NoteTeardown('R');
        Deactivate();
        ::InterlockedExchangeAdd(&Shared().advisedSinks, -static_cast<LONG>(sinks_.size()));
        ::InterlockedDecrement(&Shared().liveControls);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        IUnknown* found = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleObject) found = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) found = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) found = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IDispatch || iid == MethodInterface) found = static_cast<IDispatch*>(this);
        else if (iid == IID_IConnectionPointContainer) found = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IProvideClassInfo && discovery_ != DiscoveryConnectionPoints)
            found = static_cast<IProvideClassInfo2*>(this);
        else if (iid == IID_IProvideClassInfo2 && discovery_ == DiscoveryClassInfo2)
            found = static_cast<IProvideClassInfo2*>(this);
        return Answer(found, out);
    }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        if (!site) {
            NoteTeardown('S');
            Deactivate();
        }
        clientSite_.Set(site);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        *site = clientSite_.Get();
        if (*site) (*site)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        NoteTeardown('C');
        Deactivate();
        Shared().closed = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (moniker) *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override {
        if (data) *data = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
        if (verb == OLEIVERB_INPLACEACTIVATE || verb == OLEIVERB_SHOW || verb == OLEIVERB_UIACTIVATE) return Activate();
        if (verb == OLEIVERB_HIDE) return S_OK;
        return OLEOBJ_S_INVALIDVERB;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override {
        if (verbs) *verbs = nullptr;
        return OLEOBJ_E_NOVERBS;
    }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override { return GetClassID(id); }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* name) override {
        if (name) *name = nullptr;
        return OLE_S_USEREG;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* size) override {
        if (!size) return E_POINTER;
        *size = SIZEL{0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* connection) override {
        if (connection) *connection = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advises) override {
        if (advises) *advises = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
        if (!status) return E_POINTER;
        *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INVISIBLEATRUNTIME | OLEMISC_ACTIVATEWHENVISIBLE |
                  OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = window_;
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        NoteTeardown('D');
        Deactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (window_ && position)
            ::MoveWindow(window_, position->left, position->top, position->right - position->left,
                         position->bottom - position->top, FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }

    // IPersist, IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        if (!id) return E_POINTER;
        *id = ControlClassId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return Initialise(); }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size) return E_POINTER;
        size->QuadPart = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override { return Initialise(); }

    // IDispatch: the methods, by dispatch ID only.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispId, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT* argError) override;

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
        if (!points) return E_POINTER;
        std::vector<ComPtr<IConnectionPoint>> all;
        for (const IID* iid : PointOrder()) all.push_back(SimConnectionPoint::Make(*this, *iid));
        return SimEnumPoints::Make(std::move(all), 0).CopyTo(points);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        for (const IID* offered : PointOrder())
            if (iid == *offered) return SimConnectionPoint::Make(*this, iid).CopyTo(point);
        return CONNECT_E_NOCONNECTION;
    }

    // IProvideClassInfo, IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        // Named by GetGUID alone in that mode, so a host must not need the type information.
        if (discovery_ == DiscoveryClassInfo2) return E_NOTIMPL;
        return SimTypeInfo::Make(TKIND_COCLASS, ControlClassId).CopyTo(info);
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (!guid) return E_POINTER;
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
        *guid = EventInterface;
        return S_OK;
    }

    // The connection points' side.
    HRESULT AddSink(const IID& iid, IUnknown* sink, DWORD* cookie) {
        if (!sink || !cookie) return E_POINTER;
        IUnknown* typed = nullptr;
        if (FAILED(sink->QueryInterface(iid, reinterpret_cast<void**>(&typed))) || !typed)
            return CONNECT_E_CANNOTCONNECT;
        const DWORD id = ++lastCookie_;
        Sink& entry = sinks_[id];
        entry.iid = iid;
        entry.sink.Attach(typed);
        ::InterlockedIncrement(&Shared().advisedSinks);
        *cookie = id;
        return S_OK;
    }
    HRESULT RemoveSink(DWORD cookie) {
        if (sinks_.erase(cookie) == 0) return CONNECT_E_NOCONNECTION;
        NoteTeardown('U');
        ::InterlockedDecrement(&Shared().advisedSinks);
        return S_OK;
    }

    void FirePending();

private:
    struct Sink {
        IID iid = {};
        Held<IUnknown> sink;
    };

    std::vector<const IID*> PointOrder() const {
        if (discovery_ == DiscoveryConnectionPoints) return {&EventInterface, &IID_IPropertyNotifySink};
        return {&IID_IPropertyNotifySink, &EventInterface};
    }

    bool Ready() const { return clientSite_ && initialised_ && active_; }

    HRESULT Initialise() {
        // The site comes first (OLEMISC_SETCLIENTSITEFIRST), and only once initialised.
        if (initialised_) return CO_E_ALREADYINITIALIZED;
        if (!clientSite_) return E_UNEXPECTED;
        initialised_ = true;
        Shared().siteSetBeforeInit = 1;
        Shared().initialised = 1;
        return S_OK;
    }

    HRESULT Activate();
    void Deactivate();
    int32_t AskUserMode() const;
    void Fire(const Event& event);

    Discovery discovery_;
    Held<IOleClientSite> clientSite_;
    Held<IOleInPlaceSite> inPlaceSite_;
    Held<IOleInPlaceFrame> frame_;
    Held<IOleInPlaceUIWindow> document_;
    std::map<DWORD, Sink> sinks_;
    DWORD lastCookie_ = 0;
    HWND window_ = nullptr;
    bool initialised_ = false;
    bool active_ = false;
    int32_t userMode_ = -1;
    LiveToken token_;
};

SimConnectionPoint::SimConnectionPoint(SimControl& owner, const IID& iid) : owner_(&owner), iid_(iid) {}

HRESULT SimConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = owner_.Get();
    owner_->AddRef();
    return S_OK;
}

HRESULT SimConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) { return owner_->AddSink(iid_, sink, cookie); }

HRESULT SimConnectionPoint::Unadvise(DWORD cookie) { return owner_->RemoveSink(cookie); }

int32_t SimControl::AskUserMode() const {
    ComPtr<IDispatch> ambient;
    if (FAILED(clientSite_.Get()->QueryInterface(IID_PPV_ARGS(&ambient)))) return -1;
    DISPPARAMS none = {};
    VARIANT value;
    ::VariantInit(&value);
    HRESULT hr = ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                 &value, nullptr, nullptr);
    int32_t answer = -1;
    if (SUCCEEDED(hr) && SUCCEEDED(::VariantChangeType(&value, &value, 0, VT_BOOL)))
        answer = value.boolVal != VARIANT_FALSE ? 1 : 0;
    ::VariantClear(&value);
    return answer;
}

HRESULT SimControl::Activate() {
    if (active_) return S_OK;
    if (!clientSite_ || !initialised_) {
        ::InterlockedIncrement(&Shared().refusedActivations);
        return E_UNEXPECTED;
    }
    IOleInPlaceSite* site = nullptr;
    if (FAILED(clientSite_.Get()->QueryInterface(IID_PPV_ARGS(&site))) || !site) return E_NOINTERFACE;
    inPlaceSite_.Attach(site);
    if (site->CanInPlaceActivate() != S_OK) {
        inPlaceSite_.Reset();
        return E_FAIL;
    }
    site->OnInPlaceActivate();
    HWND parent = nullptr;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position = {}, clip = {};
    OLEINPLACEFRAMEINFO frameInfo = {};
    frameInfo.cb = sizeof(frameInfo);
    HRESULT hr = site->GetWindow(&parent);
    if (SUCCEEDED(hr)) hr = site->GetWindowContext(&frame, &document, &position, &clip, &frameInfo);
    frame_.Attach(frame);
    document_.Attach(document);
    HWND frameWindow = nullptr;
    // A real control needs a real frame: it talks to it while it is active.
    if (FAILED(hr) || !parent || !frame || FAILED(frame->GetWindow(&frameWindow)) || !frameWindow) {
        ::InterlockedIncrement(&Shared().refusedActivations);
        site->OnInPlaceDeactivate();
        frame_.Reset();
        document_.Reset();
        inPlaceSite_.Reset();
        return E_UNEXPECTED;
    }
    userMode_ = AskUserMode();

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = SimWindowProc;
    windowClass.hInstance = g_module;
    windowClass.lpszClassName = WindowClass;
    ::RegisterClassW(&windowClass);  // already there from an earlier control: fine
    window_ = ::CreateWindowExW(0, WindowClass, L"", WS_CHILD | WS_VISIBLE, position.left, position.top,
                                position.right - position.left, position.bottom - position.top, parent, nullptr,
                                g_module, nullptr);
    if (!window_) {
        Deactivate();
        return E_FAIL;
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetTimer(window_, EventTimer, EventTimerMs, nullptr);
    active_ = true;

    Area& area = Shared();
    area.active = 1;
    area.userMode = userMode_;
    area.frameWindowKnown = 1;
    area.siteWindow = reinterpret_cast<uintptr_t>(parent);
    area.controlWindow = reinterpret_cast<uintptr_t>(window_);
    area.position = position;
    return S_OK;
}

void SimControl::Deactivate() {
    const bool wasActive = active_;
    active_ = false;
    if (window_) {
        ::KillTimer(window_, EventTimer);
        ::DestroyWindow(window_);
        window_ = nullptr;
    }
    if (wasActive && inPlaceSite_) inPlaceSite_.Get()->OnInPlaceDeactivate();
    document_.Reset();
    frame_.Reset();
    inPlaceSite_.Reset();
    if (wasActive) Shared().active = 0;
}

HRESULT SimControl::Invoke(DISPID dispId, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                           UINT* argError) {
    if (!params) return E_INVALIDARG;
    Area& area = Shared();
    const LONG slot = ::InterlockedIncrement(&area.callCount) - 1;
    Call call = {dispId, static_cast<int32_t>(params->cArgs), VT_EMPTY, 0, 0};
    if (params->cArgs > 0) {
        const VARIANT& first = params->rgvarg[params->cArgs - 1];
        call.firstArgType = first.vt;
        VARIANT number;
        ::VariantInit(&number);
        if (SUCCEEDED(::VariantChangeType(&number, const_cast<VARIANT*>(&first), 0, VT_I4)))
            call.firstArgValue = number.lVal;
    }
    call.accepted = Ready() ? 1 : 0;
    if (slot < MaxCalls) area.calls[slot] = call;
    if (!call.accepted) return E_UNEXPECTED;
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;

    ULONG answer = 0;
    switch (dispId) {
        case 13:
        case 4:
            if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            if (call.firstArgType != VT_I4 && call.firstArgType != VT_UI4) {
                if (argError) *argError = 0;
                return DISP_E_TYPEMISMATCH;
            }
            break;
        case 1: {
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            ComPtr<SimControl> self(this);  // a handler may let the control go
            FirePending();
            answer = area.pollAnswer;
            break;
        }
        default: return DISP_E_MEMBERNOTFOUND;
    }
    if (result) {
        ::VariantInit(result);
        result->vt = VT_UI4;
        result->ulVal = answer;
    }
    return S_OK;
}

void SimControl::FirePending() {
    // A control in a designer keeps quiet.
    if (!active_ || userMode_ != 1) return;
    ComPtr<SimControl> self(this);
    Area& area = Shared();
    while (active_ && area.eventsFired < area.eventsQueued && area.eventsFired < MaxEvents) {
        const Event event = area.events[area.eventsFired];
        ::InterlockedIncrement(&area.eventsFired);
        Fire(event);
    }
}

void SimControl::Fire(const Event& event) {
    std::vector<ComPtr<IDispatch>> targets;
    for (const auto& [cookie, entry] : sinks_)
        if (entry.iid == EventInterface) targets.emplace_back(reinterpret_cast<IDispatch*>(entry.sink.Get()));
    ::InterlockedExchange(&Shared().eventThread, static_cast<LONG>(::GetCurrentThreadId()));

    for (const ComPtr<IDispatch>& target : targets) {
        // Arguments last first; the texts are ours and freed (scribbled over first)
        // as soon as the call returns, so a host must copy them.
        VARIANT args[3];
        for (VARIANT& a : args) ::VariantInit(&a);
        DISPPARAMS params = {};
        params.rgvarg = args;
        if (event.dispId == 6) {
            args[2].vt = VT_BSTR;
            args[2].bstrVal = ::SysAllocString(event.serialNumber);
            args[1].vt = VT_BSTR;
            args[1].bstrVal = ::SysAllocString(event.productTag);
            args[0].vt = VT_I4;
            args[0].lVal = event.flag;
            params.cArgs = 3;
        } else {
            args[0].vt = VT_UI4;
            args[0].ulVal = event.value;
            params.cArgs = 1;
        }
        target->Invoke(event.dispId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                       nullptr);
        for (VARIANT& a : args) {
            if (a.vt == VT_BSTR && a.bstrVal)
                for (UINT i = 0; i < ::SysStringLen(a.bstrVal); ++i) a.bstrVal[i] = L'#';
            ::VariantClear(&a);
        }
    }
}

LRESULT CALLBACK SimWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == EventTimer) {
        if (auto* control = reinterpret_cast<SimControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
            control->FirePending();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class SimFactory final : public ComObject<SimFactory, IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return SimControl::Make()->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ::InterlockedIncrement(&g_locks);
        else ::InterlockedDecrement(&g_locks);
        return S_OK;
    }

private:
    LiveToken token_;
};

constexpr wchar_t ClassKey[] = L"CLSID\\{01E4EF73-5600-4865-970B-A0D1B5FC2135}";

bool SetText(HKEY root, const wchar_t* subKey, const wchar_t* name, const wchar_t* value) {
    const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return ::RegSetKeyValueW(root, subKey, name, REG_SZ, value, bytes) == ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        ::DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded while the process goes on: a later load registers the class anew.
        ::UnregisterClassW(WindowClass, instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID id, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (id != ControlClassId) return CLASS_E_CLASSNOTAVAILABLE;
    return SimFactory::Make()->QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow() { return devices::LiveComObjects() == 0 && g_locks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(g_module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
    const std::wstring server = std::wstring(ClassKey) + L"\\InprocServer32";
    const std::wstring control = std::wstring(ClassKey) + L"\\Control";
    const bool ok = SetText(HKEY_CLASSES_ROOT, ClassKey, nullptr, L"Ebrodex device-manager stand-in") &&
                    SetText(HKEY_CLASSES_ROOT, server.c_str(), nullptr, path) &&
                    SetText(HKEY_CLASSES_ROOT, server.c_str(), L"ThreadingModel", L"Apartment") &&
                    SetText(HKEY_CLASSES_ROOT, control.c_str(), nullptr, L"");
    return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
