// The device-manager control's host against the stand-in control
// (tools/simulators/devmgr-sim), registered in the test prefix for this run: hosting in
// place, methods by dispatch ID, events 1 and 6 on the kiosk's thread, the
// not-installed cases and a teardown that leaves nothing behind.
#include "devices/CKVTControlHost.h"
#include "devices/CKVTControlSite.h"
#include "devices/CKVTDeviceManager.h"
#include "devices/DeviceTags.h"
#include "tests/devices/DevMgrSimRegistration.h"
#include "tests/support/TestHelpers.h"
#include "tools/simulators/devmgr-sim/DevMgrSimArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using devmgr_sim::AreaView;
using devmgr_sim::Discovery;
using testing_support::WaitUntil;

constexpr DWORD EventTimeoutMs = 5000;
const std::wstring SimDll = EBX_DEVMGR_SIM_DLL;

struct Received {
    int event;
    unsigned long value;
    std::wstring serialNumber;
    std::wstring productTag;
    long flag;
    DWORD thread;
};

class RecordingHandler : public IKVTDeviceEvents {
public:
    void OnDeviceEvent1(unsigned long value) override {
        received.push_back({1, value, {}, {}, 0, ::GetCurrentThreadId()});
    }
    void OnDeviceEvent6(const std::wstring& serialNumber, const std::wstring& productTag, long flag) override {
        received.push_back({6, 0, serialNumber, productTag, flag, ::GetCurrentThreadId()});
    }
    std::vector<Received> received;
};

class ControlHostTest : public ::testing::Test {
public:
    // One apartment and one registration for all tests; the area's name is this
    // process's own, so no other test process can read or drive it.
    static void SetUpTestSuite() {
        const std::wstring name = L"Local\\EbxDevMgrSimTest" + std::to_wstring(::GetCurrentProcessId());
        ::SetEnvironmentVariableW(devmgr_sim::AreaVariable, name.c_str());
        ole_ = std::make_unique<fw::ScopedOleInit>();
        area_ = std::make_unique<AreaView>(name);
        registered_ = testing_support::RegisterDevMgrSim(SimDll);
    }
    static void TearDownTestSuite() {
        testing_support::UnregisterDevMgrSim(SimDll);
        area_.reset();
        ole_.reset();
    }

protected:
    void SetUp() override {
        ASSERT_TRUE(ole_->ok());
        ASSERT_TRUE(area_->ok());
        ASSERT_TRUE(registered_) << "regsvr32 could not register the stand-in control";
        area_->Reset();
        parent_ = ::CreateWindowExW(0, L"STATIC", L"kiosk", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        // Whatever a test made of the control is gone by its end.
        EXPECT_EQ(Sim().liveObjects, 0) << "controls alive: " << Sim().liveControls
                                        << ", sinks: " << Sim().advisedSinks;
        EXPECT_EQ(Sim().heldHostReferences, 0);
        if (parent_) ::DestroyWindow(parent_);
    }

    static devmgr_sim::Area& Sim() { return **area_; }
    static AreaView& SimView() { return *area_; }

    std::unique_ptr<CKVTControlHost> Host(HRESULT* failure = nullptr) {
        return CKVTControlHost::Create(parent_, CKVTDeviceManager::ControlId, handler_, failure);
    }
    bool WaitForEvents(size_t count) {
        return WaitUntil([&] { return handler_.received.size() >= count; }, EventTimeoutMs);
    }

    HWND parent_ = nullptr;
    RecordingHandler handler_;

private:
    static inline std::unique_ptr<fw::ScopedOleInit> ole_;
    static inline std::unique_ptr<AreaView> area_;
    static inline bool registered_ = false;
};

// While alive, the control's class is unregistered (or registered without its
// DLL); the stand-in is registered again at the end.
class NotInstalled {
public:
    explicit NotInstalled(bool leaveBrokenRegistration) {
        ok_ = testing_support::UnregisterDevMgrSim(SimDll) &&
              (!leaveBrokenRegistration || testing_support::RegisterMissingDevMgr());
    }
    ~NotInstalled() { EXPECT_TRUE(testing_support::RegisterDevMgrSim(SimDll)); }
    NotInstalled(const NotInstalled&) = delete;
    NotInstalled& operator=(const NotInstalled&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

TEST_F(ControlHostTest, HostsTheControlInPlaceAsAnInvisibleEmptyChild) {
    EXPECT_EQ(CKVTControlHost::ControlClassId, devmgr_sim::ControlClassId);
    HRESULT failure = E_FAIL;
    auto host = Host(&failure);
    ASSERT_NE(host, nullptr) << std::hex << failure;
    EXPECT_EQ(failure, S_OK);

    EXPECT_EQ(Sim().liveControls, 1);
    EXPECT_EQ(Sim().siteSetBeforeInit, 1);
    EXPECT_EQ(Sim().initialised, 1);
    EXPECT_EQ(Sim().active, 1);
    EXPECT_EQ(Sim().userMode, 1);
    EXPECT_EQ(Sim().frameWindowKnown, 1);
    EXPECT_EQ(Sim().refusedActivations, 0);
    EXPECT_EQ(Sim().advisedSinks, 1);

    // Child 105 of the kiosk, style WS_CHILD only, no size; the control's own window inside it.
    const HWND child = ::GetDlgItem(parent_, CKVTDeviceManager::ControlId);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, host->Window());
    EXPECT_EQ(::GetParent(child), parent_);
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE)) & (WS_VISIBLE | WS_POPUP | WS_CHILD),
              static_cast<DWORD>(WS_CHILD));
    RECT box = {1, 1, 1, 1};
    ::GetClientRect(child, &box);
    EXPECT_TRUE(::IsRectEmpty(&box));
    EXPECT_EQ(Sim().siteWindow, reinterpret_cast<uintptr_t>(child));
    const HWND controlWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(Sim().controlWindow));
    ASSERT_TRUE(::IsWindow(controlWindow));
    EXPECT_EQ(::GetParent(controlWindow), child);
    EXPECT_FALSE(::IsWindowVisible(controlWindow));
    EXPECT_TRUE(::IsRectEmpty(&Sim().position));
}

