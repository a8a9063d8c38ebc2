#pragma once
// Restarter's application object.
#include "framework/CWinApp.h"

class CRestarterApp : public fw::CWinApp {
public:
    bool InitInstance() override;
};
