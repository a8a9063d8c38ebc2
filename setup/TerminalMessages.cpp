#include "setup/TerminalMessages.h"

namespace {

const wchar_t* const kKeys[kTerminalMessageCount] = {
    L"EbrodexMessageIdle",
    L"EbrodexMessageResultGood",
    L"EbrodexMessageResultBad",
};

const wchar_t* const kDefaults[kTerminalMessageCount] = {
    L"ЕСЛИ У ВАС НЕТ ЖАЛОБ НА САМОЧУВСТВИЕ\r\nПОДНЕСИТЕ СМАРТ-КАРТУ К СКАНЕРУ",
    L"ТЕСТ НА АЛКОГОЛЬ ПРОЙДЕН УСПЕШНО\r\n\r\nДЛЯ ДАЛЬНЕЙШЕГО ОБСЛЕДОВАНИЯ ПРОЙДИТЕ\r\nТЕСТ ФУНКЦИОНАЛЬНОГО СОСТОЯНИЯ",
    L"ДОПУСК К РАБОТЕ ВРЕМЕННО ОГРАНИЧЕН\r\n\r\nДЛЯ ОКОНЧАТЕЛЬНОГО РЕШЕНИЯ О ДОПУСКЕ К РАБОТЕ,\r\nПРОЙДИТЕ В ЗДРАВПУНКТ",
};

const wchar_t* const kCaptions[kTerminalMessageCount] = {
    L"Сообщение терминала в режиме ожидания",
    L"Тест на алкоголь пройден успешно",
    L"Сотрудник не допущен к работе",
};

bool Valid(TerminalMessage message) { return message >= 0 && message < kTerminalMessageCount; }

}  // namespace

const wchar_t* TerminalMessageKey(TerminalMessage message) { return Valid(message) ? kKeys[message] : L""; }

const wchar_t* TerminalMessageDefault(TerminalMessage message) { return Valid(message) ? kDefaults[message] : L""; }

const wchar_t* TerminalMessageCaption(TerminalMessage message) { return Valid(message) ? kCaptions[message] : L""; }