TEST_F(ControlHostTest, KioskCallsReachTheControlByDispatchIdWithTheirArguments) {
    CKVTDeviceManager manager;
    manager.Create(
        parent_, handler_, [] { return false; }, &CKVTControlHost::CreateSource);
    ASSERT_TRUE(manager.UsesControl());

    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodInit, 0), 0u);
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodSelectProduct, ProductCodeCardReader), 0u);
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodPoll), 1u);
    Sim().pollAnswer = 0;
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodPoll), 0u);
    Sim().pollAnswer = 0xFFFFFFFFu;
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodPoll), 0xFFFFFFFFul);

    ASSERT_EQ(Sim().callCount, 5);
    const devmgr_sim::Call* calls = Sim().calls;
    const int expectedIds[] = {13, 4, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].dispId, expectedIds[i]);
        // The stand-in refuses every call made before it has a site, is
        // initialised and is active in place.
        EXPECT_EQ(calls[i].accepted, 1);
    }
    EXPECT_EQ(calls[0].argCount, 1);
    EXPECT_EQ(calls[0].firstArgType, VT_I4);
    EXPECT_EQ(calls[0].firstArgValue, 0);
    EXPECT_EQ(calls[1].argCount, 1);
    EXPECT_EQ(calls[1].firstArgType, VT_I4);
    EXPECT_EQ(calls[1].firstArgValue, 84);
    EXPECT_EQ(calls[2].argCount, 0);
    EXPECT_TRUE(handler_.received.empty());
}

