#include "restarter/CRestarterApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    CRestarterApp app;
    app.Run();
    return 0;
}
