#include "framework/CWinApp.h"

namespace fw {

bool InitCommonControls(DWORD classes) {
    INITCOMMONCONTROLSEX init{sizeof(init), classes};
    return ::InitCommonControlsEx(&init) != FALSE;
}

}  // namespace fw