TEST_F(ControlHostTest, TheStandInRefusesCallsUntilActiveInPlace) {
    // Proves the stand-in is as strict as a real control, so the host's accepted
    // calls above mean its order is right.
    fw::ComPtr<IOleObject> control;
    ASSERT_HRESULT_SUCCEEDED(
        ::CoCreateInstance(devmgr_sim::ControlClassId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&control)));
    fw::ComPtr<IDispatch> methods;
    fw::ComPtr<IPersistStreamInit> persist;
    ASSERT_HRESULT_SUCCEEDED(control.As(&methods));
    ASSERT_HRESULT_SUCCEEDED(control.As(&persist));
    auto call13 = [&] {
        VARIANT zero;
        ::VariantInit(&zero);
        zero.vt = VT_I4;
        zero.lVal = 0;
        DISPPARAMS params = {&zero, nullptr, 1, 0};
        return methods->Invoke(13, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    };
    const HWND siteWindow = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 0, 0, parent_, nullptr,
                                              ::GetModuleHandleW(nullptr), nullptr);
    auto site = CKVTControlSite::Make(siteWindow, parent_);
    RECT empty = {};

    EXPECT_HRESULT_FAILED(call13());
    EXPECT_HRESULT_FAILED(persist->InitNew());  // wants its site first
    EXPECT_HRESULT_FAILED(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, siteWindow, &empty));
    ASSERT_HRESULT_SUCCEEDED(control->SetClientSite(site.Get()));
    EXPECT_HRESULT_FAILED(call13());
    EXPECT_HRESULT_FAILED(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, siteWindow, &empty));
    ASSERT_HRESULT_SUCCEEDED(persist->InitNew());
    EXPECT_HRESULT_FAILED(call13());
    ASSERT_HRESULT_SUCCEEDED(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, siteWindow, &empty));
    EXPECT_HRESULT_SUCCEEDED(call13());
    EXPECT_EQ(Sim().refusedActivations, 2);
    ASSERT_EQ(Sim().callCount, 4);
    EXPECT_EQ(Sim().calls[0].accepted + Sim().calls[1].accepted + Sim().calls[2].accepted, 0);
    EXPECT_EQ(Sim().calls[3].accepted, 1);

    fw::ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_HRESULT_SUCCEEDED(control.As(&inPlace));
    inPlace->InPlaceDeactivate();
    control->Close(OLECLOSE_NOSAVE);
    control->SetClientSite(nullptr);
    ::DestroyWindow(siteWindow);
}

class ControlEventsTest : public ControlHostTest, public ::testing::WithParamInterface<Discovery> {};

TEST_P(ControlEventsTest, EventsReachTheHandlerOnTheKiosksThreadWithTheirArguments) {
    Sim().discovery = GetParam();
    auto host = Host();
    ASSERT_NE(host, nullptr);
    const std::wstring tag = L"KRVRFID Считыватель карт";
    ASSERT_TRUE(SimView().QueueEvent6(L"KR000123", tag.c_str(), 0));
    ASSERT_TRUE(SimView().QueueEvent1(7));
    ASSERT_TRUE(SimView().QueueEvent6(L"FT9XYZ", L"Прибор", -1));

    // Fired from the control's timer while the thread pumps its messages.
    ASSERT_TRUE(WaitForEvents(3));
    const auto& got = handler_.received;
    EXPECT_EQ(got[0].event, 6);
    EXPECT_EQ(got[0].serialNumber, L"KR000123");
    EXPECT_EQ(got[0].productTag, tag);
    EXPECT_EQ(got[0].flag, 0);
    EXPECT_EQ(ProductCodeOfTag(got[0].productTag), ProductCodeCardReader);
    EXPECT_EQ(got[1].event, 1);
    EXPECT_EQ(got[1].value, 7u);
    EXPECT_EQ(got[2].event, 6);
    EXPECT_EQ(got[2].serialNumber, L"FT9XYZ");
    EXPECT_EQ(got[2].productTag, L"Прибор");
    EXPECT_EQ(got[2].flag, -1);
    for (const Received& r : got) EXPECT_EQ(r.thread, ::GetCurrentThreadId());
    EXPECT_EQ(static_cast<DWORD>(Sim().eventThread), ::GetCurrentThreadId());

    // Fired inside method 1: there before the call returns, no pumping needed.
    ASSERT_TRUE(SimView().QueueEvent6(L"KR000777", L"KRVRFID", 0));
    EXPECT_EQ(host->CallMethod(CKVTDeviceManager::MethodPoll, std::nullopt), 1u);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].serialNumber, L"KR000777");
    EXPECT_EQ(got[3].thread, ::GetCurrentThreadId());
    EXPECT_EQ(Sim().advisedSinks, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryWayToNameTheEventInterface, ControlEventsTest,
                         ::testing::Values(devmgr_sim::DiscoveryClassInfo2, devmgr_sim::DiscoveryTypeInfo,
                                           devmgr_sim::DiscoveryConnectionPoints),
                         [](const auto& info) {
                             switch (info.param) {
                                 case devmgr_sim::DiscoveryClassInfo2: return std::string("ProvideClassInfo2");
                                 case devmgr_sim::DiscoveryTypeInfo: return std::string("TypeInformation");
                                 default: return std::string("FirstConnectionPoint");
                             }
                         });

