// Restarter.exe: waits for a process to end, then starts the command named by "/exec".
#include "restarter/CRestarterApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    CRestarterApp app;
    app.Run();
    return 0;
}
