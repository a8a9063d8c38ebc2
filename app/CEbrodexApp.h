#pragma once
// The terminal's application object: single copy per user, platform start-up, the
// start-up settings and the work log, the update check, then one modal dialog.
#include "app/IStartupServices.h"
#include "framework/CWinApp.h"
#include "framework/ComInit.h"
#include "framework/GdiplusSession.h"
#include "framework/Handles.h"

#include <memory>
#include <optional>
#include <string>

class CEbrodexDlg;

class CEbrodexApp : public fw::CWinApp {
public:
    // How a start ended; tests read it, the program does not.
    enum class Course { NotStarted, SecondCopy, NetworkFailed, UpdateHandedOver, NormalRun };

    explicit CEbrodexApp(IStartupServices& services);
    ~CEbrodexApp() override;

    // The argument text (the command line without the program path).
    void SetArguments(std::wstring arguments) { arguments_ = std::move(arguments); }

    bool InitInstance() override;
    int ExitInstance() override;

    Course GetCourse() const { return course_; }

private:
    struct StartupSettings {
        bool useLogFile = false;
        bool useLocalUpdates = false;
        std::wstring localUpdatesPath;
    };

    bool IsSecondCopy();
    static void BringFirstCopyToFront();
    static StartupSettings ReadStartupSettings(class CKVTKeyFile& settingsFile);
    // True when the update was handed over and the terminal must end now.
    bool RunUpdateCheck(const StartupSettings& settings);
    void RunMainDialog();
    bool RegisterRestart();

    IStartupServices& services_;
    std::wstring arguments_;
    fw::UniqueHandle instanceMutex_;
    bool started_ = false;
    std::optional<fw::ScopedOleInit> ole_;
    fw::GdiplusSession gdiplus_;
    std::unique_ptr<CEbrodexDlg> kiosk_;
    Course course_ = Course::NotStarted;
};
