#pragma once
// The site page: one self-contained HTML page of every terminal that writes its status
// into a status folder, with the day's alerts of positive tests. No scripts: it refreshes
// itself every minute through a meta tag and works from a "file:" address.
#include "kiosk/status/AlertRecord.h"
#include "kiosk/status/TerminalStatus.h"
#include "framework/Win32.h"

#include <string>
#include <vector>

// A terminal not seen for this long is down.
constexpr long long kDownAfterSeconds = 180;

enum class TerminalHealth { Up, Warning, Down, Ended };

struct SiteTerminal {
    TerminalStatus status;
    TerminalHealth health = TerminalHealth::Up;
    std::vector<std::wstring> warnings;  // what is missing or waiting, in words
};

struct SiteView {
    SYSTEMTIME madeLocal{};                // when the page was made, by the clock of the computer making it
    std::vector<SiteTerminal> terminals;   // by computer name
    std::vector<AlertRecord> alertsToday;  // newest first
    std::vector<std::wstring> unreadable;  // status files that could not be read
};

// How the terminal stands at `nowUtc`, and its warnings.
SiteTerminal JudgeTerminal(const TerminalStatus& status, const SYSTEMTIME& nowUtc);
// Reads every "*.status" of the folder and the alerts of today (by `nowLocal`) of its
// "Alerts" folder. False when the folder cannot be read.
bool CollectSite(const std::wstring& statusFolder, const SYSTEMTIME& nowLocal, const SYSTEMTIME& nowUtc,
                 SiteView& view);
// The page, UTF-8.
std::string SitePageHtml(const SiteView& view);
