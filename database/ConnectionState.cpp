#include "database/ConnectionState.h"

namespace {

const wchar_t* const kStateTexts[kConnectionStateCount] = {
    L"Проверка...", L"Отключено", L"Нет доступа", L"Подключение...", L"Подключено",
};

}  // namespace

const wchar_t* ConnectionStateText(ConnectionState state) {
    if (state < 0 || state >= kConnectionStateCount) return L"";
    return kStateTexts[state];
}

bool IsAvailable(ConnectionState state) { return state == Connecting || state == Connected; }