TEST_F(ControlHostTest, TeardownLeavesNoReferenceWindowOrSinkBehind) {
    const long ourObjects = devices::LiveComObjects();
    ASSERT_EQ(Sim().liveObjects, 0);
    ASSERT_EQ(Sim().heldHostReferences, 0);

    CKVTDeviceManager manager;
    manager.Create(
        parent_, handler_, [] { return false; }, &CKVTControlHost::CreateSource);
    ASSERT_TRUE(manager.UsesControl());
    manager.CallMethod(CKVTDeviceManager::MethodInit, 0);
    // Site, in-place site and frame, and the event sink, held by the control.
    EXPECT_GE(Sim().heldHostReferences, 4);
    EXPECT_EQ(Sim().advisedSinks, 1);
    EXPECT_EQ(devices::LiveComObjects(), ourObjects + 3);  // site, frame, sink
    const HWND controlWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(Sim().controlWindow));
    ASSERT_TRUE(::IsWindow(controlWindow));

    manager.Destroy();
    // Unadvise, InPlaceDeactivate, Close, SetClientSite(NULL), then the last Release.
    EXPECT_STREQ(Sim().teardown, "UDCSR");
    EXPECT_EQ(Sim().advisedSinks, 0);
    EXPECT_EQ(Sim().active, 0);
    EXPECT_EQ(Sim().closed, 1);
    EXPECT_EQ(Sim().heldHostReferences, 0);
    EXPECT_EQ(Sim().liveControls, 0);
    EXPECT_EQ(Sim().liveObjects, 0);  // nothing of the control's kept by the host either
    EXPECT_EQ(devices::LiveComObjects(), ourObjects);
    EXPECT_FALSE(::IsWindow(controlWindow));
    EXPECT_EQ(::GetDlgItem(parent_, CKVTDeviceManager::ControlId), nullptr);

    // Nothing arrives once the host is gone.
    ASSERT_TRUE(SimView().QueueEvent6(L"KR000123", L"KRVRFID", 0));
    EXPECT_FALSE(WaitUntil([&] { return !handler_.received.empty(); }, 200));
}

TEST_F(ControlHostTest, NotRegisteredMeansNoHostAndTheWatcherInstead) {
    NotInstalled absent(false);
    ASSERT_TRUE(absent.ok());
    HRESULT failure = S_OK;
    EXPECT_EQ(Host(&failure), nullptr);
    EXPECT_EQ(failure, REGDB_E_CLASSNOTREG);

    CKVTDeviceManager manager;
    manager.Create(
        parent_, handler_, [] { return false; }, &CKVTControlHost::CreateSource);
    EXPECT_TRUE(manager.IsCreated());
    EXPECT_FALSE(manager.UsesControl());
    // The watcher answers method 1 so the kiosk keeps calling it; 13 and 4 do nothing.
    EXPECT_EQ(manager.CallMethod(CKVTDeviceManager::MethodInit, 0), 0u);
    EXPECT_NE(manager.CallMethod(CKVTDeviceManager::MethodPoll), 0u);
    EXPECT_EQ(::GetDlgItem(parent_, CKVTDeviceManager::ControlId), nullptr);
    EXPECT_EQ(Sim().callCount, 0);
}

TEST_F(ControlHostTest, RegisteredWithoutItsDllMeansNotInstalled) {
    NotInstalled broken(true);
    ASSERT_TRUE(broken.ok());
    HRESULT failure = S_OK;
    EXPECT_EQ(Host(&failure), nullptr);
    // Windows answers "module not found"; Wine answers "access denied".
    EXPECT_TRUE(failure == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) || failure == E_ACCESSDENIED) << std::hex << failure;

    CKVTDeviceManager manager;
    manager.Create(
        parent_, handler_, [] { return false; }, &CKVTControlHost::CreateSource);
    EXPECT_FALSE(manager.UsesControl());
    EXPECT_EQ(::GetDlgItem(parent_, CKVTDeviceManager::ControlId), nullptr);
}

}  // namespace
