#include "framework/CWinApp.h"

namespace fw {

bool InitCommonControls() {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    return ::InitCommonControlsEx(&init) != FALSE;
}

}  // namespace fw
