#include "kiosk/screen/ScreenStates.h"

#include "kiosk/KioskStates.h"

namespace screen {

const wchar_t* const kTitleText = L"ТЕРМИНАЛ КОНТРОЛЯ НАЛИЧИЯ АЛКОГОЛЯ";
const wchar_t* const kLabelText = L"табельный номер";
const wchar_t* const kNoticeText = L"ВНИМАНИЕ! В ЦЕЛЯХ БЕЗОПАСНОСТИ ВЕДЕТСЯ ВИДЕОНАБЛЮДЕНИЕ";

std::wstring LineFeedsOnly(const std::wstring& text) {
    std::wstring lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\r') {
            lines += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != L'\n') {
            lines += L'\n';  // a CR of its own is a break too
        }
    }
    return lines;
}

StateScreen ScreenForState(TerminalState state, const ScreenMessages& messages) {
    switch (state) {
        case StateStartup: return {Layout::Message, L"ИНИЦИАЛИЗАЦИЯ...\nПОДОЖДИТЕ ПОЖАЛУЙСТА", 0x00000000};
        case StateNoDatabases:
            return {Layout::Message, L"ПОДКЛЮЧЕНИЯ К БАЗАМ ДАННЫХ НЕ НАСТРОЕНЫ\nОБРАТИТЕСЬ ПОЖАЛУЙСТА К АДМИНИСТРАТОРУ",
                    kWarningBand};
        case StateNoConnection:
            return {Layout::Message, L"ОТСУТСТВУЕТ СОЕДИНЕНИЕ С БАЗОЙ ДАННЫХ\nОБРАТИТЕСЬ ПОЖАЛУЙСТА К АДМИНИСТРАТОРУ",
                    kWarningBand};
        case StateNoRFID:
            return {Layout::Message, L"СЧИТЫВАТЕЛЬ СМАРТ-КАРТ НЕ ОБНАРУЖЕН\nОБРАТИТЕСЬ ПОЖАЛУЙСТА К АДМИНИСТРАТОРУ",
                    kWarningBand};
        case StateNoDeviceAlco:
            return {Layout::Message, L"АЛКОТЕСТЕР НЕ ОБНАРУЖЕН\nОБРАТИТЕСЬ ПОЖАЛУЙСТА К АДМИНИСТРАТОРУ", kWarningBand};
        case StateIdle: return {Layout::Message, LineFeedsOnly(messages.idle), kInfoBand};
        case StateUserSearch: return {Layout::Message, L"ПОИСК...\nПОДОЖДИТЕ ПОЖАЛУЙСТА", kInfoBand};
        case StateUserNotFound:
            return {Layout::Message, L"ИДЕНТИФИКАТОР КАРТЫ НЕ ОБНАРУЖЕН\nОБРАТИТЕСЬ ПОЖАЛУЙСТА К АДМИНИСТРАТОРУ",
                    kWarningBand};
        case StateUserNoAlco:
            return {Layout::PanelSide,
                    L"ТЕСТ НА АЛКОГОЛЬ НЕ ПРОЙДЕН\n\nПРОЙДИТЕ ТЕСТ НА АЛКОГОЛЬ ИЛИ ОБРАТИТЕСЬ К АДМИНИСТРАТОРУ",
                    0xFFE31E24};
        case StateUserBlocked:
            return {Layout::PanelSide, L"ОБСЛЕДОВАНИЕ СЕГОДНЯ ПРОЙДЕНО\nОБРАТИТЕСЬ ПОЖАЛУЙСТА К АДМИНИСТРАТОРУ",
                    0xFF000000};
        case StateReadAlco:
            return {Layout::PanelBottom, L"ПРОЙДИТЕ ТЕСТ НА НАЛИЧИЕ АЛКОГОЛЯ\nПРОДУЙТЕ АЛКОТЕСТЕР", 0xFF000000};
        case StateResultGood: return {Layout::PanelSide, LineFeedsOnly(messages.good), 0xFF00C800};
        case StateResultDrunk: return {Layout::PanelSide, LineFeedsOnly(messages.bad), 0xFFE31E24};
        default:
            // StateCheckDevices and anything unknown: the darkened background and the title.
            return {Layout::Message, L"", 0x00000000};
    }
}

}  // namespace screen
